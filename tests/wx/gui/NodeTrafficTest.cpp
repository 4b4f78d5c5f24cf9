// The main window's traffic with nodes as the dialogs and the status list see
// it: commands with their port checks, replies and configurations routed to
// the dialogs that wait for them, node clocks kept in step, port changes and
// progress fanned out. Recording dialogs take the registry's place; the
// window's clock is driven by the test.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RTCConfig.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/Bytes.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/RecordingDialogs.h"

namespace velmora::node_traffic_test {

using gui_shell_fixture::GuiShell;
using namespace recording_dialogs;
using Clock = std::chrono::system_clock;

// Parses one raw message spelled out in hex, so that a test can state the exact bytes a node would
// send. In the messages used here the first byte is the length of the whole message: "04 E1 04 01"
// is four bytes long. A changed message has to keep the two in step.
VelmoraCommands Reply(const std::string& hex) {
  const auto bytes = test::Hex(hex);
  return VelmoraCommands(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Wraps Reply in the shared pointer that ReceivedCommand takes, which is also why a test can pass
// it a null container.
std::shared_ptr<VelmoraCommands> SharedReply(const std::string& hex) {
  return std::make_shared<VelmoraCommands>(Reply(hex));
}

// Big-endian seconds since 1970, as a clock reply carries them.
std::string ClockHex(uint32_t seconds) {
  // The shifts pick the bytes from the highest down: 1'700'000'000 is 0x6553F100 and gives the
  // bytes 65, 53, F1, 00. A test appends them to "07 E1 02 " for a clock reply of seven bytes in
  // all.
  return test::ToHex(
      {uint8_t(seconds >> 24), uint8_t(seconds >> 16), uint8_t(seconds >> 8), uint8_t(seconds)});
}

// Runs the real main window with recorders in place of its dialogs. Two separate lists collect the
// outcome: the shared Journal() takes the calls the dialogs get, statusLines what the window
// writes to its status list. A test performs one step, takes both lists and compares them exactly,
// so an unexpected extra line fails it just as a missing one does.
class NodeTraffic : public GuiShell {
protected:
  // The journal is shared between tests, so what an earlier one left is cleared. The creators and
  // the observer belong to the VelmoraStudio class and not to a window; they are set here, before
  // StartIn makes the window that uses them.
  void SetUp() override {
    GuiShell::SetUp();
    Journal().clear();
    SetCreators(true);
    // Each line is the level, a space and the text, as in "0 Power Down: ...". The lambda holds
    // this fixture's address, so it must not stay installed after TearDown; the observer it
    // replaces is kept to be put back there.
    previousObserver = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statusLines.push_back(std::to_string(level) + " " + Text(text));
    });
  }
  // The base tears down first, while the recorders and the observer are still in place. Only then
  // are the class-wide hooks put back, so that the next test does not write into a fixture that is
  // gone.
  void TearDown() override {
    GuiShell::TearDown();
    VelmoraStudio::SetStatusObserver(previousObserver);
    SetCreators(false);
  }
  // Called with true it installs the recorders, with false a default-constructed creator for the
  // same dialogs. One list serves both directions, so a dialog added here is also undone in
  // TearDown.
  void SetCreators(bool recording) {
    // Neither Dialog nor Recording can be deduced from a call's arguments, which is why the calls
    // below spell out operator() with its template arguments.
    const auto set = [recording]<class Dialog, class Recording>(Recording** made = nullptr) {
      VelmoraStudio::SetDialogCreator<Dialog>(recording ? Recorder<Dialog, Recording>(made)
                                                        : VelmoraStudio::DialogCreator<Dialog>());
    };
    set.template operator()<SensorConfigDialog, RecordingSensorConfig>();
    set.template operator()<IOConfigDialog, RecordingIOConfig>();
    set.template operator()<DownloadDialog, RecordingDownload>();
    set.template operator()<UploadDialog, RecordingUpload>();
    set.template operator()<LoggingDialog, RecordingLogging>();
    set.template operator()<NodeConfirm, RecordingNodeConfirm>();
    set.template operator()<ServiceDialog, RecordingService>();
    set.template operator()<SchedulerDialog, RecordingScheduler>();
    set.template operator()<FirmwareDialog, RecordingFirmware>();
    set.template operator()<FillLossDialog, RecordingFillLoss>();
    set.template operator()<TrackerDialog, RecordingTracker>();
    set.template operator()<ConvertDialog, RecordingConvert>();
    set.template operator()<ConnectionDialog, RecordingConnection>();
    // The replay recorder is the one the tests have to reach into: they set its port and node
    // records, from which the window then names replayed nodes. Its address is therefore handed
    // out through the member.
    set.template operator()<ReplayDialog, RecordingReplay>(&replay);
    set.template operator()<StatusDialog, RecordingStatus>();
  }

  // Starts the program in default (0) or expert (2) mode with the window's
  // clock at `now` and the start-up's journal emptied.
  VelmoraStudio* StartIn(int mode) {
    // A failed start gives null, which each caller must assert on before using the window.
    if (!StartStagedIn(mode)) return nullptr;
    VelmoraStudio* window = Window();
    // The window asks this lambda for the time whenever it needs it, so adding to `now` moves the
    // window's time at once and no test has to sleep for a throttle or a time limit.
    window->SetTrafficClock([this] { return now; });
    Taken();
    return window;
  }
  // What the dialogs got, and the status lines, since the last call.
  static Lines Taken() { return TakeAfterQueuedCalls(Journal()); }
  // Kept apart from the journal: taking one list leaves the lines of the other, and nothing
  // records whether a status line came before or after a dialog's call.
  Lines TakenStatus() { return TakeAfterQueuedCalls(statusLines); }
  // Counts over everything logged so far, not since the last call. A test that repeats a message
  // must compare with a count taken beforehand.
  size_t LogLinesWith(const std::string& text) const {
    const auto lines = DiagnosticsLines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
      return line.find(text) != std::string::npos;
    }));
  }
  // A live port the window counts as open, selected.
  void OpenAndSelect(VelmoraStudio* window, const wxString& name) {
    // State 2 is the one the window counts as open. The library is not told of the port, so a
    // command passes the window's check and is then refused by the library, which lets a test see
    // from the refusal that a send was tried. The lines caused by the selection itself are
    // dropped.
    window->GetSettings().portStates[name] = 2;
    window->SelectPort(PortInfo{name, "", 0, 0}, false);
    Taken();
    TakenStatus();
  }

  // A fixed start keeps the tests that use simulated replies independent of the computer's time.
  // The end-to-end fixture replaces it with the real time, because the simulated node's clock runs
  // on that.
  Clock::time_point now = Clock::from_time_t(1'700'000'000);
  Lines statusLines;
  VelmoraStudio::StatusObserver previousObserver;
  // Handed to the recorder's creator by SetCreators; the tests use it only after StartIn has
  // succeeded.
  RecordingReplay* replay = nullptr;
  const wxString port = "/dev/ttyUSB7";
};

// --- sending ---

TEST_F(NodeTraffic, EveryWrapperReportsARefusalAfterItsPrefix) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  // Each wrapper is called with the same node and port, so the texts expected from them differ
  // only in the prefix.
  const struct {
    std::function<void(uint32_t, const wxString&)> send;
    const char* prefix;
  } wrappers[] = {
      {[&](uint32_t n, const wxString& p) { window->SendLoggingStart(n, p); },
       "Start Flash Logging: "},
      {[&](uint32_t n, const wxString& p) { window->SendLoggingStop(n, p); },
       "Stop Flash Logging: "},
      {[&](uint32_t n, const wxString& p) { window->SendLoggingState(n, p); },
       "Flash Logging state request: "},
      {[&](uint32_t n, const wxString& p) { window->SendFlashFormat(n, p, 3); }, "Format Flash: "},
      {[&](uint32_t n, const wxString& p) { window->SendConfigFormat(n, p); },
       "Format Sensor Configuration: "},
      {[&](uint32_t n, const wxString& p) { window->SendConfigStore(n, p); },
       "Store Sensor Configuration: "},
      {[&](uint32_t n, const wxString& p) { window->SendConfigRestore(n, p); },
       "Restore Sensor Configuration: "},
      {[&](uint32_t n, const wxString& p) { window->SendStatusRequest(n, p); }, "Request Status: "},
      {[&](uint32_t n, const wxString& p) { window->SendPowerDown(n, p); }, "Power Down: "},
  };
  // The first two ports are entered as open and still refused, so their refusal comes from the
  // name and not from the state. For the device, states 0, 1 and 3 and a port without an entry
  // read the same; only state 2 gets as far as the library, whose text differs.
  const struct {
    wxString port;
    int state;  // -1: none entered
    std::string refusal;
  } ports[] = {
      {"", 2, "Unable to send command: no serial port selected."},
      {"log:/home/u/logs/walk.vmlog", 2, "Unable to send command: replay selected."},
      {"/dev/ttyUSB7", -1, "Unable to send command: /dev/ttyUSB7 is not opened."},
      {"/dev/ttyUSB7", 0, "Unable to send command: /dev/ttyUSB7 is not opened."},
      {"/dev/ttyUSB7", 1, "Unable to send command: /dev/ttyUSB7 is not opened."},
      {"/dev/ttyUSB7", 3, "Unable to send command: /dev/ttyUSB7 is not opened."},
      // Open as far as the window knows, but the library has no such link.
      {"/dev/ttyUSB7", 2, "Unable to send command to /dev/ttyUSB7."},
  };
  for (const auto& p : ports) {
    SCOPED_TRACE(Text(p.port) + " " + std::to_string(p.state));
    // The rows share a port name, so the entry of the row before is removed first; otherwise the
    // row with -1 would find a state where it needs none.
    window->GetSettings().portStates.erase(p.port);
    if (p.state >= 0) window->GetSettings().portStates[p.port] = p.state;
    const VelmoraCommands powerDown(std::make_shared<ServicePowerDownRequest>());
    // SendCommand itself only returns the refusal and writes nothing to the status list. Showing
    // it, at level 0 and behind a prefix, is the wrappers' part, checked next.
    EXPECT_EQ(window->SendCommand(powerDown, 5, p.port), p.refusal);
    EXPECT_EQ(TakenStatus(), Lines{});
    for (const auto& w : wrappers) w.send(5, p.port);
    Lines expected;
    // Built in the table's order, so the comparison also checks that each wrapper reports exactly
    // once.
    for (const auto& w : wrappers) expected.push_back("0 " + std::string(w.prefix) + p.refusal);
    EXPECT_EQ(TakenStatus(), expected);
  }
  EXPECT_EQ(Taken(), Lines{});
}

TEST_F(NodeTraffic, AFlashFormatExtendsItsNodesStoreCountdownEvenWhenRefused) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  const wxString other = "/dev/ttyUSB8";
  window->GetSettings().portStates[port] = 2;
  // Lists each countdown as "port node seconds" in the order the window keeps them. Comparing the
  // whole list shows both the raised countdown and that its neighbours were left alone.
  const auto secondsLeft = [&] {
    std::vector<std::string> left;
    for (const auto& entry : window->GetStoreConfigCountdowns().Entries())
      left.push_back(Text(entry.port) + " " + std::to_string(entry.node) + " " +
                     std::to_string(entry.secondsLeft));
    return left;
  };
  // Both kinds of format must treat the countdowns alike; only the prefix of the refusal differs.
  const struct {
    const char* name;
    std::function<void()> format;
    std::string refusal;
  } formats[] = {
      {"flash", [&] { window->SendFlashFormat(5, port, 2); },
       "0 Format Flash: Unable to send command to /dev/ttyUSB7."},
      {"configuration", [&] { window->SendConfigFormat(5, port); },
       "0 Format Sensor Configuration: Unable to send command to /dev/ttyUSB7."},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    // The round before leaves node 5 at 12 seconds. The countdowns are dropped first, so that each
    // round can see 3 raised to 10.
    window->CancelStoreConfigTimer("", -1);
    // The three countdowns differ from the formatted node in one point at a time: node 5 on this
    // port matches, node 6 has another number, and node 5 on the other port shares only the
    // number. Only the first may go from 3 to 10, so port and node both have to match.
    window->StartStoreConfigTimer(port, 5, 3, 0);
    window->StartStoreConfigTimer(port, 6, 3, 0);
    window->StartStoreConfigTimer(other, 5, 3, 0);
    // The library refuses (no such link), after the countdown was raised.
    f.format();
    EXPECT_EQ(TakenStatus(), Lines{f.refusal});
    EXPECT_EQ(secondsLeft(), (Lines{"/dev/ttyUSB7 5 10", "/dev/ttyUSB7 6 3", "/dev/ttyUSB8 5 3"}));
    // More than 10 seconds left stay.
    window->StartStoreConfigTimer(port, 5, 12, 0);
    f.format();
    EXPECT_EQ(secondsLeft(), (Lines{"/dev/ttyUSB7 5 12", "/dev/ttyUSB7 6 3", "/dev/ttyUSB8 5 3"}));
    // A port that is not open refuses before the countdowns are looked at.
    window->StartStoreConfigTimer(other, 5, 3, 0);
    // State 3 does not count as open. Node 5 on this port keeps its 3 seconds, although the same
    // format on an open port would raise it to 10.
    window->GetSettings().portStates[other] = 3;
    window->SendFlashFormat(5, other, 3);
    EXPECT_EQ(secondsLeft(), (Lines{"/dev/ttyUSB7 5 12", "/dev/ttyUSB7 6 3", "/dev/ttyUSB8 5 3"}));
    // Drops the refusals of the last two formats; the next round expects exactly one line after
    // its first.
    TakenStatus();
  }
}

TEST_F(NodeTraffic, ClockButtonsWithoutAPortOnlyLog) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetSelectedPort(), "");
  // The refusal goes to the diagnostics alone, so these are switched on before the clicks; the
  // status list is checked to stay empty at the end.
  debug::SetLevel(0);
  debug::SetDest(true, false, false);
  for (const char* name : {"button_RTC_set", "button_RTC_get"}) {
    auto* button = wxDynamicCast(window->FindWindow(wxXmlResource::GetXRCID(name)), wxButton);
    ASSERT_NE(button, nullptr) << name;
    // The click is handed straight to the button's own handler, so the window's binding is
    // exercised without a pointer or focus.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  RunQueuedCalls();
  EXPECT_EQ(LogLinesWith("OnRTCset: output=Unable to send command: no serial port selected."), 1u);
  EXPECT_EQ(LogLinesWith("OnRTCget: output=Unable to send command: no serial port selected."), 1u);
  // The time of the last request stays at its starting value, as no request went out. Later clock
  // replies are judged by this time, so a refused request must not set it.
  EXPECT_EQ(window->GetLastRtcRequest(), 0);
  EXPECT_EQ(TakenStatus(), Lines{});
}

TEST_F(NodeTraffic, OutputToolsForceTheTickedOutputsInMenuOrder) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  OpenAndSelect(window, port);
  // Three nodes offer four outputs. Sorted by I/O port first and node second they become 5/0, 7/0,
  // 5/1, 9/3, and these positions are the menu positions used below.
  window->AddOutputPorts(5, {0, 1});
  window->AddOutputPorts(7, {0});
  window->AddOutputPorts(9, {3});
  // Nodes without a record sort by I/O port; every new output is ticked.
  ASSERT_EQ(window->GetOutputPorts(),
            (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0}, {7, 0}, {5, 1}, {9, 3}}));
  wxMenu* high = window->GetOutputMenu(true);
  wxMenu* low = window->GetOutputMenu(false);
  // The two menus keep their ticks apart. Unticking position 1 leaves 5/0, 5/1 and 9/3 to be
  // forced high; unticking 0, 2 and 3 leaves 7/0 alone to be forced low.
  for (size_t i : {1u}) high->FindItemByPosition(i)->Check(false);
  for (size_t i : {0u, 2u, 3u}) low->FindItemByPosition(i)->Check(false);
  Taken();

  window->OnOutputHigh();
  // Every output gives a pair of calls, the new level and then the toggle button's update, before
  // the next output starts. The last figure of SetOutput is the level, 1 for high and 0 for low.
  EXPECT_EQ(Taken(),
            (Lines{"IOConfig.SetOutput /dev/ttyUSB7 5 0 1", "IOConfig.UpdateIOToggleButton 11",
                   "IOConfig.SetOutput /dev/ttyUSB7 5 1 1", "IOConfig.UpdateIOToggleButton 11",
                   "IOConfig.SetOutput /dev/ttyUSB7 9 3 1", "IOConfig.UpdateIOToggleButton 11"}));
  window->OnOutputLow();
  EXPECT_EQ(Taken(),
            (Lines{"IOConfig.SetOutput /dev/ttyUSB7 7 0 0", "IOConfig.UpdateIOToggleButton 10"}));
  EXPECT_EQ(TakenStatus(), Lines{});

  // A port that is not open: each ticked output reports the refusal.
  window->GetSettings().portStates[port] = 1;
  // The high menu still has three ticks, hence three refusals. Neither SetOutput nor the button's
  // update may run for them, or the dialog would show a level the node never got.
  window->OnOutputHigh();
  EXPECT_EQ(Taken(), Lines{});
  EXPECT_EQ(TakenStatus(), Lines(3, "0 Unable to send command: /dev/ttyUSB7 is not opened."));
  // Selecting a port empties the outputs: nothing is sent.
  window->GetSettings().portStates[port] = 2;
  window->SelectPort(PortInfo{port, "", 0, 0}, true);
  Taken();
  EXPECT_EQ(window->GetOutputMenu(true)->GetMenuItemCount(), 0u);
  window->OnOutputHigh();
  window->OnOutputLow();
  EXPECT_EQ(Taken(), Lines{});
}

// --- receiving ---

TEST_F(NodeTraffic, EachReplyKindHasItsLineAndDelivery) {
  // Expert mode, because the scheduler is among the dialogs expected to answer here.
  VelmoraStudio* window = StartIn(2);
  ASSERT_NE(window, nullptr);
  OpenAndSelect(window, port);
  debug::SetLevel(1);
  debug::SetDest(true, false, false);
  const std::string p = Text(port);
  // Each row feeds one reply to the window and states all that may come of it: the status lines,
  // the dialogs' calls and, for replies nobody handles, a diagnostics line. Two empty lists mean
  // that the reply must pass unnoticed.
  const struct {
    const char* name;
    // The third byte is the type, and the low digit of the second is the group: E2 05 is
    // journalled as 2/5, E6 00 as 6/0 and E1 0A as 1/10. A store request has C1 where the store
    // reply has E1, and only the reply may tell the dialogs that something was stored.
    const char* reply;
    Lines status;
    // In the plain status reply C8 32 78 are the readings 200, 50 and 120 for the fixed
    // measurements 0, 2 and 4. Type 15 carries pairs of bytes with the measurement in the top four
    // bits and the reading in the other twelve: 03 20 is measurement 0 with 0x320 = 800, 2F F0 is
    // 2 with 0xFF0 = 4080, and 41 00 is 4 with 0x100 = 256.
    Lines journal;
    // A row without a text here leaves the diagnostics unchecked.
    const char* logged;  // a diagnostics line at threshold 1
  } cases[] = {
      {"status (8)", "06 E1 08 C8 32 78", {}, {"Status.AddSample 5 0=200 2=50 4=120"}, ""},
      {"status, measurement IDs (15)",
       "09 E1 0F 03 20 2F F0 41 00",
       {},
       {"Status.AddSample 5 0=800 2=4080 4=256"},
       ""},
      {"status without readings is dropped", "06 E1 08 00 32 78", {}, {}, ""},
      {"stored",
       "04 E1 04 01",
       {"2 Node 0 (5): Sensor configuration stored permanently."},
       {"SensorConfig.StoreConfigUpdate " + p + " 5 1", "IOConfig.StoreConfigUpdate " + p + " 5 1"},
       ""},
      {"not stored",
       "04 E1 04 00",
       {"0 Node 0 (5): Unable to store sensor configuration permanently."},
       {"SensorConfig.StoreConfigUpdate " + p + " 5 0", "IOConfig.StoreConfigUpdate " + p + " 5 0"},
       ""},
      {"restored",
       "04 E1 05 01",
       {"2 Node 0 (5): Sensor configuration restored."},
       {"SensorConfig.OnButtonGetAll 0 5"},
       ""},
      {"not restored",
       "04 E1 05 00",
       {"0 Node 0 (5): Unable to restore sensor configuration."},
       {"SensorConfig.OnButtonGetAll 0 5"},
       ""},
      {"powering down", "04 E1 09 01", {"3 Node 0 (5) powering down..."}, {}, ""},
      {"power down failed", "04 E1 09 00", {"3 Node 0 (5) powering down failed."}, {}, ""},
      {"service type 10", "04 E1 0A 01", {}, {"Scheduler.OnCommandUpdate 1/10"}, ""},
      {"service type 14", "04 E1 0E 01", {}, {"Scheduler.OnCommandUpdate 1/14"}, ""},
      {"another service reply", "04 E1 01 01", {}, {}, "Unhandled CommandService="},
      {"a store request is no store reply", "03 C1 04", {}, {}, ""},
      {"flash",
       "0A E2 05 03 07 00 41 42 43 44",
       {},
       {"Download.OnCommandUpdate " + p + " 5 2/5"},
       ""},
      {"logging", "04 E3 01 01", {}, {"Logging.FlashLoggingUpdate " + p + " 5 110"}, ""},
      {"I/O", "05 E5 02 04 01", {"3 Output Trigger Event of Node 0 (5) Port 3."}, {}, ""},
      {"I/O unsupported", "03 E5 FF", {"0 Command not supported by Node 0 (5)."}, {}, ""},
      {"I/O common", "05 C5 80 00 00", {}, {}, ""},
      {"scheduler", "04 E6 00 00", {}, {"Scheduler.OnCommandUpdate 6/0"}, ""},
      {"remote I/O", "05 E4 04 FF 38", {}, {}, "Unhandled Command="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Diagnostics pile up over the rows, so the count is taken before the reply and must grow by
    // exactly one.
    const size_t before = *c.logged ? LogLinesWith(c.logged) : 0;
    // Nothing has told the window who node 5 is, so it appears as "Node 0 (5)". The end-to-end
    // tests, where the node has reported its number, read "Node 12" in the same texts.
    window->ReceivedCommand(port.ToStdWstring(), 5, SharedReply(c.reply));
    EXPECT_EQ(TakenStatus(), c.status);
    EXPECT_EQ(Taken(), c.journal);
    if (*c.logged) {
      EXPECT_EQ(LogLinesWith(c.logged), before + 1);
    }
  }
  // A replayed log answers nothing; an empty container is nothing.
  for (const char* reply : {"04 E1 04 01", "04 E1 09 01", "04 E6 00 00", "04 E3 01 00"})
    window->ReceivedCommand(L"log:/home/u/logs/walk.vmlog", 5, SharedReply(reply));
  // A container without commands and a null pointer must both be accepted; neither may leave a
  // line.
  window->ReceivedCommand(port.ToStdWstring(), 5, std::make_shared<VelmoraCommands>());
  window->ReceivedCommand(port.ToStdWstring(), 5, nullptr);
  EXPECT_EQ(TakenStatus(), Lines{});
  EXPECT_EQ(Taken(), Lines{});
}

TEST_F(NodeTraffic, TriggerEventsOfOneIOPortShareOneThrottleAcrossNodes) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  OpenAndSelect(window, port);
  // I/O port 0 (shown as 1), every 50 ms, from nodes 5 and 6 in turn.
  for (int i = 0; i <= 10; ++i) {
    // The events come at 0, 50, ... 500 ms. The first is shown, the four up to 200 ms are skipped,
    // and the one at 250 ms is shown with their number; the same repeats up to 500 ms. The
    // throttle thus lasts more than 200 and at most 250 ms. At 250 ms i is 5, so that line names
    // node 6 while its count includes events of node 5: the throttle belongs to the I/O port.
    window->ReceivedCommand(port.ToStdWstring(), i % 2 ? 6 : 5,
                            SharedReply("0D E5 00 03 01 00 00 01 00 3F 00 00 00"));
    now += std::chrono::milliseconds(50);
  }
  EXPECT_EQ(
      TakenStatus(),
      (Lines{"3 Input Trigger Event of Node 0 (5) Port 1.",
             "3 Input Trigger Event of Node 0 (6) Port 1. (Skipped 4 Input Trigger Events.)",
             "3 Input Trigger Event of Node 0 (5) Port 1. (Skipped 4 Input Trigger Events.)"}));
}

TEST_F(NodeTraffic, ARefusedLoggingReplyAsksForTheStateOnce) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  OpenAndSelect(window, port);
  debug::SetLevel(1);
  debug::SetDest(true, false, false);
  LegendListCtrl* legend = window->GetLegend();
  ASSERT_NE(legend, nullptr);
  // The node needs a row in the legend before flashCell can look it up.
  legend->UpdateNodeItem(5, false);
  // Looks the row up afresh on each call and reads the stored value, not the drawn cell: 1 while
  // the node is known to log to flash, 0 when it has stopped.
  const auto flashCell = [&] {
    return legend->GetRowRecord(legend->FindNodeItem(5))->values[legend_rules::kColumnFlash];
  };
  // The library has no such link: the state request's refusal shows that it
  // was sent, once.
  window->ReceivedCommand(port.ToStdWstring(), 5, SharedReply("04 E3 01 00"));
  // The three figures can be read off the cases: the first is the reply's success, the second is 1
  // for a start and 0 for a stop, and the third is 1 only for a state reply. A refused start is
  // therefore 010, a refused stop 000 and a state reply that reports logging 111.
  EXPECT_EQ(Taken(), Lines{"Logging.FlashLoggingUpdate " + Text(port) + " 5 010"});
  EXPECT_EQ(TakenStatus(),
            Lines{"0 Flash Logging state request: Unable to send command to /dev/ttyUSB7."});
  window->ReceivedCommand(port.ToStdWstring(), 5, SharedReply("04 E3 02 00"));
  EXPECT_EQ(Taken(), Lines{"Logging.FlashLoggingUpdate " + Text(port) + " 5 000"});
  // A second refused reply asks again: there is one state request for each refusal, not one for
  // the whole session.
  EXPECT_EQ(TakenStatus().size(), 1u);
  // A state reply always succeeds: no further request.
  window->ReceivedCommand(port.ToStdWstring(), 5, SharedReply("0B E3 04 01 00 00 00 00 00 00 00"));
  // The state reply must not trigger a state request of its own, or a node's answers would keep
  // the window asking.
  EXPECT_EQ(Taken(), Lines{"Logging.FlashLoggingUpdate " + Text(port) + " 5 111"});
  EXPECT_EQ(TakenStatus(), Lines{});
  EXPECT_EQ(flashCell(), 1);
  // Successful replies of the selected port mark the node in the legend;
  // refused ones and those of other ports do not.
  window->ReceivedCommand(port.ToStdWstring(), 5, SharedReply("04 E3 02 01"));
  Taken();
  EXPECT_EQ(flashCell(), 0);
  // The cell is 0 after the successful stop. A refused start on the selected port and a successful
  // one on another port follow; if either were taken for this node, the cell would change to 1.
  window->ReceivedCommand(port.ToStdWstring(), 5, SharedReply("04 E3 01 00"));
  window->ReceivedCommand(L"/dev/ttyUSB8", 5, SharedReply("04 E3 01 01"));
  Taken();
  // The refused start has asked for the state again, and that refusal is dropped here.
  TakenStatus();
  EXPECT_EQ(flashCell(), 0);
  // Any other logging reply is only logged.
  window->ReceivedCommand(port.ToStdWstring(), 5, SharedReply("08 E3 03 07 00 00 10 00"));
  EXPECT_EQ(Taken(), Lines{});
  EXPECT_EQ(LogLinesWith("Unhandled LoggingCommand="), 1u);
}

TEST_F(NodeTraffic, ConfigurationsAndServiceResponsesReachTheirDialogsInOrder) {
  VelmoraStudio* window = StartIn(2);
  // Expert mode, as the service dialog is expected among the receivers.
  ASSERT_NE(window, nullptr);
  const std::string p = Text(port);
  window->ReceivedConfig(port.ToStdWstring(), 5, std::make_shared<VelmoraConfig>());
  EXPECT_EQ(Taken(), (Lines{"SensorConfig.ConfigUpdate " + p + " 5 1",
                            "Logging.UpdateFlashNode " + p + " 5"}));
  // A null configuration is passed over without a call to a dialog.
  window->ReceivedConfig(port.ToStdWstring(), 5, nullptr);
  EXPECT_EQ(Taken(), Lines{});

  window->ReceivedServiceResponse(port.ToStdWstring(), 5,
                                  std::make_shared<ServiceResponse>(ServiceGroup::General, 9));
  EXPECT_EQ(Taken(), (Lines{"Service.ReceivedServiceResponse " + p + " 5 0/9",
                            "Firmware.ReceivedServiceResponse " + p + " 5 0/9",
                            "SensorConfig.OnCommandUpdate " + p + " 5 0/9"}));
  // A replayed node's version refreshes its record first, which relists it
  // once the three deliveries have run.
  const wxString replayPort = "log:/home/u/logs/walk.vmlog";
  replay->port = replayPort;
  ServiceResponseGetSerialNr serial;
  // The low 19 bits hold the number shown in the node's name and the bits above them the hardware
  // type: 11 shifted up with 21 in the low bits gives "Node 21". A number has to stay below 2^19 =
  // 524288 or it runs into the type.
  serial.serialNr = (uint64_t{11} << 19) | 21;
  replay->records[5] = DeviceInfo(0, DeviceConnection::LogFile,
                                  ServiceResponseGetVersion(static_cast<ServiceHardwareTypeID>(11),
                                                            ServiceRevisionTypeID::Rev0),
                                  serial);
  // The version reply carries no serial number. The name checked at the end can therefore come
  // only from the replay dialog's record, which the window looks up again on this reply.
  window->ReceivedServiceResponse(
      replayPort.ToStdWstring(), 5,
      std::make_shared<ServiceResponseGetVersion>(static_cast<ServiceHardwareTypeID>(11),
                                                  ServiceRevisionTypeID::Rev0));
  const Lines got = Taken();
  const std::string r = Text(replayPort);
  // Relisting the node adds calls beyond the first four, whose order is what matters here. The
  // size is asserted because taking four from a shorter list would run past its end.
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(Lines(got.begin(), got.begin() + 4),
            (Lines{"Service.ReceivedServiceResponse " + r + " 5 1/3",
                   "Firmware.ReceivedServiceResponse " + r + " 5 1/3",
                   "SensorConfig.OnCommandUpdate " + r + " 5 1/3",
                   "SensorConfig.NodeUpdate " + r + " 5 0"}));
  EXPECT_EQ(window->GetNodeName(5, replayPort, false), "Node 21");
}

// --- port status ---

// The dialogs' rows of a port change, in order; the expert-only rows 7, 10
// and 11 only in expert mode.
Lines StatusJournal(const std::string& port, bool open, const std::string& message, bool expert) {
  // Builds the journal a port change must leave, in the order of delivery. The open flag is the
  // first figure after the port; the ones behind it are further flags that stay the same for an
  // opening and a closing.
  const std::string o = open ? "1" : "0";
  Lines lines = {"Connection.StatusUpdate " + port + " " + o + " " + message,
                 "Logging.SerialUpdate " + port + " " + o + "1",
                 "SensorConfig.SerialUpdate " + port + " " + o + "11",
                 "IOConfig.SerialUpdate " + port + " " + o,
                 "Download.OnSerialUpdate " + port + " " + o + "1"};
  // Rows for the expert dialogs sit between the others, so default mode must drop them without
  // moving the rest: there the download row is followed directly by the one for filling losses.
  if (expert) lines.push_back("Upload.SerialUpdate " + port);
  lines.push_back("FillLoss.OnSerialUpdate " + port + " " + o + "1");
  lines.push_back("NodeConfirm.SerialUpdate " + o);
  if (expert) {
    lines.push_back("Service.SerialUpdate");
    lines.push_back("Scheduler.SerialUpdate");
  }
  lines.push_back("Firmware.SerialUpdate " + port + " " + o + "1");
  lines.push_back("Replay.OnSerialUpdate " + port + " " + o);
  lines.push_back("Tracker.OnSerialUpdate");
  return lines;
}

TEST_F(NodeTraffic, APortChangeReachesItsDialogsInOrder) {
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    VelmoraStudio* window = StartIn(mode);
    ASSERT_NE(window, nullptr);
    window->StatusUpdate(port.ToStdWstring(), true, L"opened");
    EXPECT_EQ(Taken(), StatusJournal(Text(port), true, "opened", mode == 2));
    // An empty message passes unchanged; a replay takes the same road.
    window->StatusUpdate(L"log:/tmp/a.vmlog", false, L"");
    // With an empty message the connection line ends in a space, because StatusJournal joins the
    // parts with spaces whatever they hold.
    EXPECT_EQ(Taken(), StatusJournal("log:/tmp/a.vmlog", false, "", mode == 2));
    // The window is closed within the loop so that the next mode starts with a program of its own.
    CloseWindow();
  }
}

TEST_F(NodeTraffic, AnOpenDescribesNodesAfreshAndACloseDropsThatPortsCountdowns) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  const wxString replayPort = "log:/home/u/logs/walk.vmlog";
  replay->port = replayPort;
  // Makes a replayed node's record that differs only in its number, so a changed name shows which
  // record was read.
  const auto record = [](uint32_t number) {
    ServiceResponseGetSerialNr serial;
    serial.serialNr = (uint64_t{11} << 19) | number;
    return DeviceInfo(0, DeviceConnection::LogFile,
                      ServiceResponseGetVersion(static_cast<ServiceHardwareTypeID>(11),
                                                ServiceRevisionTypeID::Rev0),
                      serial);
  };
  replay->records[5] = record(21);
  EXPECT_EQ(window->GetNodeName(5, replayPort, false), "Node 21");
  replay->records[5] = record(22);
  // The record already says 22, but the window keeps the description it made on the first lookup.
  // Only the opening below makes it read the record again; without that, a second log would show
  // the names of the first.
  EXPECT_EQ(window->GetNodeName(5, replayPort, false), "Node 21");
  window->StatusUpdate(replayPort.ToStdWstring(), true, L"opened");
  Taken();
  EXPECT_EQ(window->GetNodeName(5, replayPort, false), "Node 22");

  const wxString other = "/dev/ttyUSB8";
  for (const bool autoStore : {false, true}) {
    SCOPED_TRACE(autoStore);
    window->GetSettings().autoStoreSettings = autoStore;
    // The last argument marks changed settings. Node 1 has none and node 2 has, which is enough
    // for one warning for the port, and the other port's countdown must outlive the closing.
    window->StartStoreConfigTimer(port, 1, 5, 0);
    window->StartStoreConfigTimer(port, 2, 5, 1);
    window->StartStoreConfigTimer(other, 1, 5, 1);
    window->StatusUpdate(port.ToStdWstring(), false, L"stopped");
    Taken();
    ASSERT_EQ(window->GetStoreConfigCountdowns().Entries().size(), 1u);
    EXPECT_EQ(window->GetStoreConfigCountdowns().Entries()[0].port, other);
    // The setting decides only whether the warning is shown. The port's countdowns are dropped
    // either way, since their requests could no longer go out.
    EXPECT_EQ(TakenStatus(),
              autoStore ? Lines{"1 Not all configurations are permanently stored!"} : Lines{});
    // Without changed settings nothing is said.
    window->StatusUpdate(other.ToStdWstring(), false, L"stopped");
    // The other port was closed just before with its changed countdown, and that is where the
    // single warning below comes from. This countdown has no changes, so closing its port adds
    // none.
    window->StartStoreConfigTimer(port, 3, 5, 0);
    window->StatusUpdate(port.ToStdWstring(), false, L"stopped");
    Taken();
    EXPECT_TRUE(window->GetStoreConfigCountdowns().Entries().empty());
    EXPECT_EQ(TakenStatus(),
              autoStore ? Lines{"1 Not all configurations are permanently stored!"} : Lines{});
  }
}

// --- progress ---

TEST_F(NodeTraffic, ProgressReachesTheDialogOfItsKind) {
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    VelmoraStudio* window = StartIn(mode);
    ASSERT_NE(window, nullptr);
    debug::SetLevel(1);
    debug::SetDest(true, false, false);
    // Types 1, 2 and 3 share one dialog, and 4 and 6 another; these calls pass the type on so that
    // the dialog can tell them apart.
    const struct {
      int type;
      Lines journal;
    } cases[] = {
        {0, {"Download.OnProgressUpdate p 5 40 download"}},
        {1, {"FillLoss.OnProgressUpdate p 5 1 40 fill"}},
        {2, {"FillLoss.OnProgressUpdate p 5 2 40 fill"}},
        {3, {"FillLoss.OnProgressUpdate p 5 3 40 fill"}},
        {4, {"Convert.OnProgressUpdate p 4 40 convert"}},
        {5, {"Replay.OnProgressUpdate p 40"}},
        {6, {"Convert.OnProgressUpdate p 6 40 convert"}},
        {7, mode == 2 ? Lines{"Upload.OnProgressUpdate p 5 40 upload"} : Lines{}},
        {8, {}},
        {-1, {}},
    };
    // Type 5 has no entry, as the replay dialog's call carries no text; it and the unknown types
    // are sent with a filler.
    const std::map<int, std::wstring> texts = {{0, L"download"}, {1, L"fill"},    {2, L"fill"},
                                               {3, L"fill"},     {4, L"convert"}, {6, L"convert"},
                                               {7, L"upload"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.type);
      const auto text = texts.count(c.type) ? texts.at(c.type) : std::wstring(L"x");
      const size_t before = LogLinesWith("Unhandled ProgressUpdate type=" + std::to_string(c.type));
      window->ProgressUpdate(L"p", 5, static_cast<ProgressUpdateType>(c.type), 40, text);
      EXPECT_EQ(Taken(), c.journal);
      // Upload progress in default mode reaches no dialog, yet it is a known type and must not be
      // logged as unhandled. Only -1 and 8 are.
      const bool unhandled = c.type < 0 || c.type > 7;
      EXPECT_EQ(LogLinesWith("Unhandled ProgressUpdate type=" + std::to_string(c.type)),
                before + (unhandled ? 1 : 0));
    }
    CloseWindow();
  }
}

// --- end to end: a simulated gateway behind an external byte pipe ---

class NodeTrafficEndToEnd : public NodeTraffic {
protected:
  // The status lines but the answers to the markers' status requests.
  Lines StatusBesideMarkers() {
    // ClockSetsAfterMarker sends status requests whose answers may show up in the list at any
    // later moment. Leaving them out keeps the exact comparisons independent of that timing.
    Lines lines = TakenStatus();
    std::erase_if(lines, [](const std::string& line) {
      return line.find("Node 12, status: ") != std::string::npos;
    });
    return lines;
  }
  void TearDown() override {
    // The recorder leaves the library's listeners before the window is torn down, so it hears
    // nothing of the teardown.
    ConnectionRemoveListener(recorder, L"");
    NodeTraffic::TearDown();
  }
  // Runs the window's queued calls until none is left.
  static void Settle() {
    // A queued call may post another, so one pass is not enough. The rounds are limited to ten, so
    // that calls which keep posting cannot hang the test.
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }
  // Opens the gateway's port with node 5 (number 12) and waits until its
  // identity has reached the window; the port is marked open as the
  // connection dialog would mark it.
  // `config`: what the node answers configuration requests with (empty: its
  // default set).
  VelmoraStudio* Connect(const VelmoraConfig& config = VelmoraConfig()) {
    // The node's clock is the computer's: the window's stays near it.
    now = Clock::now();
    // `now` is set before the start because the window reads its clock through it from then on.
    VelmoraStudio* window = StartIn(0);
    if (!window) return nullptr;
    test::SimulatedNodeSpec spec(5);
    // The number 12 in the low 19 bits makes this "Node 12" in every text, which also shows that
    // the name comes from the node's identity and not from its address 5.
    spec.serialNr = (uint64_t{6} << 19) | 12;
    spec.config = config;
    gateway->AddNode(spec);
    // The recorder has to listen before the connection is made, or it could miss the identity
    // replies that are waited for below.
    ConnectionAddListener(recorder, L"");
    if (!ConnectionUpdate(test::PipeSettings(port.ToStdWstring(), gateway))) return nullptr;
    // The reader exists only once the connection does. The gateway is attached to it to feed its
    // bytes into the library; until then nothing it sends can arrive.
    const auto reader =
        ConnectionHandler::GetSettings(port.ToStdWstring()).Link<ExternalConnSettings>().reader;
    if (!reader) return nullptr;
    gateway->Attach(reader);
    const bool identified = recorder->WaitFor([](const test::RecordingListener::Events& events) {
      size_t identity = 0;
      for (const auto& e : events) {
        // Adds one for each reply of type 2 or 3 from node 5; two are needed before the node
        // counts as identified.
        identity += e.kind == test::RecordingListener::Kind::Service && e.node == 5 && e.response &&
                    (e.response->GetType() == 2 || e.response->GetType() == 3);
      }
      return identity >= 2;
    });
    if (!identified) return nullptr;
    // The library's check of a new node ends with its clock and status.
    if (!ReplyArrived(VelmoraCommandGroups::Service, ServiceGetRTC) ||
        !ReplyArrived(VelmoraCommandGroups::Service, ServiceStatus))
      return nullptr;
    window->GetSettings().portStates[port] = 2;
    // The order matters: forget what was recorded, let the listening thread finish, run what it
    // posted to the window, and only then empty the two lists. Emptied earlier, they could still
    // receive lines from the connecting.
    recorder->Clear();
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
    Taken();
    TakenStatus();
    return window;
  }
  // Waits until the library has handed the window a reply of the group and
  // type, then lets the window run what it posted.
  bool ReplyArrived(VelmoraCommandGroups group, uint32_t type) {
    // Looks at everything recorded since the last Clear, whichever node it came from. A reply that
    // arrived earlier also satisfies the wait, so a test that waits twice for the same kind has to
    // clear in between.
    const bool seen = recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        if (e.kind != test::RecordingListener::Kind::Decoded || !e.commands) return false;
        return std::any_of(e.commands->begin(), e.commands->end(), [&](const auto& c) {
          return c.GetGroup() == group && c.GetType() == type && c.GetIsResponse();
        });
      });
    });
    // The recorder having heard the reply does not mean that the window has acted on it. The
    // listening thread is drained first, then the calls it posted are run; in the other order the
    // window could still be behind when the test looks.
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
    return seen;
  }
  // The clock commands node 5 got, as their timestamps, once the gateway has
  // seen a status request sent after them.
  std::vector<uint32_t> ClockSetsAfterMarker(VelmoraStudio* window) {
    // Checking that no clock was set needs a moment after which none can still be on its way. The
    // status request is that marker: it is sent last, so once the gateway has seen it, the clock
    // commands sent before it have arrived too.
    const auto isStatus = [](const VelmoraCommands& c) {
      return c.GetGroup() == VelmoraCommandGroups::Service && c.GetType() == ServiceStatus;
    };
    const auto statusRequests = [&](const test::SimulatedGateway::State& state) {
      const auto it = state.commands.find(5);
      return it == state.commands.end() ? size_t{0}
                                        : static_cast<size_t>(std::count_if(
                                              it->second.begin(), it->second.end(), isStatus));
    };
    // Counted before the request is sent; counted afterwards, the wait could expect one more
    // request than will ever come.
    const size_t marker = statusRequests(gateway->Snapshot()) + 1;
    window->SendStatusRequest(5, port);
    EXPECT_TRUE(gateway->WaitFor([&](const test::SimulatedGateway::State& state) {
      return statusRequests(state) >= marker;
    }));
    std::vector<uint32_t> stamps;
    // A fresh snapshot, taken after the marker has arrived. The result holds every clock command
    // since the gateway was made, so callers compare its size with an earlier one and read the
    // newest from the back.
    const auto state = gateway->Snapshot();
    for (const auto& c : state.commands.at(5)) {
      if (const auto* set = dynamic_cast<const ServiceSetRTCRequest*>(c.GetCommand().get()))
        stamps.push_back(set->timestamp);
    }
    return stamps;
  }

  // Members are destroyed in reverse order, so this guard, declared first, outlives the gateway,
  // the recorder and the registry guard. Keep that order when adding members.
  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::RecordingListener> recorder = std::make_shared<test::RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(NodeTrafficEndToEnd, AnsweredStoreAndStatusRequestsReachTheUserAndTheSampleHandling) {
  VelmoraStudio* window = Connect();
  ASSERT_NE(window, nullptr);
  window->SendConfigStore(5, port);
  ASSERT_TRUE(ReplyArrived(VelmoraCommandGroups::Service, ServiceStoreConfig));
  EXPECT_EQ(TakenStatus(), Lines{"2 Node 12: Sensor configuration stored permanently."});
  Screenshot("node-traffic-stored");
  const Lines stored = Taken();
  // Searched for and not compared as a whole, since the stored reply also tells other dialogs.
  EXPECT_NE(
      std::find(stored.begin(), stored.end(), "SensorConfig.StoreConfigUpdate /dev/ttyUSB7 5 1"),
      stored.end());

  // Status samples reach the status dialog for the selected port.
  OpenAndSelect(window, port);
  // The connection only marked the port as open. The samples go to the status dialog for the
  // selected port, which is why it was selected first.
  window->SendStatusRequest(5, port);
  ASSERT_TRUE(ReplyArrived(VelmoraCommandGroups::Service, ServiceStatus));
  // The gateway's readings: battery 200, temperature 100, no external input.
  const Lines status = Taken();
  // Exactly one sample for one request. The texts below follow from the raw readings: 200 steps of
  // 0.02 V are 4.00 V, and 100 half degrees are 50.0 °C.
  EXPECT_EQ(std::count_if(
                status.begin(), status.end(),
                [](const std::string& line) { return line.starts_with("Status.AddSample 5 "); }),
            1);
  // The answer shows in the status list, with the library's battery
  // estimate.
  EXPECT_EQ(TakenStatus(),
            (Lines{"3 Node 12, status: battery 4.00 V (82%), temperature 50.0 \u00B0C, "
                   "external input 0.0 V"}));
}

TEST_F(NodeTrafficEndToEnd, ClockRepliesShowShortlyAfterTheReadButtonAndClocksAreSet) {
  VelmoraStudio* window = Connect();
  ASSERT_NE(window, nullptr);
  OpenAndSelect(window, port);
  const auto seconds = [&] { return static_cast<uint32_t>(Clock::to_time_t(now)); };
  // The library may have set the clock while connecting, so the later checks count from here and
  // not from zero.
  const size_t before = ClockSetsAfterMarker(window).size();

  // The node answers the read button's request; the window handles the
  // answer 3 s after the request: shown, and the node's clock is in step.
  window->OnRTCget();
  EXPECT_EQ(window->GetLastRtcRequest(), Clock::to_time_t(now));
  // Time moves on before the queued calls are run, so the window finds the answer three seconds
  // old when it handles it.
  now += std::chrono::seconds(3);
  ASSERT_TRUE(ReplyArrived(VelmoraCommandGroups::Service, ServiceGetRTC));
  uint32_t nodeClock = 0;
  // The node stamps its reply with real time, which the test cannot predict, so the value is read
  // from the recorded reply. If there are several, the last one counts.
  for (const auto& e : recorder->Of(test::RecordingListener::Kind::Decoded)) {
    // Some decoded events carry no commands; the empty vector stands in for them so that a null
    // pointer is not followed.
    for (const auto& c : e.commands ? *e.commands : std::vector<VelmoraCommands>{}) {
      if (const auto* reply = dynamic_cast<const ServiceGetRTCResponse*>(c.GetCommand().get()))
        nodeClock = reply->timestamp;
    }
  }
  ASSERT_NE(nodeClock, 0u);
  EXPECT_EQ(StatusBesideMarkers(),
            Lines{"3 Node 12, received RTC timestamp: " + std::to_string(nodeClock) + " (" +
                  Text(utils::timeToString(nodeClock, L"%F %T", true)) + ")"});
  // An answer in step with the window's clock is only shown and sets nothing.
  EXPECT_EQ(ClockSetsAfterMarker(window).size(), before);
  // 5 s after the request a node 100 s behind answers: not shown, and its
  // clock is set.
  now += std::chrono::seconds(2);
  // A reply at 3 s was shown and this one at 5 s is not, so the limit lies between them.
  // Correcting the clock does not depend on that limit.
  const uint32_t behind = seconds() - 100;
  window->ReceivedCommand(port.ToStdWstring(), 5, SharedReply("07 E1 02 " + ClockHex(behind)));
  EXPECT_EQ(StatusBesideMarkers(), Lines{});
  auto stamps = ClockSetsAfterMarker(window);
  ASSERT_EQ(stamps.size(), before + 1);
  // The stamp sent is the window's own time, which the test has moved on, and not the computer's.
  EXPECT_EQ(stamps.back(), seconds());

  // The threshold (5 s by default): 5 s behind is left alone, 6 s is set,
  // and every sample clock beyond it sets the clock again.
  window->SyncRTC(port.ToStdWstring(), 5, seconds() - 5);
  // A clock that runs ahead is measured the same way: 5 s ahead is within the threshold too.
  window->SyncRTC(port.ToStdWstring(), 5, seconds() + 5);
  EXPECT_EQ(ClockSetsAfterMarker(window).size(), before + 1);
  window->SyncRTC(port.ToStdWstring(), 5, seconds() - 6);
  window->SyncRTC(port.ToStdWstring(), 5, seconds() - 6);
  // One setting from the late reply and two from the pair of calls 6 s behind make three; the
  // second call is not held back because the first has just set the clock.
  EXPECT_EQ(ClockSetsAfterMarker(window).size(), before + 3);
  // Off: never.
  window->GetSettings().syncRTCthreshold = 0;
  window->SyncRTC(port.ToStdWstring(), 5, seconds() - 600);
  EXPECT_EQ(ClockSetsAfterMarker(window).size(), before + 3);
  EXPECT_EQ(StatusBesideMarkers(), Lines{});
  // A refused read request keeps the time of the last one that went out.
  const int64_t sent = window->GetLastRtcRequest();
  // With the port no longer counted as open the request is refused. Were its time kept all the
  // same, a later reply would be taken for an answer to it and shown.
  window->GetSettings().portStates[port] = 1;
  now += std::chrono::seconds(30);
  window->OnRTCget();
  EXPECT_EQ(window->GetLastRtcRequest(), sent);
}

TEST_F(NodeTrafficEndToEnd, AFailedOpenArrivesAsAClosingWithTheLibrarysMessage) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  test::TempDir dir;
  // The path lies in a directory made for this test, so no device can be there to open.
  const std::wstring missing = (dir.Path() / "no-such-port").wstring();
  ConnectionAddListener(recorder, L"");
  ConnectionSettings settings(missing, ConnectionType::Serial);
  // The comparison at the end is exact, so a further attempt to open the port would add lines and
  // fail it.
  settings.keepAliveInterval = 0;
  settings.reconnectInterval = 0;
  ConnectionUpdate(settings);
  // The outcome is taken from the status event, since the route from that event to the dialogs is
  // what is tested, and not the call's result.
  ASSERT_TRUE(recorder->WaitForCount(test::RecordingListener::Kind::Status, 1));
  // The wording belongs to the library, so the test only requires that there is one and then
  // expects the same text at the connection dialog.
  const auto status = recorder->Of(test::RecordingListener::Kind::Status).at(0);
  EXPECT_FALSE(status.open);
  EXPECT_FALSE(status.text.empty());
  test::DrainIoThread(AsyncThread::Listen);
  Settle();
  const Lines got = Taken();
  const std::string p = wxString(missing).utf8_string();
  // The relist of the port's nodes, then the closing with the message.
  Lines expected;
  for (const char* name :
       {"SensorConfig.NodeUpdate ", "IOConfig.NodeUpdate ", "Download.OnNodeUpdate ",
        "Logging.NodeUpdate ", "NodeConfirm.NodeUpdate ", "Firmware.NodeUpdate ",
        "Tracker.OnNodeUpdate "})
    expected.push_back(name + p + " -1 1");
  // Reuses the list of a port change in default mode: a failed opening must look to the dialogs
  // like any closing.
  for (const auto& line : StatusJournal(p, false, Text(wxString(status.text)), false))
    expected.push_back(line);
  EXPECT_EQ(got, expected);
  // The failed port is taken out of the library again, while the directory its path points into
  // still exists.
  ConnectionRemove(missing);
}

// The window works a node's expected sample interval out of the set the node
// reports, and a registered custom channel with a smaller modulo lowers it.
TEST_F(NodeTrafficEndToEnd, TheSampleIntervalFollowsTheNodesConfiguration) {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 100;
  global->transmitEnable = false;
  global->transmitTypes = 0x07;  // every medium
  set.AddConfig(global);
  auto rtc = std::make_shared<RTCConfig>();
  rtc->mod = 10;
  set.AddConfig(rtc);
  // The node starts with this set, so its first answer already says that it samples at 100 Hz
  // without transmitting.
  VelmoraStudio* window = Connect(set);
  ASSERT_NE(window, nullptr);
  const std::wstring wport = port.ToStdWstring();
  // Asks the node for its global sampling record and waits until the
  // window has what the library received.
  const auto fetch = [&](bool transmitting) {
    // An empty configuration marked as a request names the two records wanted; the interval needs
    // the frequency from one and the modulo from the other.
    VelmoraConfig request;
    request.SetIsRequest(true);
    request.AddConfig(ConfigType::GlobalSamplingConfig, -1,
                      AxisConfigDescriptorType::Configuration);
    request.AddConfig(ConfigType::RTCConfig, -1, AxisConfigDescriptorType::Configuration);
    // Cleared before sending, so that an earlier answer cannot end the wait.
    recorder->Clear();
    if (!SendConfiguration(wport, request, 5)) return false;
    // The node's answer to this request, as the window's bridge hears it.
    const bool arrived = recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        if (e.kind != test::RecordingListener::Kind::Decoded || e.node != 5 || !e.configs)
          return false;
        // The answer must also carry the expected transmit flag; one that still describes the node
        // before the change does not count.
        return std::any_of(e.configs->begin(), e.configs->end(), [&](const VelmoraConfig& c) {
          return c.HasConfig(ConfigType::GlobalSamplingConfig) &&
                 c.GetGlobalSamplingConfig().transmitEnable == transmitting;
        });
      });
    });
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
    return arrived;
  };
  // Sampling but not transmitting: no interval, never reported silent.
  window->SetSampleInterval(port, 5, 7);
  // The interval was set to 7 beforehand, so the 0 found afterwards must come from the node's
  // answer and not from a value never filled in.
  ASSERT_TRUE(fetch(false));
  EXPECT_EQ(window->GetSampleInterval(port, 5), 0.0);

  // Transmitting at 100 Hz with the lowest modulo 10: 0.1 s.
  VelmoraConfig change;
  // Changes a copy, so the frequency and media stay as they were and the record held by the set
  // above is not altered.
  auto on = std::make_shared<GlobalSamplingConfig>(*global);
  on->transmitEnable = true;
  change.AddConfig(on);
  ASSERT_TRUE(SendConfiguration(wport, change, 5));
  ASSERT_TRUE(fetch(true));
  // The modulo over the frequency: 10 / 100 Hz = 0.1 s.
  EXPECT_DOUBLE_EQ(window->GetSampleInterval(port, 5), 0.1);

  // A custom channel of the node's serial number with modulo 2.
  const uint64_t serial = window->GetDeviceInfo(port, 5).serialNr;
  Channel custom;
  custom.modulo = 2;
  CustomChannelAdd(serial, 0, custom);
  window->UpdateSampleInterval(port, 5);
  // The smallest modulo decides: 2 / 100 Hz = 0.02 s. Registering the channel is followed by an
  // explicit update, which works the interval out again.
  EXPECT_DOUBLE_EQ(window->GetSampleInterval(port, 5), 0.02);
  // Custom channels are registered with the library by serial number and not in the window, so the
  // channel is removed here; the interval then returns to 0.1 s.
  CustomChannelRemove(serial, 0);
  window->UpdateSampleInterval(port, 5);
  EXPECT_DOUBLE_EQ(window->GetSampleInterval(port, 5), 0.1);
  Taken();
  TakenStatus();
}

// The countdown step's requests reach the node: a store countdown started
// with 0 s stores at the next step, an expired flash timer stops logging on
// the node, a broadcast one on every node (0xffff).
TEST_F(NodeTrafficEndToEnd, ExpiredCountdownsSendTheirRequestsToTheNode) {
  VelmoraStudio* window = Connect();
  ASSERT_NE(window, nullptr);
  window->TickByHand([this] { return static_cast<int64_t>(Clock::to_time_t(now)); });
  // One step of the window's timer: the time moves on by a second, the step runs, and then
  // whatever it posted. Without the last part the store request would still be queued when the
  // test waits for its reply.
  const auto nextSecond = [&] {
    now += std::chrono::seconds(1);
    window->RunTimerTick();
    // The store request is posted to run after the step.
    RunQueuedCalls();
  };
  nextSecond();
  window->StartStoreConfigTimer(port, 5, 0, 1);
  nextSecond();
  ASSERT_TRUE(ReplyArrived(VelmoraCommandGroups::Service, ServiceStoreConfig));
  EXPECT_EQ(TakenStatus(), Lines{"2 Node 12: Sensor configuration stored permanently."});
  EXPECT_TRUE(window->GetStoreConfigCountdowns().Entries().empty());

  // Counts the stop requests node 5 got. Both returns have to be size_t, as the lambda's return
  // type is deduced from them.
  const auto stops = [](const test::SimulatedGateway::State& state) {
    const auto it = state.commands.find(5);
    if (it == state.commands.end()) return size_t{0};
    return static_cast<size_t>(
        std::count_if(it->second.begin(), it->second.end(), [](const VelmoraCommands& c) {
          return c.GetGroup() == VelmoraCommandGroups::Logging && c.GetType() == LoggingStop &&
                 !c.GetIsResponse();
        }));
  };
  // Counted before the timers start, so each wait below is for one more than what the node already
  // had.
  const size_t before = stops(gateway->Snapshot());
  window->StartFlashLogTimer(port, 5, 1);
  nextSecond();
  EXPECT_TRUE(gateway->WaitFor(
      [&](const test::SimulatedGateway::State& state) { return stops(state) == before + 1; }));
  // The broadcast is sent to 0xffff, but the gateway lists it among node 5's commands, so the same
  // count shows its arrival.
  window->StartFlashLogTimer(port, 0xffff, 1);
  nextSecond();
  EXPECT_TRUE(gateway->WaitFor(
      [&](const test::SimulatedGateway::State& state) { return stops(state) == before + 2; }));
  const Lines status = TakenStatus();
  // Searched for, because the node's replies to the stops may add lines of their own at any point.
  EXPECT_NE(std::find(status.begin(), status.end(), "3 Flash log timer finished for Node 12"),
            status.end());
  EXPECT_NE(std::find(status.begin(), status.end(), "3 Flash log timer finished for broadcast."),
            status.end());
  // Finished timers, the broadcast one included, are removed, so the next step cannot send their
  // stops again.
  EXPECT_TRUE(window->GetFlashTimers().empty());
  Taken();
}

}  // namespace velmora::node_traffic_test
