// The packet-capture library itself (Debian's libpcap, loaded at run time) on
// a veth pair inside a network namespace that the test makes: the adapter
// list sees the pair, and a capture opened through the loaded entry points
// receives, sends and stops. Skipped, with the reason, where namespaces or
// raw sockets are unavailable.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "io/PcapWrapper.h"
#include "support/LogCapture.h"
#include "support/NetNamespace.h"

namespace velmora {
namespace pcap_namespace_test {

using namespace std::chrono_literals;

constexpr uint16_t kProtocol = 0xBABE;
const MacAddress kHostMac{0x02, 0x56, 0x4D, 0x00, 0x00, 0x01};
const MacAddress kGatewayMac{0x00, 0x11, 0x22, 0x33, 0x01, 0x02};

std::vector<uint8_t> frame(const MacAddress& to, const MacAddress& from, uint8_t marker) {
  std::vector<uint8_t> f(to.begin(), to.end());
  f.insert(f.end(), from.begin(), from.end());
  f.insert(f.end(), {uint8_t(kProtocol >> 8), uint8_t(kProtocol & 0xFF), 0x00, 0x01, marker});
  f.resize(64, 0);
  return f;
}

class PcapNamespaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    const auto outcome = pair.Open("pc", kProtocol, why);
    if (outcome == test::VethPairInNamespace::Outcome::Unavailable) GTEST_SKIP() << why;
    ASSERT_EQ(outcome, test::VethPairInNamespace::Outcome::Ready) << why;
    PcapWrapper::SetPlatform(nullptr, nullptr);
  }
  void TearDown() override { PcapWrapper::SetPlatform(nullptr, nullptr); }

  test::LogCapture log{3};
  test::VethPairInNamespace pair;  // the namespace goes last, with the pair
};

TEST_F(PcapNamespaceTest, TheAdapterListHoldsThePairWhileItsLinkIsUp) {
  ASSERT_TRUE(PcapWrapper::PcapInit()) << "libpcap.so.0.8 (libpcap0.8) is missing";
  // The namespace's loopback is down, so only the pair is listed.
  const std::map<std::wstring, std::wstring> both{{L"vmgw", L"00:11:22:33:01:02"},
                                                  {L"vmhost", L"02:56:4D:00:00:01"}};
  EXPECT_EQ(PcapWrapper::GetNetworkAdapterList(), both);
  const NetworkAdapter host = PcapWrapper::FindNetworkAdapter(L"02:56:4D:00:00:01", L"");
  EXPECT_EQ(host.device, L"vmhost");
  EXPECT_EQ(host.mac, kHostMac);

  // One end down takes the carrier of the other: neither is running.
  std::string error;
  ASSERT_TRUE(pair.ns->SetLinkUp("vmgw", false, error)) << error;
  ASSERT_TRUE(test::WaitForLinks({"vmhost"}, false, 5s, error)) << error;
  EXPECT_TRUE(PcapWrapper::GetNetworkAdapterList().empty());
  bool library = false, adapters = false;
  PcapWrapper::IsAvailable(library, adapters);
  EXPECT_TRUE(library);
  EXPECT_TRUE(adapters);  // the capture library still lists devices
}

TEST_F(PcapNamespaceTest, ACaptureThroughTheLoadedEntryPointsReceivesSendsAndBreaks) {
  ASSERT_TRUE(PcapWrapper::PcapInit()) << "libpcap.so.0.8 (libpcap0.8) is missing";
  const auto pcap = PcapWrapper::GetFunctions();
  ASSERT_NE(pcap, nullptr);

  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_t* handle = pcap->open_live("vmhost", 65536, 1, 50, error);
  ASSERT_NE(handle, nullptr) << error;

  struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<uint8_t>> frames;
  } received;
  auto callback = [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
    auto& r = *reinterpret_cast<Received*>(user);
    std::vector<uint8_t> f(bytes, bytes + header->caplen);
    // Other traffic of the pair (IPv6 neighbour discovery) is not ours.
    if (f.size() < 14 || f[12] != (kProtocol >> 8) || f[13] != (kProtocol & 0xFF)) return;
    std::lock_guard<std::mutex> lock(r.mutex);
    r.frames.push_back(std::move(f));
    r.changed.notify_all();
  };
  auto loop = std::async(std::launch::async, [&] {
    return pcap->loop(handle, 0, callback, reinterpret_cast<u_char*>(&received));
  });

  // From the gateway's end to the capture (capturing began with the open).
  const auto fromGateway = frame(kHostMac, kGatewayMac, 0x42);
  ASSERT_TRUE(pair.socket->Send(fromGateway));
  bool seen = false;
  {
    std::unique_lock<std::mutex> lock(received.mutex);
    seen = received.changed.wait_for(lock, 10s, [&] {
      for (const auto& f : received.frames) {
        if (f == fromGateway) return true;
      }
      return false;
    });
  }
  EXPECT_TRUE(seen);

  // From the capture to the gateway.
  const auto toGateway = frame(kGatewayMac, kHostMac, 0x43);
  ASSERT_EQ(pcap->sendpacket(handle, toGateway.data(), static_cast<int>(toGateway.size())), 0)
      << pcap->geterr(handle);
  std::optional<std::vector<uint8_t>> atGateway;
  while ((atGateway = pair.socket->Receive(5s)) && *atGateway != toGateway) {
  }
  EXPECT_EQ(atGateway, toGateway);

  // Broken off from another thread, the loop returns within its read timeout.
  pcap->breakloop(handle);
  ASSERT_EQ(loop.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(loop.get(), PCAP_ERROR_BREAK);
  pcap->close(handle);
}

}  // namespace pcap_namespace_test
}  // namespace velmora
