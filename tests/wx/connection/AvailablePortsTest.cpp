// The scan of the ports present, with the library's lists and the question
// put in by the test.

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>
#include <vector>

#include "wx/connection/AvailablePorts.h"

namespace velmora::available_ports_test {

using PortMap = ::AvailablePorts::PortMap;

// Keeps the caption and style of one warning; the message text is not recorded.
struct Question {
  std::wstring caption;
  long style = 0;
};

// A scan of fixed lists that counts what it asked and consulted.
struct Scan {
  PortMap serial;
  PortMap bluetooth;
  // One adapter is present by default, so a scan with adapters returns one entry more than the
  // serial and Bluetooth lists hold.
  PortMap adapters = {{L"eth0", L"00:1A:2B:3C:4D:5E"}};
  uint32_t driver = ::AvailablePorts::kDriverMissing;
  // The reply given to each question; wxCANCEL turns the warning off for later scans too.
  int answer = wxOK;
  std::vector<Question> asked;
  int adapterCalls = 0;

  // Builds a fresh scanner on each call, so whatever carries over between two runs is either in
  // this struct or in the static warning switch. The lambdas hold this, which is fine because the
  // scanner ends with the call.
  std::vector<PortInfo> Run(bool showAdapters, bool warn) {
    ::AvailablePorts::Sources sources;
    sources.serialPorts = [this] { return serial; };
    sources.bluetoothPorts = [this] { return bluetooth; };
    sources.networkAdapters = [this] {
      ++adapterCalls;
      return adapters;
    };
    sources.driverVersion = [this] { return driver; };
    const ::AvailablePorts scan(sources,
                                [this](const wxString&, const wxString& caption, long style) {
                                  asked.push_back({caption.ToStdWstring(), style});
                                  return answer;
                                });
    return scan.GetAvailablePorts(showAdapters, warn);
  }
};

// Reduces the result to its names, in order, so that a wrong order shows up as one readable list.
std::vector<std::string> Names(const std::vector<PortInfo>& ports) {
  std::vector<std::string> names;
  for (const auto& p : ports) names.push_back(p.name.utf8_string());
  return names;
}

// The warning switch is shared by all scanners in the process. It is set before and after each
// test, because a test that answers Cancel leaves it off and a later one would then see no
// question.
class AvailablePortsScan : public ::testing::Test {
protected:
  void SetUp() override { ::AvailablePorts::DriverWarningEnabled() = true; }
  void TearDown() override { ::AvailablePorts::DriverWarningEnabled() = true; }
};

// Six hexadecimal pairs with colons between them make a BLE device (type 3); other keys become
// Bluetooth serial ports (type 0, kind 2). "00:1A:7D:DA:7113:" has the right length and five
// colons, but they stand in the wrong places.
TEST_F(AvailablePortsScan, BluetoothKeysAreDevicesOnlyInTheAddressForm) {
  const struct {
    const wchar_t* key;
    int connectionType;
    int portKind;
  } cases[] = {
      {L"00:1A:7D:DA:71:13", 3, 0},
      {L"00:1a:7d:da:71:13", 3, 0},
      {L"00-1A-7D-DA-71-13", 0, 2},
      {L"001A7DDA7113", 0, 2},
      {L"com7", 0, 2},
      {L"00:1A:7D:DA:71:1G", 0, 2},
      {L"00:1A:7D:DA:71:130", 0, 2},
      {L"00:1A:7D:DA:7113:", 0, 2},
  };
  for (const auto& c : cases) {
    Scan scan;
    scan.adapters.clear();
    scan.bluetooth = {{c.key, L"Sensor"}};
    const auto ports = scan.Run(false, false);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0], (PortInfo{c.key, "Sensor", c.connectionType, c.portKind}))
        << wxString(c.key);
  }
}

TEST_F(AvailablePortsScan, EntriesAreOrderedByTheirTrailingNumberAdaptersLast) {
  Scan scan;
  // Map order is com12, com3 (serial) and AA..EF, com5, x:13 (Bluetooth).
  scan.serial = {{L"com12", L"USB Serial"}, {L"com3", L"USB Serial"}, {L"dev7", L"Other"}};
  scan.bluetooth = {
      {L"com5", L"BT"}, {L"AA:BB:CC:DD:EE:EF", L"Tag"}, {L"AA:BB:CC:DD:EE:03", L"Band"}};
  const auto ports = scan.Run(true, false);
  // Equal numbers keep the lists' order (serial com3 before Bluetooth
  // ...:03); a name without a number follows every numbered one.
  EXPECT_EQ(Names(ports), (std::vector<std::string>{"com3", "AA:BB:CC:DD:EE:03", "com5", "dev7",
                                                    "com12", "AA:BB:CC:DD:EE:EF", "eth0"}));
  EXPECT_EQ(ports[0], (PortInfo{"com3", "USB Serial", 0, 1}));
  // eth0 ends in 0 and would come first by number alone; adapters follow the other ports whatever
  // their number.
  EXPECT_EQ(ports.back(), (PortInfo{"eth0", "00:1A:2B:3C:4D:5E", 1, 0}));
  // Without adapters the adapter list is not consulted.
  scan.adapterCalls = 0;
  const auto without = scan.Run(false, false);
  EXPECT_EQ(scan.adapterCalls, 0);
  // Only eth0 drops out.
  EXPECT_EQ(without.size(), ports.size() - 1);
  for (const auto& p : without) EXPECT_NE(p.connectionType, 1);
}

// The warning switch outlives each scanner, so the order of the runs below matters.
TEST_F(AvailablePortsScan, DriverWarningAsksUntilCancelled) {
  Scan scan;
  scan.serial = {{L"/dev/ttyUSB0", L"Generic USB Serial"}};
  // Not asked for: nothing.
  EXPECT_EQ(scan.Run(true, false).size(), 2u);
  EXPECT_TRUE(scan.asked.empty());
  // OK keeps it on; the list comes back either way.
  EXPECT_EQ(scan.Run(true, true).size(), 2u);
  EXPECT_EQ(scan.Run(true, true).size(), 2u);
  ASSERT_EQ(scan.asked.size(), 2u);
  EXPECT_EQ(scan.asked[0].caption, L"Driver Error");
  EXPECT_EQ(scan.asked[0].style, wxOK | wxCANCEL | wxICON_ERROR);
  // Cancel silences it for the rest of the run.
  scan.answer = wxCANCEL;
  scan.Run(true, true);
  scan.Run(true, true);
  // Two questions came from the OK runs and one from the run answered with Cancel; the run after
  // that asked nothing.
  EXPECT_EQ(scan.asked.size(), 3u);
  EXPECT_FALSE(::AvailablePorts::DriverWarningEnabled());
}

// Keywords match in any case and inside longer words, but only in serial descriptions. A driver
// value of 0 still counts as installed; the missing driver has its own constant.
TEST_F(AvailablePortsScan, AKnownDeviceOrAnInstalledDriverSuppressesTheWarning) {
  const struct {
    const char* what;
    PortMap serial;
    uint32_t driver;
    size_t asked;
  } cases[] = {
      {"no port at all, driver missing", {}, ::AvailablePorts::kDriverMissing, 1},
      {"TARSYN in capitals",
       {{L"/dev/ttyUSB0", L"TARSYN gateway"}},
       ::AvailablePorts::kDriverMissing,
       0},
      {"k-ryn inside a word",
       {{L"/dev/ttyACM0", L"SuperK-Ryn2"}},
       ::AvailablePorts::kDriverMissing,
       0},
      {"known word only in a Bluetooth entry",
       {{L"/dev/ttyS0", L"Serial"}},
       ::AvailablePorts::kDriverMissing,
       1},
      {"driver installed", {{L"/dev/ttyS0", L"Serial"}}, 0, 0},
      {"driver version 1.2.3.4", {{L"/dev/ttyS0", L"Serial"}}, 1020304, 0},
  };
  for (const auto& c : cases) {
    Scan scan;
    scan.serial = c.serial;
    // Each row carries a keyword in its Bluetooth list, so the rows that expect a question also
    // show that this list does not suppress it.
    scan.bluetooth = {{L"com9", L"Velmora BT"}};
    scan.driver = c.driver;
    scan.Run(false, true);
    EXPECT_EQ(scan.asked.size(), c.asked) << c.what;
  }
  EXPECT_EQ(::AvailablePorts::Keywords(),
            (std::vector<std::wstring>{L"velmora", L"tarsyn", L"k-ryn", L"hova", L"zuvodaq"}));
}

}  // namespace velmora::available_ports_test
