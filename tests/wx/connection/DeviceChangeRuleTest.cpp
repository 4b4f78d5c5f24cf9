// Which device announcements the device-change watcher acts on, and the
// line it writes; and the monitor thread's life: it starts listening (or
// gives up with one diagnostics line where there is no device manager) and
// is joined by Stop with no handler call in progress or to come.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "support/Watchdog.h"
#include "wx/connection/DeviceChangeRule.h"
#include "wx/connection/DeviceMonitor.h"

namespace velmora::device_change_rule_test {

struct RuleCase {
  const char* name;
  DeviceEvent event;
  std::optional<DeviceChange> expected;
};

TEST(DeviceChangeRule, SerialPortsComingAndGoingCountOthersDoNot) {
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0";
  const std::vector<RuleCase> cases{
      {"USB serial adapter plugged",
       {"add", "tty", usb, "/dev/ttyUSB0"},
       DeviceChange{"/dev/ttyUSB0", true}},
      {"USB serial adapter pulled",
       {"remove", "tty", usb, "/dev/ttyUSB0"},
       DeviceChange{"/dev/ttyUSB0", false}},
      {"on-board port",
       {"add", "tty", "/devices/pnp0/00:04/tty/ttyS0", "/dev/ttyS0"},
       DeviceChange{"/dev/ttyS0", true}},
      {"ACM modem, name kept exactly",
       {"add", "tty", "/devices/pci0000:00/usb2/2-1/2-1:1.0/tty/ttyACM0", "/dev/ttyACM0"},
       DeviceChange{"/dev/ttyACM0", true}},
      {"Bluetooth serial port under the virtual devices",
       {"add", "tty", "/devices/virtual/tty/rfcomm0", "/dev/rfcomm0"},
       DeviceChange{"/dev/rfcomm0", true}},
      {"Bluetooth serial port released",
       {"remove", "tty", "/devices/virtual/tty/rfcomm3", "/dev/rfcomm3"},
       DeviceChange{"/dev/rfcomm3", false}},
      {"pseudo-terminal", {"add", "tty", "/devices/virtual/tty/ptmx", "/dev/ptmx"}, std::nullopt},
      {"virtual console", {"add", "tty", "/devices/virtual/tty/tty3", "/dev/tty3"}, std::nullopt},
      {"change of a real port", {"change", "tty", usb, "/dev/ttyUSB0"}, std::nullopt},
      {"bind of a real port", {"bind", "tty", usb, "/dev/ttyUSB0"}, std::nullopt},
      {"another action", {"other", "tty", usb, "/dev/ttyUSB0"}, std::nullopt},
      {"no action", {"", "tty", usb, "/dev/ttyUSB0"}, std::nullopt},
      {"the USB interface, not its tty", {"add", "usb-serial", usb, ""}, std::nullopt},
      {"a block device",
       {"add", "block", "/devices/pci0000:00/ata1/block/sda", "/dev/sda"},
       std::nullopt},
      {"a tty without device node", {"add", "tty", usb, ""}, std::nullopt},
      {"no device path", {"add", "tty", "", "/dev/ttyUSB0"}, std::nullopt},
      {"'virtual' further down the path is hardware",
       {"add", "tty", "/devices/platform/virtual/tty/ttyX0", "/dev/ttyX0"},
       DeviceChange{"/dev/ttyX0", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyDeviceEvent(c.event), c.expected);
  }
}

TEST(DeviceChangeRule, StatusLineNamesTheChangeAndThePort) {
  EXPECT_EQ(DeviceChangeMessage(true, "/dev/ttyUSB0"), "Device available: /dev/ttyUSB0");
  EXPECT_EQ(DeviceChangeMessage(false, "Tarsyn Dongle [/dev/ttyUSB0]"),
            "Device removed: Tarsyn Dongle [/dev/ttyUSB0]");
  EXPECT_EQ(DeviceChangeMessage(true, ""), "Device available: ");
}

// The monitor thread is joined by Stop (or the destructor), twice harmless;
// where there is a device manager it listens until then.
TEST(DeviceMonitorConcurrent, StopJoinsTheMonitorThread) {
  test::Watchdog watchdog("device monitor start and stop", std::chrono::seconds(30));
  std::atomic<int> calls{0};
  for (int round = 0; round < 3; ++round) {
    DeviceMonitor monitor([&calls](const DeviceEvent&) { ++calls; });
    monitor.Stop();
    EXPECT_FALSE(monitor.IsListening());
    const int atStop = calls.load();
    monitor.Stop();
    EXPECT_EQ(calls.load(), atStop);
  }
  {
    // Destroyed while listening: the destructor joins.
    DeviceMonitor monitor([&calls](const DeviceEvent&) { ++calls; });
  }
}

}  // namespace velmora::device_change_rule_test
