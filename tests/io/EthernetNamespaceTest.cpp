// The raw Ethernet link end to end on a veth pair inside a network namespace
// that the test makes: the registry opens the link on one end through
// Debian's packet-capture library, and the simulated gateway with its node
// answers from the other end through a packet socket. Skipped, with the
// reason, where namespaces or raw sockets are unavailable.

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <future>
#include <memory>

#include "data/Utils.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/EthernetHandler.h"
#include "io/PcapWrapper.h"
#include "support/ConnectionKit.h"
#include "support/EthernetGatewayBridge.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/NetNamespace.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace ethernet_namespace_test {

using namespace std::chrono_literals;
using test::RecordingListener;
using test::SimulatedGateway;
using Kind = RecordingListener::Kind;

constexpr uint16_t kProtocol = 0xBABE;
constexpr uint32_t kNode = 5;
const MacAddress kHostMac{0x02, 0x56, 0x4D, 0x00, 0x00, 0x01};
const MacAddress kGatewayMac{0x00, 0x11, 0x22, 0x33, 0x01, 0x02};

// Runs `work` on the I/O thread of `type` and waits for it.
void RunOn(int32_t type, const std::function<void()>& work) {
  std::promise<void> done;
  boost::asio::post(AsyncThread::GetIOContext(type), [&] {
    work();
    done.set_value();
  });
  done.get_future().wait();
}

class EthernetNamespaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    const auto outcome = pair.Open("eh", kProtocol, why);
    if (outcome == test::VethPairInNamespace::Outcome::Unavailable) GTEST_SKIP() << why;
    ASSERT_EQ(outcome, test::VethPairInNamespace::Outcome::Ready) << why;
    // The adapter list of this namespace, and the "Serial" thread, which
    // opens the capture, in it too.
    PcapWrapper::SetPlatform(nullptr, nullptr);
    ASSERT_TRUE(PcapWrapper::PcapInit()) << "libpcap.so.0.8 (libpcap0.8) is missing";
    RunOn(AsyncThread::Serial,
          [&] { serialInside = std::make_unique<test::TestNetNamespace::Inside>(*pair.ns); });
    ASSERT_TRUE(serialInside->Ok()) << serialInside->Problem();

    gateway = std::make_shared<SimulatedGateway>();
    gateway->AddNode(test::SimulatedNodeSpec(kNode));
    bridge = std::make_shared<test::EthernetGatewayBridge>(*pair.socket, *gateway, kGatewayMac,
                                                           kHostMac, kProtocol);
    gateway->Attach(bridge);
    bridge->Start();
  }
  void TearDown() override {
    link.reset();  // the registry waits for the link to go
    EXPECT_TRUE(ConnectionHandler::RemoveAll());
    if (bridge) bridge->Stop();
    if (gateway) gateway->Stop();
    if (serialInside) RunOn(AsyncThread::Serial, [&] { serialInside.reset(); });
    PcapWrapper::SetPlatform(nullptr, nullptr);
  }

  void Open() {
    ConnectionSettings settings(L"vmhost", ConnectionType::Ethernet);
    settings.Link<EthernetSettings>().adapterName = L"vmhost";
    settings.Link<EthernetSettings>().gatewayID = 0x0102;
    settings.reconnectInterval = 0;
    settings.keepAliveInterval = 0;
    ConnectionHandler::AddListener(L"vmhost", listener);
    ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
    ASSERT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
      for (const auto& e : events) {
        if (e.kind == Kind::Status) return true;
      }
      return false;
    }));
    const auto status = listener->Of(Kind::Status).front();
    ASSERT_TRUE(status.open) << "the link did not open: " << utils::wstr2str(status.text);
    link = test::LinkOf<EthernetHandler>(L"vmhost");
    ASSERT_TRUE(link);
  }
  size_t Records() {
    test::DrainIoThread(AsyncThread::Listen);
    return listener->Count(Kind::Bytes);
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  test::VethPairInNamespace pair;  // the namespace goes last, with the pair
  std::unique_ptr<test::TestNetNamespace::Inside> serialInside;  // on the "Serial" thread
  std::shared_ptr<SimulatedGateway> gateway;
  std::shared_ptr<test::EthernetGatewayBridge> bridge;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  std::shared_ptr<EthernetHandler> link;
};

TEST_F(EthernetNamespaceTest, TheNodeIsValidatedAndStreamsThroughTheGateway) {
  Open();
  // The identity requests go out broadcast, the answers lock the link onto
  // the gateway, and its node's version and serial number come back.
  ASSERT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
    bool version = false, serial = false;
    for (const auto& e : events) {
      if (e.kind != Kind::Service || e.node != kNode || !e.response) continue;
      if (e.response->GetGroup() != ServiceGroup::Device) continue;
      version = version || e.response->GetType() == 2;
      serial = serial || e.response->GetType() == 3;
    }
    return version && serial;
  }));
  EXPECT_TRUE(link->IsGatewayLocked());
  EXPECT_EQ(link->GetDestination(), kGatewayMac);

  gateway->StreamSamples(kNode, 2000, 4, 20);
  ASSERT_TRUE(gateway->WaitFor([](const SimulatedGateway::State& s) {
    const auto it = s.dataMessagesSent.find(kNode);
    return it != s.dataMessagesSent.end() && it->second >= 20;
  }));
  EXPECT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
    size_t records = 0;
    for (const auto& e : events) records += e.kind == Kind::Bytes ? 1 : 0;
    return records >= 20;
  }));
}

TEST_F(EthernetNamespaceTest, ADisconnectWhileFramesArriveEndsTheCaptureAndHandsNothingOnAfter) {
  Open();
  gateway->StreamSamples(kNode, 4000, 4, 1000000);
  ASSERT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
    size_t records = 0;
    for (const auto& e : events) records += e.kind == Kind::Bytes ? 1 : 0;
    return records >= 10;
  }));
  link->Disconnect(true);
  const size_t atClose = Records();
  // The gateway goes on sending; nothing of it reaches the listeners.
  const auto sentAtClose = gateway->Snapshot().dataMessagesSent[kNode];
  ASSERT_TRUE(gateway->WaitFor([&](const SimulatedGateway::State& s) {
    const auto it = s.dataMessagesSent.find(kNode);
    return it != s.dataMessagesSent.end() && it->second >= sentAtClose + 50;
  }));
  EXPECT_EQ(Records(), atClose);
  EXPECT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
    for (const auto& e : events) {
      if (e.kind == Kind::Status && !e.open && e.text == L"stopped") return true;
    }
    return false;
  }));
  EXPECT_FALSE(link->WriteMessage(std::make_shared<HeaderMap>(), {1}));
}

}  // namespace ethernet_namespace_test
}  // namespace velmora
