// The main window's device-change watcher with the real connection dialog:
// a serial port arriving or going makes one rescan and one information line
// each, in the order they happened; the Connect drop-down rescans until the
// first such event; the watcher's monitor thread is joined when the window
// goes. The port is a real pseudo-terminal's path, listed by the scan as a
// serial port with a description.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/aui/auibar.h>

#include "support/PseudoTerminal.h"
#include "support/Watchdog.h"
#include "wx/ConnectionDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/connection/AvailablePorts.h"
#include "wx/connection/DeviceChangeRule.h"
#include "wx/connection/KeepAwake.h"
#include "wx/controls/ConnectionWatcher.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::connection_watcher_test {

using gui_shell_fixture::GuiShell;

class NoKeepAwake : public KeepAwake {
public:
  void Take() override {}
  void Release() override {}
};

class DeviceWatcher : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousCreator_ =
        VelmoraStudio::SetDialogCreator<ConnectionDialog>([this](VelmoraStudio* window) {
          AvailablePorts::Sources sources;
          sources.serialPorts = [this] {
            ++scans;
            return serialPorts;
          };
          sources.bluetoothPorts = [] { return AvailablePorts::PortMap{}; };
          sources.networkAdapters = [] { return AvailablePorts::PortMap{}; };
          sources.driverVersion = [] { return 0u; };
          return std::shared_ptr<ConnectionDialog>(
              new ConnectionDialog(window, std::make_unique<NoKeepAwake>(), sources));
        });
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      if (text.StartsWith("Device "))
        lines.push_back(std::to_string(level) + " " + text.utf8_string());
    });
    const auto resources = gui_shell_fixture::StagedResources();
    const std::map<wxString, std::string> portable{{"config.ini", "portable=1\n"}};
    MakeResources(&resources, nullptr, &portable);
  }
  void TearDown() override {
    GuiShell::TearDown();
    VelmoraStudio::SetDialogCreator<ConnectionDialog>(previousCreator_);
    VelmoraStudio::SetStatusObserver(previousObserver_);
  }

  // The device manager's announcement, handed to the watcher on a thread
  // of its own as the monitor thread does; the watcher posts what counts.
  void Announce(const std::string& action, const std::string& devpath, const wxString& node) {
    ConnectionWatcher* watcher = Window()->GetConnectionWatcher().get();
    const DeviceEvent event{action, "tty", devpath, node.utf8_string()};
    std::thread monitor([watcher, event] { watcher->OnDeviceEvent(event); });
    monitor.join();
  }

  // A click on the Connect tool's drop-down arrow, as the toolbar sends it;
  // true when the port menu popped up.
  bool OpenConnectDropdown() {
    VelmoraStudio* window = Window();
    bool popped = false;
    const auto previous = window->SetMenuPopper(
        [&](wxMenu* menu, const wxPoint&) { popped = menu == window->GetConnectMenu(); });
    wxAuiToolBarEvent event(wxEVT_AUITOOLBAR_TOOL_DROPDOWN,
                            window->GetToolId(VelmoraStudio::kToolConnect));
    event.SetDropDownClicked(true);
    event.SetEventObject(window->GetToolbar());
    window->GetToolbar()->ProcessWindowEvent(event);
    window->SetMenuPopper(previous);
    return popped;
  }

  test::PseudoTerminal pty;
  AvailablePorts::PortMap serialPorts;
  int scans = 0;
  std::vector<std::string> lines;
  const std::string usbPath =
      "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0";

private:
  VelmoraStudio::DialogCreator<ConnectionDialog> previousCreator_;
  VelmoraStudio::StatusObserver previousObserver_;
};

TEST_F(DeviceWatcher, ArrivalAndRemovalRescanAndReportInOrder) {
  ASSERT_TRUE(Start({L"-n"}));
  ConnectionWatcher* watcher = Window()->GetConnectionWatcher().get();
  ASSERT_NE(watcher, nullptr);
  EXPECT_EQ(Window()->GetConnectionWatcher().get(), watcher);  // one watcher for the window
  EXPECT_FALSE(watcher->HasDeviceChanged());
  const wxString port = wxString::FromUTF8(pty.SlavePath());

  // Before any event every opening of the Connect drop-down rescans.
  int before = scans;
  EXPECT_TRUE(OpenConnectDropdown());
  EXPECT_TRUE(OpenConnectDropdown());
  EXPECT_EQ(scans, before + 2);

  // The port arrives: one rescan, whose table gives the description.
  serialPorts = {{port.ToStdWstring(), L"Tarsyn Dongle"}};
  before = scans;
  Announce("add", usbPath, port);
  RunQueuedCalls();
  EXPECT_EQ(scans, before + 1);
  EXPECT_TRUE(watcher->HasDeviceChanged());
  EXPECT_EQ(lines, std::vector<std::string>{"3 Device available: Tarsyn Dongle [" +
                                            pty.SlavePath() + "]"});
  EXPECT_EQ(Window()->GetConnectionDialog()->GetPortInfo(port).description, "Tarsyn Dongle");

  // From now on the drop-down opens without a rescan.
  before = scans;
  EXPECT_TRUE(OpenConnectDropdown());
  EXPECT_EQ(scans, before);

  // A port without description arrives and goes at once: two rescans, two
  // lines in that order, the name kept exactly as the system gave it.
  lines.clear();
  serialPorts = {};
  before = scans;
  Announce("add", usbPath, "/dev/ttyUSB0");
  Announce("remove", usbPath, "/dev/ttyUSB0");
  RunQueuedCalls();
  EXPECT_EQ(scans, before + 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"3 Device available: /dev/ttyUSB0",
                                             "3 Device removed: /dev/ttyUSB0"}));
  Screenshot("device-watcher");

  // Terminals of the computer itself and other actions: no rescan, no line.
  lines.clear();
  before = scans;
  Announce("add", "/devices/virtual/tty/ptmx", wxString::FromUTF8(pty.SlavePath()));
  Announce("add", "/devices/virtual/tty/tty3", "/dev/tty3");
  Announce("change", usbPath, "/dev/ttyUSB0");
  RunQueuedCalls();
  EXPECT_EQ(scans, before);
  EXPECT_TRUE(lines.empty());
}

// The window stops and joins the monitor thread as it goes.
TEST_F(DeviceWatcher, WindowClosingJoinsTheMonitorThread) {
  test::Watchdog watchdog("closing the window with its device watcher", std::chrono::seconds(60));
  ASSERT_TRUE(Start({L"-n"}));
  ASSERT_NE(Window()->GetConnectionWatcher(), nullptr);
  CloseWindow();
  EXPECT_EQ(Window(), nullptr);
}

}  // namespace velmora::connection_watcher_test
