// The packet-capture state under concurrent use: a refresh of the adapter
// list lists the devices and interfaces outside the lock the lookups take,
// and what an overtaken or outdated listing found is not entered.

#include <gtest/gtest.h>
#include <net/if.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/PcapWrapper.h"
#include "support/FakePcap.h"
#include "support/LogCapture.h"

namespace velmora {
namespace pcap_wrapper_concurrent_test {

using platform::NetworkInterface;

constexpr uint32_t kUpRunning = IFF_UP | IFF_RUNNING;

// The fake library, and an interface list whose next listing can be held:
// the listing thread then waits inside the lister until let go.
class PcapWrapperConcurrentTest : public ::testing::Test {
protected:
  PcapWrapperConcurrentTest() {
    fake.SetDevices({"eth0", "eth1"});
    interfaces = {{"eth0", kUpRunning, {0, 0, 0, 0, 0, 1}}};
    PcapWrapper::SetPlatform(std::shared_ptr<platform::LibraryLoader>(&fake, [](auto*) {}),
                             [this](std::string&) { return List(); });
  }
  ~PcapWrapperConcurrentTest() override { PcapWrapper::SetPlatform(nullptr, nullptr); }

  std::optional<std::vector<NetworkInterface>> List() {
    std::unique_lock<std::mutex> lock(mutex);
    const std::vector<NetworkInterface> listed = interfaces;
    if (holdNext) {
      holdNext = false;
      held = true;
      changed.notify_all();
      changed.wait(lock, [&] { return !held; });
    }
    return listed;
  }
  void HoldNextListing() {
    std::lock_guard<std::mutex> lock(mutex);
    holdNext = true;
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; });
  }
  void LetGo() {
    std::lock_guard<std::mutex> lock(mutex);
    held = false;
    changed.notify_all();
  }
  void SetInterfaces(std::vector<NetworkInterface> list) {
    std::lock_guard<std::mutex> lock(mutex);
    interfaces = std::move(list);
  }

  test::LogCapture log{-1};
  test::FakePcap fake;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<NetworkInterface> interfaces;  // mutex
  bool holdNext = false;                     // mutex
  bool held = false;                         // mutex
};

// A refresh held inside its listing: lookups answer from the list before it
// meanwhile, a later refresh enters its own list, and the held one, begun
// first, leaves that list in place when it ends. With the platform replaced
// while a listing is held, what it found is not entered either.
TEST_F(PcapWrapperConcurrentTest, AnOvertakenOrOutdatedListingIsNotEntered) {
  const struct {
    const char* name;
    bool replacePlatform;  // else a second refresh overtakes the held one
  } cases[] = {{"overtaken by a later refresh", false}, {"platform replaced", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PcapWrapper::SetPlatform(std::shared_ptr<platform::LibraryLoader>(&fake, [](auto*) {}),
                             [this](std::string&) { return List(); });
    SetInterfaces({{"eth0", kUpRunning, {0, 0, 0, 0, 0, 1}}});
    ASSERT_TRUE(PcapWrapper::PcapInit());
    ASSERT_EQ(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device, L"eth0");

    HoldNextListing();
    std::thread refresher([] { PcapWrapper::UpdateNetworkAdapterList(); });
    ASSERT_TRUE(WaitHeld());
    // The held listing holds no lock the lookups take.
    EXPECT_EQ(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device, L"eth0");
    EXPECT_NE(PcapWrapper::GetFunctions(), nullptr);

    SetInterfaces({{"eth1", kUpRunning, {0, 0, 0, 0, 0, 2}}});
    if (c.replacePlatform) {
      PcapWrapper::SetPlatform(std::shared_ptr<platform::LibraryLoader>(&fake, [](auto*) {}),
                               [this](std::string&) { return List(); });
      EXPECT_EQ(PcapWrapper::GetFunctions(), nullptr);
      EXPECT_TRUE(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device.empty());
    } else {
      EXPECT_TRUE(PcapWrapper::UpdateNetworkAdapterList());
      EXPECT_EQ(PcapWrapper::FindNetworkAdapter(L"", L"eth1").device, L"eth1");
    }
    LetGo();
    refresher.join();

    // The held listing saw only eth0: had it been entered, eth0 would be
    // found and eth1 not.
    EXPECT_TRUE(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device.empty());
    EXPECT_EQ(PcapWrapper::FindNetworkAdapter(L"", L"eth1").device,
              c.replacePlatform ? L"" : L"eth1");
  }
}

// Refreshes, lookups and list queries from several threads while the
// interfaces come and go: every lookup finds an adapter whole (the device
// with its own address) or none.
TEST_F(PcapWrapperConcurrentTest, RefreshesAndLookupsFromSeveralThreadsSeeWholeAdapters) {
  const std::vector<NetworkInterface> both = {{"eth0", kUpRunning, {0, 0, 0, 0, 0, 1}},
                                              {"eth1", kUpRunning, {0, 0, 0, 0, 0, 2}}};
  const std::vector<NetworkInterface> one = {{"eth1", kUpRunning, {0, 0, 0, 0, 0, 2}}};
  SetInterfaces(both);
  ASSERT_TRUE(PcapWrapper::PcapInit());
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (t == 0) {
          SetInterfaces(i % 2 == 0 ? both : one);
          PcapWrapper::UpdateNetworkAdapterList();
        } else if (t == 1) {
          const NetworkAdapter a = PcapWrapper::FindNetworkAdapter(L"", L"eth0");
          if (!a.device.empty()) {
            EXPECT_EQ(a.macText, L"00:00:00:00:00:01");
          }
          const NetworkAdapter b = PcapWrapper::FindNetworkAdapter(L"00:00:00:00:00:02", L"");
          EXPECT_EQ(b.device, L"eth1");
        } else {
          const auto list = PcapWrapper::GetNetworkAdapterList();
          EXPECT_EQ(list.count(L"eth1"), 1u);
          EXPECT_LE(list.size(), 2u);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  SetInterfaces(both);
  EXPECT_TRUE(PcapWrapper::UpdateNetworkAdapterList());
  EXPECT_EQ(PcapWrapper::GetNetworkAdapterList().size(), 2u);
}

}  // namespace pcap_wrapper_concurrent_test
}  // namespace velmora
