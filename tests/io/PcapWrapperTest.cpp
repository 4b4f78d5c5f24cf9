#include "io/PcapWrapper.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dll/Velmora.h"
#include "support/ContextScope.h"
#include "support/FakePcap.h"
#include "support/LogCapture.h"

namespace velmora {
namespace pcap_wrapper_test {

using platform::NetworkInterface;

constexpr uint32_t kUpRunning = IFF_UP | IFF_RUNNING;

const char* const kEntryPoints[] = {"pcap_open_live",   "pcap_close",       "pcap_loop",
                                    "pcap_breakloop",   "pcap_sendpacket",  "pcap_geterr",
                                    "pcap_findalldevs", "pcap_freealldevs", "pcap_lib_version"};

// PcapWrapper over the fake library and a fake interface list, both put back
// to the system's afterwards.
class PcapWrapperTest : public ::testing::Test {
protected:
  PcapWrapperTest() {
    PcapWrapper::SetPlatform(
        std::shared_ptr<platform::LibraryLoader>(&fake, [](auto*) {}),
        [this](std::string& error) -> std::optional<std::vector<NetworkInterface>> {
          if (!listFails.empty()) {
            error = listFails;
            return std::nullopt;
          }
          return interfaces;
        });
  }
  ~PcapWrapperTest() override { PcapWrapper::SetPlatform(nullptr, nullptr); }

  static NetworkInterface iface(const std::string& name, uint32_t flags,
                                std::vector<uint8_t> address) {
    return NetworkInterface{name, flags, std::move(address)};
  }

  test::LogCapture log{3};
  test::FakePcap fake;
  std::vector<NetworkInterface> interfaces;
  std::string listFails;
};

TEST_F(PcapWrapperTest, AMissingLibraryOrEntryPointLeavesEthernetUnavailableAndIsRetried) {
  struct Case {
    std::string missing;  // empty: the library itself
    std::string logged;
  };
  std::vector<Case> cases{{"", "pcap library not initialized"}};
  for (const char* name : kEntryPoints) cases.push_back({name, "pcap function(s) not initialized"});

  fake.SetDevices({"eth0"});
  interfaces = {iface("eth0", kUpRunning, {0, 1, 2, 3, 4, 5})};
  size_t opens = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing.empty() ? "library" : c.missing);
    PcapWrapper::SetPlatform(std::shared_ptr<platform::LibraryLoader>(&fake, [](auto*) {}),
                             [this](std::string&) { return std::optional(interfaces); });
    log.Clear();
    const size_t listings = fake.FindAllDevsCalls();
    if (c.missing.empty()) {
      fake.SetLoadable(false);
    } else {
      fake.RemoveEntryPoint(c.missing);
    }

    EXPECT_FALSE(PcapWrapper::PcapInit());
    EXPECT_TRUE(log.Contains(c.logged));
    if (!c.missing.empty()) {
      EXPECT_TRUE(log.Contains("missing entry point " + c.missing));
    }
    EXPECT_EQ(PcapWrapper::GetFunctions(), nullptr);

    // The facade's view: nothing available, nothing listed; each call loads again.
    bool library = true, adapters = true;
    GetPcapAvailable(library, adapters);
    EXPECT_FALSE(library);
    EXPECT_FALSE(adapters);
    EXPECT_TRUE(GetNetworkAdapterList().empty());
    EXPECT_TRUE(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device.empty());
    EXPECT_EQ(fake.OpenedFiles().size(), opens + 3);
    EXPECT_EQ(fake.FindAllDevsCalls(), listings);

    // Once the library is whole, the next call loads it.
    fake.SetLoadable(true);
    fake.RestoreEntryPoint(c.missing);
    EXPECT_TRUE(PcapWrapper::PcapInit());
    EXPECT_NE(PcapWrapper::GetFunctions(), nullptr);
    EXPECT_EQ(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device, L"eth0");
    opens = fake.OpenedFiles().size();
  }
}

// The library's state is the context's: a context of its own starts with
// nothing loaded and the system's platform, loads for itself, and the entry
// points handed out in the one before stay usable.
TEST_F(PcapWrapperTest, EachContextLoadsForItselfAndEntryPointsOutliveTheirContext) {
  fake.SetDevices({"eth0"});
  interfaces = {iface("eth0", kUpRunning, {0, 0, 0, 0, 0, 1})};
  ASSERT_TRUE(PcapWrapper::PcapInit());
  const auto before = PcapWrapper::GetFunctions();
  ASSERT_NE(before, nullptr);
  {
    test::ContextScope context{Context::Seam{}};
    EXPECT_EQ(PcapWrapper::GetFunctions(), nullptr);
    EXPECT_TRUE(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device.empty());
    EXPECT_STREQ(before->lib_version(), "fake packet capture 1.0");

    PcapWrapper::SetPlatform(std::shared_ptr<platform::LibraryLoader>(&fake, [](auto*) {}),
                             [this](std::string&) { return std::optional(interfaces); });
    ASSERT_TRUE(PcapWrapper::PcapInit());
    EXPECT_EQ(fake.OpenedFiles().size(), 2u);
    EXPECT_EQ(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device, L"eth0");
    PcapWrapper::SetPlatform(nullptr, nullptr);
  }
}

TEST_F(PcapWrapperTest, LoadsOnceByDebiansNameLogsTheVersionAndFillsTheList) {
  fake.SetDevices({"eth0"});
  interfaces = {iface("eth0", kUpRunning, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})};

  ASSERT_TRUE(PcapWrapper::PcapInit());
  ASSERT_TRUE(PcapWrapper::PcapInit());
  EXPECT_EQ(fake.OpenedFiles(), std::vector<std::string>{"libpcap.so.0.8"});
  EXPECT_TRUE(log.Contains("fake packet capture 1.0"));
  EXPECT_EQ(fake.FindAllDevsCalls(), 1u);  // the list is filled at loading only
  EXPECT_EQ(fake.DeviceListsHeld(), 0u);

  const NetworkAdapter a = PcapWrapper::FindNetworkAdapter(L"", L"eth0");
  EXPECT_EQ(a.device, L"eth0");
  EXPECT_EQ(a.macText, L"00:1A:2B:3C:4D:5E");

  const auto f = PcapWrapper::GetFunctions();
  ASSERT_NE(f, nullptr);
  for (const void* p :
       {(const void*)f->open_live, (const void*)f->close, (const void*)f->loop,
        (const void*)f->breakloop, (const void*)f->sendpacket, (const void*)f->geterr,
        (const void*)f->findalldevs, (const void*)f->freealldevs, (const void*)f->lib_version}) {
    EXPECT_NE(p, nullptr);
  }
}

TEST_F(PcapWrapperTest, AdaptersAreInterfacesThatAreUpAndRunningWithADeviceOfTheirName) {
  // The capture library's order puts "veth0" before "eth0": a suffix rule
  // would give eth0 the wrong device.
  fake.SetDevices({"veth0", "any", "eth0", "wlan0", "eth1", "ib0", "tun0", "lo"});
  interfaces = {
      iface("eth0", kUpRunning, {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}),
      iface("veth0", kUpRunning, {0x02, 0x00, 0x00, 0x00, 0x00, 0x02}),
      iface("wlan0", IFF_UP, {0x02, 0x00, 0x00, 0x00, 0x00, 0x03}),      // no link
      iface("eth1", IFF_RUNNING, {0x02, 0x00, 0x00, 0x00, 0x00, 0x04}),  // down
      iface("usb0", kUpRunning, {0x02, 0x00, 0x00, 0x00, 0x00, 0x05}),   // no device
      iface("ib0", kUpRunning, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}),
      iface("tun0", kUpRunning, {}),
      iface("lo", kUpRunning | IFF_LOOPBACK, {0, 0, 0, 0, 0, 0}),
  };
  ASSERT_TRUE(PcapWrapper::PcapInit());

  struct Expected {
    std::wstring name, device, macText;
    MacAddress mac;
  };
  const Expected expected[] = {
      {L"eth0", L"eth0", L"02:00:00:00:00:01", {0x02, 0, 0, 0, 0, 0x01}},
      {L"veth0", L"veth0", L"02:00:00:00:00:02", {0x02, 0, 0, 0, 0, 0x02}},
      {L"ib0", L"ib0", L"A0:A1:A2:A3:A4:A5", {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}},
      {L"tun0", L"tun0", L"00:00:00:00:00:00", {}},
      {L"lo", L"lo", L"00:00:00:00:00:00", {}},
  };
  std::map<std::wstring, std::wstring> expectedMap;
  for (const auto& e : expected) {
    SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
    const NetworkAdapter a = PcapWrapper::FindNetworkAdapter(L"", e.name);
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.device, e.device);
    EXPECT_EQ(a.macText, e.macText);
    EXPECT_EQ(a.mac, e.mac);
    expectedMap[e.name] = e.macText;
  }
  for (const wchar_t* absent : {L"wlan0", L"eth1", L"usb0", L"any"}) {
    EXPECT_TRUE(PcapWrapper::FindNetworkAdapter(L"", absent).device.empty()) << absent;
  }
  EXPECT_EQ(GetNetworkAdapterList(), expectedMap);
  EXPECT_EQ(fake.DeviceListsHeld(), 0u);
}

TEST_F(PcapWrapperTest, TheMapIsOrderedByNameAndTheLaterOfTwoNamesWins) {
  fake.SetDevices({"zeta", "alpha", "dup", "mid"});
  interfaces = {
      iface("zeta", kUpRunning, {0, 0, 0, 0, 0, 1}), iface("dup", kUpRunning, {0, 0, 0, 0, 0, 2}),
      iface("alpha", kUpRunning, {0, 0, 0, 0, 0, 3}), iface("dup", kUpRunning, {0, 0, 0, 0, 0, 4}),
      iface("mid", kUpRunning, {0, 0, 0, 0, 0, 5})};
  const auto map = GetNetworkAdapterList();
  std::vector<std::pair<std::wstring, std::wstring>> inOrder(map.begin(), map.end());
  const std::vector<std::pair<std::wstring, std::wstring>> expected{
      {L"alpha", L"00:00:00:00:00:03"},
      {L"dup", L"00:00:00:00:00:04"},
      {L"mid", L"00:00:00:00:00:05"},
      {L"zeta", L"00:00:00:00:00:01"}};
  EXPECT_EQ(inOrder, expected);
  // The lookup walks the list, so the first "dup" is found by name.
  EXPECT_EQ(PcapWrapper::FindNetworkAdapter(L"", L"dup").macText, L"00:00:00:00:00:02");
}

TEST_F(PcapWrapperTest, FindingAnAdapterTestsEachEntryForTheMacTextFirstThenTheName) {
  fake.SetDevices({"eth0", "eth1", "eth2"});
  interfaces = {iface("eth0", kUpRunning, {0x00, 0x11, 0x22, 0x33, 0x44, 0x01}),
                iface("eth1", kUpRunning, {0x00, 0x11, 0x22, 0x33, 0x44, 0x02}),
                iface("eth2", kUpRunning, {0x00, 0x11, 0x22, 0x33, 0x44, 0x0A})};
  ASSERT_TRUE(PcapWrapper::PcapInit());

  struct Case {
    std::wstring macText, name, found;  // found: device, empty for none
  };
  const Case cases[] = {
      {L"00:11:22:33:44:0A", L"eth0", L"eth0"},  // adapter 1 by name before adapter 3 by MAC
      {L"00:11:22:33:44:02", L"eth2", L"eth1"},
      {L"00:11:22:33:44:02", L"", L"eth1"},
      {L"00:11:22:33:44:02", L"nothing", L"eth1"},
      {L"", L"eth2", L"eth2"},
      {L"001122334402", L"", L""},          // without colons: never the MAC text
      {L"001122334402", L"eth1", L"eth1"},  // ... only the name
      {L"00:11:22:33:44:0a", L"", L""},     // exact: upper case only
      {L"", L"ETH0", L""},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.macText.begin(), c.macText.end()) + " / " +
                 std::string(c.name.begin(), c.name.end()));
    const NetworkAdapter a = PcapWrapper::FindNetworkAdapter(c.macText, c.name);
    EXPECT_EQ(a.device, c.found);
    if (c.found.empty()) {
      EXPECT_TRUE(a.name.empty());
      EXPECT_TRUE(a.macText.empty());
      EXPECT_EQ(a.mac, MacAddress{});
    }
  }

  // The lookup does not refresh: a new interface is found only after a refresh.
  fake.SetDevices({"eth0", "eth1", "eth2", "eth3"});
  interfaces.push_back(iface("eth3", kUpRunning, {0, 0, 0, 0, 0, 3}));
  EXPECT_TRUE(PcapWrapper::FindNetworkAdapter(L"", L"eth3").device.empty());
  EXPECT_TRUE(PcapWrapper::UpdateNetworkAdapterList());
  EXPECT_EQ(PcapWrapper::FindNetworkAdapter(L"", L"eth3").device, L"eth3");
}

TEST_F(PcapWrapperTest, WhatTheRefreshAnswersWhenDevicesOrInterfacesAreMissing) {
  interfaces = {iface("eth0", kUpRunning, {0, 0, 0, 0, 0, 1})};

  // Not loaded yet: nothing is listed.
  EXPECT_FALSE(PcapWrapper::UpdateNetworkAdapterList());
  EXPECT_EQ(fake.FindAllDevsCalls(), 0u);

  // The capture library fails to list its devices.
  fake.SetDevices({"eth0"});
  fake.FailFindAllDevs("no permission to list devices");
  ASSERT_TRUE(PcapWrapper::PcapInit());
  EXPECT_TRUE(log.Contains("Error in pcap_findalldevs: no permission to list devices"));
  EXPECT_FALSE(PcapWrapper::UpdateNetworkAdapterList());
  bool library = false, adapters = true;
  PcapWrapper::IsAvailable(library, adapters);
  EXPECT_TRUE(library);
  EXPECT_FALSE(adapters);

  // No devices at all.
  fake.FailFindAllDevs("");
  fake.SetDevices({});
  EXPECT_FALSE(PcapWrapper::UpdateNetworkAdapterList());

  // Devices, but none belongs to an interface that is up: available, yet
  // the list stays empty.
  fake.SetDevices({"any", "eth9"});
  PcapWrapper::IsAvailable(library, adapters);
  EXPECT_TRUE(library);
  EXPECT_TRUE(adapters);
  EXPECT_TRUE(GetNetworkAdapterList().empty());

  // The system cannot list its interfaces: no adapter, but the devices count.
  fake.SetDevices({"eth0"});
  listFails = "Cannot allocate memory";
  log.Clear();
  EXPECT_TRUE(PcapWrapper::UpdateNetworkAdapterList());
  EXPECT_TRUE(log.Contains("getifaddrs failed: Cannot allocate memory"));
  EXPECT_TRUE(PcapWrapper::FindNetworkAdapter(L"", L"eth0").device.empty());

  // A non-empty list answers at once without refreshing.
  listFails.clear();
  ASSERT_TRUE(PcapWrapper::UpdateNetworkAdapterList());
  const size_t calls = fake.FindAllDevsCalls();
  PcapWrapper::IsAvailable(library, adapters);
  EXPECT_TRUE(adapters);
  EXPECT_EQ(fake.FindAllDevsCalls(), calls);
  EXPECT_EQ(fake.DeviceListsHeld(), 0u);
}

TEST(PcapSystemLoaderTest, TheDynamicLinkerLoadsDebiansLibraryAndNamesAMissingOne) {
  auto loader = platform::SystemLibraryLoader();
  std::string error;
  void* library = loader->Open(PcapWrapper::kLibraryName, error);
  ASSERT_NE(library, nullptr) << error << " (libpcap0.8 comes with libpcap-dev)";
  for (const char* name : kEntryPoints) EXPECT_NE(loader->Symbol(library, name), nullptr) << name;
  EXPECT_EQ(loader->Symbol(library, "pcap_no_such_function"), nullptr);

  EXPECT_EQ(loader->Open("libvelmora-no-such-library.so.1", error), nullptr);
  EXPECT_NE(error.find("libvelmora-no-such-library.so.1"), std::string::npos) << error;
}

TEST(NetworkInterfacesTest, TheSystemListHasEachInterfaceOnceWithItsPacketAddress) {
  std::string error;
  const auto list = platform::ListNetworkInterfaces(error);
  ASSERT_TRUE(list) << error;
  std::set<std::string> names;
  bool loopback = false;
  for (const auto& i : *list) {
    EXPECT_TRUE(names.insert(i.name).second) << i.name << " listed twice";
    EXPECT_LE(i.hardwareAddress.size(), 8u);
    if (i.name == "lo") {
      loopback = true;
      EXPECT_NE(i.flags & IFF_LOOPBACK, 0u);
      EXPECT_EQ(i.hardwareAddress, std::vector<uint8_t>(6, 0));
    }
  }
  EXPECT_TRUE(loopback);
}

}  // namespace pcap_wrapper_test
}  // namespace velmora
