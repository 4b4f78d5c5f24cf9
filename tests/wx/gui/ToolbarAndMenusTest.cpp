// The main window's toolbars, menus and logging controls as the user meets
// them: recording dialogs (windows where the window raises them) take the
// registry's place and write what they get into one journal.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "dll/Velmora.h"
#include "wx/Prompter.h"
#include "wx/UserManual.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/RecordingDialogs.h"
#include "wx/shell/PortLabels.h"

namespace velmora::toolbar_and_menus_test {

using gui_shell_fixture::GuiShell;
using namespace recording_dialogs;
using W = VelmoraStudio;
using Clock = std::chrono::system_clock;

// Builds the identity of a device as read from a log file. The serial number is derived from the
// same hardware type that goes into the version response, so the two agree; only `number` tells
// one device from another. The Show switch test uses it for the nodes 4 and 6 of a replayed log.
DeviceInfo Identified(uint32_t number) {
  const auto hardware = ServiceHardwareTypeID::TarsynMini;
  ServiceResponseGetSerialNr serial;
  serial.serialNr = DeviceInfo::ToSerialNr(hardware, number);
  return DeviceInfo(0, DeviceConnection::LogFile,
                    ServiceResponseGetVersion(hardware, ServiceRevisionTypeID::Rev0), serial);
}

// Fixture with three sinks: the journal for dialog calls, `statusLines` for status messages and
// `popped` for menus. A test acts, then drains the sinks with Taken() and TakenStatus(), so each
// expectation covers only what happened since the last drain. Forgetting to drain after
// preparatory steps makes the next expectation fail on their lines.
class ToolbarAndMenus : public GuiShell {
protected:
  // The order counts: the journal is not a member of the fixture, so it is emptied of what an
  // earlier test may have left, and the creators are in place before a test calls StartIn(),
  // because the window takes its dialogs from them.
  void SetUp() override {
    GuiShell::SetUp();
    Journal().clear();
    SetCreators(true);
    // Each message is stored as its level, a blank and the text, so a level 4 message starts with
    // "4 ". Tests compare whole lines or filter on that prefix.
    previousObserver = W::SetStatusObserver([this](int level, const wxString& text) {
      statusLines.push_back(std::to_string(level) + " " + Text(text));
    });
  }
  // The base goes first, while the recorders and the observer are still in place. The observer
  // captures `this`, so the former one has to be put back before the fixture dies, or a later
  // message would reach a dead object.
  void TearDown() override {
    GuiShell::TearDown();
    W::SetStatusObserver(previousObserver);
    SetCreators(false);
  }
  // Puts the recording dialogs in the registry's place; off: the creators
  // they replaced come back.
  template <class Dialog, class Creator>
  void Put(bool recording, Creator creator) {
    if (!recording) return;
    // SetDialogCreator hands back the creator it replaces. The closure pushed next keeps that one
    // by value, together with the dialog type, which is why one plain list can restore creators of
    // different types.
    auto previous = W::SetDialogCreator<Dialog>(W::DialogCreator<Dialog>(creator));
    restore.push_back([previous] { W::SetDialogCreator<Dialog>(previous); });
  }
  void SetCreators(bool on) {
    if (!on) {
      // Undone last to first: if one dialog type were put in place twice, the creator from before
      // the first Put would be the one that stays. A test that sets a creator itself needs no
      // cleanup when the type is listed below, since the restore overwrites it.
      for (auto it = restore.rbegin(); it != restore.rend(); ++it) (*it)();
      restore.clear();
      return;
    }
    Put<SensorConfigDialog>(on, Recorder<SensorConfigDialog, RecordingSensorConfig>());
    Put<IOConfigDialog>(on, WindowedRecorder<IOConfigDialog, RecordingIOConfig>());
    Put<DownloadDialog>(on, WindowedRecorder<DownloadDialog, RecordingDownload>());
    Put<UploadDialog>(on, WindowedRecorder<UploadDialog, RecordingUpload>());
    // The address lets the recorder hand over the dialog it creates, so a test can set its fields,
    // such as `fileLogging`, and steer what the window sees. `replay` and `connection` are filled
    // the same way.
    Put<LoggingDialog>(on, WindowedRecorder<LoggingDialog, RecordingLogging>(&logging));
    Put<NodeConfirm>(on, WindowedRecorder<NodeConfirm, RecordingNodeConfirm>());
    Put<ServiceDialog>(on, WindowedRecorder<ServiceDialog, RecordingService>());
    Put<SchedulerDialog>(on, WindowedRecorder<SchedulerDialog, RecordingScheduler>());
    Put<FirmwareDialog>(on, WindowedRecorder<FirmwareDialog, RecordingFirmware>());
    Put<FillLossDialog>(on, WindowedRecorder<FillLossDialog, RecordingFillLoss>());
    Put<ConvertDialog>(on, WindowedRecorder<ConvertDialog, RecordingConvert>());
    Put<ReplayDialog>(on, WindowedRecorder<ReplayDialog, RecordingReplay>(&replay));
    Put<StatusDialog>(on, WindowedRecorder<StatusDialog, RecordingStatus>());
    Put<AboutDialog>(on, WindowedRecorder<AboutDialog, RecordingAbout>());
    Put<MapDialog>(on, WindowedRecorder<MapDialog, RecordingMapDialog>());
    Put<PreferencesDialog>(on, WindowedRecorder<PreferencesDialog, RecordingPreferences>());
    Put<CalibrationDialog>(on, WindowedRecorder<CalibrationDialog, RecordingCalibration>());
    Put<SocketDialog>(on, WindowedRecorder<SocketDialog, RecordingSocket>());
    Put<ProjectManagerDialog>(on,
                              WindowedRecorder<ProjectManagerDialog, RecordingProjectManager>());
    Put<LayoutWizardDialog>(on, WindowedRecorder<LayoutWizardDialog, RecordingLayoutWizard>());
    Put<CSVSettings>(on, WindowedRecorder<CSVSettings, RecordingExportSettings<CSVSettings>>());
    Put<BVHSettings>(on, WindowedRecorder<BVHSettings, RecordingExportSettings<BVHSettings>>());
    Put<MATSettings>(on, WindowedRecorder<MATSettings, RecordingExportSettings<MATSettings>>());
    Put<V3DSettings>(on, WindowedRecorder<V3DSettings, RecordingExportSettings<V3DSettings>>());
    Put<VmlogSettings>(on, WindowedRecorder<VmlogSettings, RecordingVmlogSettings>());
    Put<TrackerDialog>(on, Recorder<TrackerDialog, RecordingTracker>());
    Put<ConnectionDialog>(on, Recorder<ConnectionDialog, RecordingConnection>(&connection));
  }

  // Starts the program in default (0) or expert (2) mode; the window's clock
  // stands at `now` and the GUI timer ticks by hand on the same clock.
  VelmoraStudio* StartIn(int mode) {
    // A failed start gives null, so each test asserts on the result before it uses the window.
    if (!StartStagedIn(mode)) return nullptr;
    VelmoraStudio* window = Window();
    // Traffic clock and timer clock both read `now` through `this` at the time of the call, so
    // moving that one field moves both. No test has to wait for real time.
    window->SetTrafficClock([this] { return now; });
    window->TickByHand([this] { return static_cast<int64_t>(Clock::to_time_t(now)); });
    // A real popup would wait for the user. Here the menu is only noted, and the test compares the
    // pointer with the menu it expects.
    window->SetMenuPopper([this](wxMenu* menu, const wxPoint&) { popped.push_back(menu); });
    // Starting up already calls dialogs and may report status; both lists are emptied so that a
    // test begins with its own lines.
    Taken();
    TakenStatus();
    return window;
  }
  // Reading also empties the list: a second call straight after the first gives an empty one
  // unless something new was written.
  static Lines Taken() { return TakeAfterQueuedCalls(Journal()); }
  Lines TakenStatus() { return TakeAfterQueuedCalls(statusLines); }
  // One second later, one tick of the GUI timer.
  void NextSecond() {
    // The clock moves before the tick, so the tick already sees the new second. A timer of 2
    // seconds therefore ends on the second call.
    now += std::chrono::seconds(1);
    Window()->RunTimerTick();
  }

  wxAuiToolBar* Bar() const { return Window()->GetToolbar(); }
  // Tests name tools by the window's keys and look up the id here, as the ids belong to the window
  // and are not known in advance.
  int Id(int key) const { return Window()->GetToolId(key); }
  bool HasTool(int key) const { return Bar()->FindTool(Id(key)) != nullptr; }
  std::string Label(int key) const { return Text(Bar()->GetToolLabel(Id(key))); }
  std::string Help(int key) const { return Text(Bar()->GetToolShortHelp(Id(key))); }
  bool Enabled(int key) const { return Bar()->GetToolEnabled(Id(key)); }
  // The tool shows the named image (grey when the tool is disabled).
  bool Shows(int key, const char* image) const {
    // Compares pixels, since a bitmap bundle does not tell which named image it came from. The
    // wanted image is rendered at the size the tool itself uses, so the check works for any icon
    // size, and greyed when the tool is disabled. A missing tool counts as not showing the image.
    const wxAuiToolBarItem* tool = Bar()->FindTool(Id(key));
    if (!tool) return false;
    const wxSize size = tool->GetBitmapBundle().GetDefaultSize();
    const wxImage shown = tool->GetBitmapBundle().GetBitmap(size).ConvertToImage();
    const wxImage want =
        W::GetBitmapBundle(image, size, !Enabled(key)).GetBitmap(size).ConvertToImage();
    // The data are three bytes per pixel, red, green and blue; transparency is not compared. The
    // checks for valid images and equal size come first because the comparison reads both buffers
    // over the same length.
    return shown.IsOk() && want.IsOk() && shown.GetSize() == want.GetSize() &&
           std::equal(shown.GetData(), shown.GetData() + size.x * size.y * 3, want.GetData());
  }
  bool HasPane(const char* name) const {
    // GetPane answers an unknown name with an invalid pane, not with null, hence IsOk(). Without a
    // manager there is no pane either.
    wxAuiManager* manager = wxAuiManager::GetManager(Window());
    return manager && manager->GetPane(name).IsOk();
  }
  static Lines Labels(const wxMenu* menu) {
    Lines labels;
    // GetItemLabelText drops mnemonics and accelerators, so the expected lists hold the bare
    // words, and a separator counts as "-" so that its place is checked as well.
    for (const wxMenuItem* item : menu->GetMenuItems())
      labels.push_back(item->IsSeparator() ? "-" : Text(item->GetItemLabelText()));
    return labels;
  }
  // Sends the command straight to the window, with the item's present mark as its value. It does
  // not toggle the mark the way a user's click does, so a test that needs a new mark calls Check()
  // first.
  void Menu(const char* name) {
    wxCommandEvent event(wxEVT_MENU, wxXmlResource::GetXRCID(name));
    // The lookup may find nothing; the command is sent all the same, just without a mark. A test
    // that wants to prove the item exists has to look it up itself.
    wxMenuItem* item = Window()->GetMenuBar()->FindItem(event.GetId());
    if (item && item->IsCheckable()) event.SetInt(item->IsChecked() ? 1 : 0);
    Window()->ProcessWindowEvent(event);
  }
  // A click on a tool: its own command, as the toolbar sends it.
  void Click(int key) {
    // Processed by the toolbar first; being a command event it then travels up to the window. The
    // enabled state is not looked at, so a click on a grey tool gets through here.
    wxCommandEvent event(wxEVT_MENU, Id(key));
    event.SetEventObject(Bar());
    Bar()->ProcessWindowEvent(event);
  }
  // One event type serves both halves of a dropdown tool: with `onArrow` true it stands for the
  // small arrow, with false for the body of the button.
  void Dropdown(int key, bool onArrow) {
    wxAuiToolBarEvent event(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, Id(key));
    event.SetDropDownClicked(onArrow);
    event.SetEventObject(Bar());
    Bar()->ProcessWindowEvent(event);
  }
  void OpenAndSelect(const wxString& name) {
    // State 2 stands for an open port. It is written before the selection so that SelectPort
    // already finds the port open; no device is needed, as the window reads the state from its
    // settings. What the selection itself logs is dropped.
    Window()->GetSettings().portStates[name] = 2;
    Window()->SelectPort(PortInfo{name, "", 0, 0}, false);
    Taken();
    TakenStatus();
  }

  // A fixed starting time, so that no result depends on when the test runs. Only NextSecond()
  // moves it.
  Clock::time_point now = Clock::from_time_t(1'700'000'000);
  Lines statusLines;
  std::vector<wxMenu*> popped;
  // The observer found at SetUp, kept so that TearDown can put it back.
  W::StatusObserver previousObserver;
  // One closure for each creator replaced, run from the back by SetCreators(false).
  std::vector<std::function<void()>> restore;
  // Borrowed, not owned: these point at the dialogs made by the recorders and are null until
  // StartIn() has built a window. After the window closes they must not be used until the next
  // start.
  Windowed<RecordingLogging>* logging = nullptr;
  Windowed<RecordingReplay>* replay = nullptr;
  RecordingConnection* connection = nullptr;
  const wxString port = "/dev/ttyUSB4";
};

// --- toolbar ---

TEST_F(ToolbarAndMenus, TheToolsAndMenusFollowTheUserMode) {
  // What one user mode offers. The lists are compared whole, separators included, so a new,
  // missing or moved menu entry shows up as a difference. `workspace` tells whether the toolbar
  // has the workspace tool.
  struct Mode {
    int mode;
    bool workspace;
    Lines file;
    Lines configuration;
  };
  const Mode modes[] = {
      {0,
       false,
       {"Connections...", "Record...", "Log to File...", "Log to Flash...", "-",
        "Download from Flash...", "Export Log File...", "Fill Lost Samples...",
        "Replay Log File...", "-", "Exit"},
       {"Sensor Settings...", "I/O Settings...", "Calibration...", "Export Settings", "-",
        "Preferences...", "-", "Power Down..."}},
      {2,
       true,
       {"Connections...", "Record...", "Log to File...", "Log to Flash...", "-",
        "Download from Flash...", "Upload to Flash...", "Export Log File...",
        "Fill Lost Samples...", "Replay Log File...", "TCP Socket...", "-", "Projects...", "-",
        "Exit"},
       {"Sensor Settings...", "I/O Settings...", "Calibration...", "Export Settings", "-",
        "Preferences...", "-", "Power Down...", "-", "Store Configuration...",
        "Restore Configuration...", "Format Flash...", "Request Status...", "Service...", "-",
        "Scheduler..."}},
  };
  // Both modes run in one test, so each round starts a window of its own and closes it at the end,
  // before the next start.
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.mode);
    VelmoraStudio* window = StartIn(m.mode);
    ASSERT_NE(window, nullptr);
    wxMenuBar* bar = window->GetMenuBar();
    EXPECT_EQ(Labels(bar->GetMenu(bar->FindMenu("File"))), m.file);
    EXPECT_EQ(Labels(bar->GetMenu(bar->FindMenu("Configuration"))), m.configuration);
    // Of the tools checked here this is the one that depends on the mode; those in the list below
    // have to be there in both.
    EXPECT_EQ(HasTool(W::kToolWorkspace), m.workspace);
    for (int key : {W::kToolConnect, W::kToolRecord, W::kToolPause, W::kToolSensorSettings,
                    W::kToolPreferences, W::kToolShow, W::kToolClear, W::kToolLayout,
                    W::kToolTracker, W::kToolZoomIn, W::kToolZoomOut})
      EXPECT_TRUE(HasTool(key)) << key;
    // The I/O tools only when asked for.
    EXPECT_FALSE(HasTool(W::kToolOutputHigh));
    EXPECT_TRUE(HasPane("tb"));
    // The View menu's marks follow the settings (32-pixel icons by default).
    EXPECT_TRUE(bar->FindItem(wxXmlResource::GetXRCID("menu_view_icon_medium"))->IsChecked());
    EXPECT_TRUE(bar->FindItem(wxXmlResource::GetXRCID("menu_view_show"))->IsChecked());
    EXPECT_TRUE(bar->FindItem(wxXmlResource::GetXRCID("menu_view_check_log_legend"))->IsChecked());
    EXPECT_FALSE(bar->FindItem(wxXmlResource::GetXRCID("menu_view_check_zoom"))->IsChecked());
    Screenshot(m.mode == 0 ? "main-toolbar-default" : "main-toolbar-expert");
    CloseWindow();
  }
}

// Walks one window through no port, a port being opened, an open port that logs, and a paused
// replay. The display comes from the port's state in the settings and from flags of the logging
// and replay dialogs, so the test sets those and then makes the window refresh itself.
TEST_F(ToolbarAndMenus, TheStateDisplayFollowsTheSelectedPort) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  // No port: Connect opens the dialog, nothing to record or pause.
  EXPECT_EQ(Label(W::kToolConnect), "Connect");
  EXPECT_TRUE(Enabled(W::kToolConnect));
  EXPECT_FALSE(Enabled(W::kToolRecord));
  EXPECT_FALSE(Enabled(W::kToolPause));
  EXPECT_TRUE(Shows(W::kToolRecord, "media-record-6"));

  // Opening (state 3): neither Connect nor Record.
  window->GetSettings().portStates[port] = 3;
  window->SelectPort(PortInfo{port, "", 0, 0}, false);
  Taken();
  EXPECT_EQ(Label(W::kToolConnect), "Connecting");
  EXPECT_FALSE(Enabled(W::kToolConnect));
  EXPECT_FALSE(Enabled(W::kToolRecord));
  EXPECT_TRUE(Shows(W::kToolConnect, "network-disconnect-3"));

  // Open and logging to file with its timer running: Stop with the clock,
  // the timer choices locked.
  window->GetSettings().portStates[port] = 2;
  window->GetSettings().loggingUseTimer = true;
  logging->fileLogging = true;
  logging->fileTimerActive = true;
  // Fields changed directly tell the window nothing, so the refresh has to be asked for. In the
  // steps before and after this one the change of the selected port brings it about.
  window->UpdateToolbar();
  EXPECT_EQ(Label(W::kToolConnect), "Disconnect");
  EXPECT_TRUE(Shows(W::kToolConnect, "network-connect-3"));
  EXPECT_EQ(Label(W::kToolRecord), "Stop");
  EXPECT_EQ(Help(W::kToolRecord), "Finish logging to file.");
  EXPECT_TRUE(Shows(W::kToolRecord, "media-playback-stop-8-clock"));
  const wxMenu* record = window->GetRecordMenu();
  // The first three entries, positions 0 to 2, stay usable while the timer runs. From position 3
  // on come the timer choices, which must be disabled: `i < 3` is true for 2 and false for 3.
  for (size_t i = 0; i < record->GetMenuItemCount(); ++i)
    EXPECT_EQ(record->FindItemByPosition(i)->IsEnabled(), i < 3) << i;
  // The open port's item carries the open mark.
  EXPECT_EQ(Text(window->GetConnectMenu()->FindItemByPosition(3)->GetItemLabel()),
            "\u25B6 " + Text(port));
  Screenshot("main-toolbar-logging");

  // A paused replay of a CSV log.
  const wxString csv = "log:/home/u/logs/walk.csv";
  // The replay dialog has to name the same port as the one selected below; that ties the paused
  // state to the display of this port.
  replay->port = csv;
  replay->replaying = true;
  replay->paused = true;
  window->SelectPort(PortInfo{csv, "", 0, 0}, false);
  Taken();
  EXPECT_TRUE(Enabled(W::kToolConnect));
  EXPECT_EQ(Label(W::kToolConnect), "Close");
  EXPECT_TRUE(Shows(W::kToolConnect, "text-csv"));
  EXPECT_FALSE(Enabled(W::kToolRecord));
  EXPECT_TRUE(Enabled(W::kToolPause));
  EXPECT_TRUE(Bar()->GetToolToggled(Id(W::kToolPause)));
  EXPECT_EQ(Label(W::kToolPause), "Resume");
  EXPECT_EQ(Help(W::kToolPause), "Resume replay.");
  EXPECT_TRUE(Shows(W::kToolPause, "media-playback-start-8"));
  // The replayed file's item is marked too; the closed port's is not.
  const auto marked = [window](const wxString& name) {
    // PortFromLabel gives the bare name whether or not the label has the mark, so the item is
    // found in both cases. False means either an unmarked item or none at all.
    for (const wxMenuItem* item : window->GetConnectMenu()->GetMenuItems()) {
      if (PortFromLabel(item->GetItemLabel()) == name)
        return item->GetItemLabel().StartsWith(wxString::FromUTF8("\u25B6 "));
    }
    return false;
  };
  // The serial port still has state 2 although another port is selected now, so two items carry
  // the mark at once: it follows the open state, not the selection.
  EXPECT_TRUE(marked(port));
  EXPECT_TRUE(marked(csv));
  window->GetSettings().portStates[port] = 0;
  window->UpdateToolbar();
  EXPECT_FALSE(marked(port));
  EXPECT_TRUE(marked(csv));
  // Pause switches the replay and the display.
  replay->paused = false;
  // The flag was set to running by hand before the click, so the refresh after it finds a replay
  // that is not paused: the tool reads "Pause" again and is no longer held down.
  Click(W::kToolPause);
  EXPECT_EQ(Taken(), Lines{"Replay.Start "});
  EXPECT_EQ(Label(W::kToolPause), "Pause");
  EXPECT_FALSE(Bar()->GetToolToggled(Id(W::kToolPause)));
}

// Tool ids must survive a rebuild, because commands are addressed by id. The test notes them once,
// then changes the icon size and adds the I/O tools, and compares.
TEST_F(ToolbarAndMenus, RebuildsKeepEveryToolIdAndTheDropdownsFindTheirMenus) {
  VelmoraStudio* window = StartIn(2);
  ASSERT_NE(window, nullptr);
  std::vector<int> ids;
  // The exit tool belongs to the full-screen toolbar and is left out. Its 0 only fills the gap, so
  // that the index in the list stays equal to the key.
  for (int key = 0; key <= 12; ++key) ids.push_back(key == W::kToolExitFullScreen ? 0 : Id(key));
  // A rebuild makes a new toolbar: the old one's name goes with it.
  Bar()->SetName("built first");

  // Small icons at 32: a rebuild; the same again: none.
  Menu("menu_view_icon_small");
  // The name is a better proof than the pointer: a new toolbar could be allocated at the address
  // of the old one, but it would not have the name given by the test.
  EXPECT_NE(Bar()->GetName(), "built first");
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 24);
  // A rebuild calls back into the dialogs that own parts of the toolbar, in this order. The same
  // list doubles as a sign that a rebuild took place: the second, unneeded request below leaves
  // the journal empty.
  EXPECT_EQ(Taken(), (Lines{"IOConfig.UpdateIOToolbar", "ProjectManager.InitToolbar",
                            "IOConfig.InitToolbar", "Logging.InitToolbarAndBitmaps"}));
  Bar()->SetName("built second");
  Menu("menu_view_icon_small");
  EXPECT_EQ(Bar()->GetName(), "built second");
  EXPECT_EQ(Taken(), Lines{});
  // The I/O tools join with their own ids; the others keep theirs.
  Menu("menu_view_icon_showIO");
  EXPECT_TRUE(HasTool(W::kToolOutputHigh));
  EXPECT_TRUE(HasTool(W::kToolOutputLow));
  for (int key = 0; key <= 12; ++key) {
    if (key != W::kToolExitFullScreen) {
      EXPECT_EQ(Id(key), ids[static_cast<size_t>(key)]) << key;
    }
  }
  // No outputs yet: both Output tools disabled.
  EXPECT_FALSE(Enabled(W::kToolOutputHigh));

  // The arrow pops the tool's menu; the body is the tool's own click.
  const struct {
    int key;
    wxMenu* menu;
  } dropdowns[] = {{W::kToolConnect, window->GetConnectMenu()},
                   {W::kToolRecord, window->GetRecordMenu()},
                   {W::kToolShow, window->GetShowMenu()},
                   {W::kToolLayout, window->GetLayoutMenu()},
                   {W::kToolOutputHigh, window->GetOutputMenu(true)},
                   {W::kToolOutputLow, window->GetOutputMenu(false)}};
  for (const auto& d : dropdowns) {
    // Emptied in every round, so that the comparison demands exactly one menu, and the right one,
    // for each tool.
    popped.clear();
    Dropdown(d.key, true);
    EXPECT_EQ(popped, std::vector<wxMenu*>{d.menu}) << d.key;
  }
  popped.clear();
  // The same event without the arrow must pop nothing, or a click on the body would open the menu
  // as well as run the command.
  Dropdown(W::kToolConnect, false);
  EXPECT_TRUE(popped.empty());
  Taken();
  // The body of Connect without a port opens the connection dialog.
  Click(W::kToolConnect);
  EXPECT_EQ(Taken(), Lines{"Connection.Raise"});

  // Hidden icons: built with 24-pixel images but without a pane; the
  // state display uses 16-pixel images.
  Menu("menu_view_icon_hide");
  // A size of 0 is the setting's way to say hidden, not an image size. The toolbar object still
  // exists, which is why Bar() and the tool lookups below keep working.
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 0);
  EXPECT_FALSE(HasPane("tb"));
  EXPECT_EQ(Bar()->FindTool(Id(W::kToolClear))->GetBitmapBundle().GetDefaultSize(), wxSize(24, 24));
  EXPECT_EQ(Bar()->FindTool(Id(W::kToolConnect))->GetBitmapBundle().GetDefaultSize(),
            wxSize(16, 16));
  // The countdown follows the same rule: its toolbar is built, but gets no pane while the icons
  // are hidden.
  window->ShowCountdown(30);
  EXPECT_NE(window->GetCountdownToolbar(), nullptr);
  EXPECT_FALSE(HasPane("tb3"));
  Taken();
}

// ShowCountdown covers the whole life of the toolbar: a positive number creates or updates it,
// zero takes it away. 3725 seconds are 1 x 3600 + 2 x 60 + 5, hence "01:02:05".
TEST_F(ToolbarAndMenus, TheCountdownToolbarShowsHoursMinutesAndSeconds) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetCountdownToolbar(), nullptr);
  window->ShowCountdown(3725);
  ASSERT_NE(window->GetCountdownText(), nullptr);
  EXPECT_EQ(window->GetCountdownText()->GetValue(), "01:02:05");
  EXPECT_TRUE(HasPane("tb3"));
  window->ShowCountdown(59);
  EXPECT_EQ(window->GetCountdownText()->GetValue(), "00:00:59");
  Screenshot("main-toolbar-countdown");
  // Toolbar, text and pane go together, so the getters give null and must be checked before use.
  window->ShowCountdown(0);
  EXPECT_EQ(window->GetCountdownToolbar(), nullptr);
  EXPECT_EQ(window->GetCountdownText(), nullptr);
  EXPECT_FALSE(HasPane("tb3"));
  // A negative time is treated like zero, here with no toolbar left to remove.
  window->ShowCountdown(-1);
  EXPECT_FALSE(HasPane("tb3"));
}

TEST_F(ToolbarAndMenus, TheRecordToolStartsAndStopsLoggingOnAnOpenPortOnly) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  const std::string p = Text(port);
  OpenAndSelect(port);
  Click(W::kToolRecord);
  // After the port come the start flag and a third number. The flag is 1 for start and 0 for stop;
  // the third is 0 for a click on the tool, while a timer that has run out sends 2.
  EXPECT_EQ(Taken(), Lines{"Logging.StartStopFileLogging " + p + " 1 0"});
  // The tool picks start or stop by this flag, so the test sets it to show a logging in progress;
  // the next click then sends 0 for stop.
  logging->fileLogging = true;
  Click(W::kToolRecord);
  EXPECT_EQ(Taken(), Lines{"Logging.StartStopFileLogging " + p + " 0 0"});
  // Refused: the file page opens.
  logging->startStopHappens = false;
  Click(W::kToolRecord);
  EXPECT_EQ(Taken(), (Lines{"Logging.StartStopFileLogging " + p + " 0 0", "Logging.ShowTab 0"}));
  // A port that is not open: nothing.
  window->GetSettings().portStates[port] = 1;
  // State 1 is not the open state 2, so the click reaches neither the logging nor its dialog.
  Click(W::kToolRecord);
  EXPECT_EQ(Taken(), Lines{});
}

// Serial ports that disappear leave the Connect menu, with an exception for the ticked one. The
// rule looks at the port items in the menu before the update, which is why the same empty list is
// passed twice with different results.
TEST_F(ToolbarAndMenus, ATickedPortThatVanishedStaysWhileOtherPortItemsExist) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  const wxString gone = "/dev/ttyUSB1";
  const wxString kept = "/dev/ttyUSB2";
  window->AddPortMenuItem(PortInfo{kept, "", 0, 0}, false);
  window->AddPortMenuItem(PortInfo{gone, "", 0, 0}, true);
  Taken();
  const auto ports = [window] {
    Lines names;
    for (const wxMenuItem* item : window->GetConnectMenu()->GetMenuItems()) {
      // The menu also holds entries that are no serial ports; the "/dev/" prefix keeps them out of
      // the list.
      const wxString name = PortFromLabel(item->GetItemLabel());
      if (name.StartsWith("/dev/")) names.push_back(Text(name));
    }
    return names;
  };
  ASSERT_EQ(window->GetSelectedPort(), gone);
  // The ticked port is missing from the new list but stays, since the menu has another port item
  // at that moment.
  window->UpdateConnectMenu({PortInfo{kept, "", 0, 0}});
  EXPECT_EQ(ports(), (Lines{Text(gone), Text(kept)}));
  // The other port vanishes too: it goes, the ticked one is the only one.
  window->UpdateConnectMenu({});
  EXPECT_EQ(ports(), Lines{Text(gone)});
  // Now the ticked port is alone in the menu, so the exception no longer holds and it is removed
  // as well.
  window->UpdateConnectMenu({});
  EXPECT_EQ(ports(), Lines{});
}

// --- menus and window events ---

TEST_F(ToolbarAndMenus, EveryMenuItemRunsItsHandler) {
  VelmoraStudio* window = StartIn(2);
  ASSERT_NE(window, nullptr);
  OpenAndSelect(port);
  const std::string p = Text(port);
  // One row for each command: the XRC name of the item and the exact journal lines it must leave.
  // An empty list is no gap: such a command raises a windowed dialog, and that is checked after
  // the loop. The five node commands share one dialog and differ only in the action number, 0 to
  // 4.
  const struct {
    const char* item;
    Lines journal;
  } commands[] = {
      {"menu_file_connect", {"Connection.Raise"}},
      {"menu_file_record", {}},
      {"menu_file_record_file", {"Logging.ShowTab 0"}},
      {"menu_file_record_flash", {"Logging.ShowTab 1"}},
      {"menu_file_download", {}},
      {"menu_file_upload", {}},
      {"menu_file_export", {}},
      {"menu_file_fill_loss", {}},
      {"menu_file_replay", {}},
      {"menu_file_socket", {}},
      {"menu_file_workspace", {"ProjectManager.ShowManager"}},
      {"menu_config_settings", {"SensorConfig.SerialUpdate " + p + " 100"}},
      {"menu_config_iosettings", {}},
      {"menu_config_prefs", {}},
      {"menu_config_calibrate", {}},
      {"menu_config_format", {"NodeConfirm.SetConfirmAction 0"}},
      {"menu_config_store", {"NodeConfirm.SetConfirmAction 1"}},
      {"menu_config_restore", {"NodeConfirm.SetConfirmAction 2"}},
      {"menu_config_status", {"NodeConfirm.SetConfirmAction 3"}},
      {"menu_config_power_down", {"NodeConfirm.SetConfirmAction 4"}},
      {"menu_config_service", {}},
      {"menu_config_scheduler", {}},
      {"menu_view_wizard", {"LayoutWizard.Show"}},
      {"menu_view_tracker", {"Tracker.Show"}},
      {"menu_view_map", {}},
      {"menu_view_status", {}},
      {"menu_help_about", {}},
      {"menu_help_manual", {"Browser UserManual.html"}},
      {"menu_help_firmware", {}},
      {"menu_help_update", {"About.CheckForUpdates 0"}},
      {"menu_help_software", {"About.OpenDownloadSite"}},
  };
  // The shipped manual goes to the browser, here the journal.
  const UserManual::Opener opener = UserManual::SetOpener([](const wxString& url) {
    // Only the file name is kept, because the folder of the manual differs from one machine to the
    // next. Returning true tells the caller that the page was opened.
    Journal().push_back("Browser " + Text(wxFileName::URLToFileName(url).GetFullName()));
    return true;
  });
  for (const auto& c : commands) {
    SCOPED_TRACE(c.item);
    // Needed because Menu() sends the command even when no such item exists; without this check a
    // renamed item could go unnoticed.
    ASSERT_NE(window->GetMenuBar()->FindItem(wxXmlResource::GetXRCID(c.item)), nullptr);
    Menu(c.item);
    // Drained after each command, so a stray line is blamed on the item that wrote it.
    EXPECT_EQ(Taken(), c.journal);
  }
  UserManual::SetOpener(opener);
  // Every dialog the commands raise is up; nothing was missing.
  for (wxWindow* dialog : {dynamic_cast<wxWindow*>(window->GetLoggingDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetDownloadDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetUploadDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetConvertDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetFillLossDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetReplayDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetSocketDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetIOConfigDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetPreferencesDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetCalibrationDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetNodeConfirm().get()),
                           dynamic_cast<wxWindow*>(window->GetServiceDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetSchedulerDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetMapDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetStatusDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetAboutDialog().get()),
                           dynamic_cast<wxWindow*>(window->GetFirmwareDialog().get())}) {
    // The casts above turn the dialogs' own types into windows and give null for one that is
    // missing or is no window. This has to stop the test before IsShown() is called on it.
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown()) << typeid(*dialog).name();
    // Put away again, so that none of them stays on the screen for the steps that follow.
    dialog->Hide();
  }
  EXPECT_EQ(TakenStatus(), Lines{});

  // Preferences with a page name opens that page.
  wxCommandEvent page(wxEVT_MENU, wxXmlResource::GetXRCID("menu_config_prefs"));
  // The page name travels in the string of the command event. The plain menu command leaves it
  // empty and, as the table shows, switches no page.
  page.SetString("Plots");
  window->ProcessWindowEvent(page);
  EXPECT_EQ(Taken(), Lines{"Preferences.ShowTab Plots"});
  // The export-settings entries raise their dialogs.
  const wxMenuItem* exports =
      window->GetMenuBar()->FindItem(wxXmlResource::GetXRCID("menu_config_filetype"));
  ASSERT_NE(exports, nullptr);
  // Each entry has an id of its own, so the commands are sent by id and not by XRC name. Two of
  // the dialogs are then checked as examples.
  for (wxMenuItem* entry : exports->GetSubMenu()->GetMenuItems()) {
    wxCommandEvent event(wxEVT_MENU, entry->GetId());
    window->ProcessWindowEvent(event);
  }
  EXPECT_TRUE(dynamic_cast<wxWindow*>(window->GetCSVSettings().get())->IsShown());
  EXPECT_TRUE(dynamic_cast<wxWindow*>(window->GetVmlogSettings().get())->IsShown());
  EXPECT_EQ(TakenStatus(), Lines{});
  Taken();
}

// Both modes: every menu entry the bar offers runs without a missing
// resource (exit and full screen aside, which close or resize the window).
TEST_F(ToolbarAndMenus, BothModesOpenEveryMenuItemWithoutAMissingResource) {
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    VelmoraStudio* window = StartIn(mode);
    ASSERT_NE(window, nullptr);
    OpenAndSelect(port);
    std::vector<wxMenuItem*> items;
    // Gathers the entries at all depths: a submenu is entered instead of being listed, and
    // separators are skipped. It is a std::function because a plain lambda cannot call itself by
    // name.
    std::function<void(wxMenu*)> collect = [&](wxMenu* menu) {
      for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetSubMenu()) {
          collect(item->GetSubMenu());
        } else if (!item->IsSeparator()) {
          items.push_back(item);
        }
      }
    };
    wxMenuBar* bar = window->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) collect(bar->GetMenu(i));
    size_t run = 0;
    for (wxMenuItem* item : items) {
      const int id = item->GetId();
      if (id == wxXmlResource::GetXRCID("menu_file_exit") ||
          id == wxXmlResource::GetXRCID("menu_view_fullscreen"))
        continue;
      wxCommandEvent event(wxEVT_MENU, id);
      if (item->IsCheckable()) event.SetInt(item->IsChecked() ? 1 : 0);
      window->ProcessWindowEvent(event);
      ++run;
    }
    // Guards against an empty success: if the menus were hardly filled, the loop would run few
    // handlers and find no error. Expert mode has more entries, so its bound is higher.
    EXPECT_GT(run, mode == 0 ? 30u : 40u);
    const Lines status = TakenStatus();
    // Missing resources are reported at level 4, as in "4 VelmoraStudio: OnService resource
    // unavailable". Lines of other levels are allowed here, since some handlers have things to
    // report.
    EXPECT_EQ(std::count_if(status.begin(), status.end(),
                            [](const std::string& line) { return line.starts_with("4 "); }),
              0)
        << ::testing::PrintToString(status);
    Taken();
    CloseWindow();
  }
}

TEST_F(ToolbarAndMenus, AMissingDialogIsReportedWithTheHandlersName) {
  // Empty creators, set before StartIn() because the window asks for its dialogs when it is built.
  // Set afterwards they would come too late to make a dialog missing.
  W::SetDialogCreator<DownloadDialog>({});
  W::SetDialogCreator<NodeConfirm>({});
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  Menu("menu_file_download");
  Menu("menu_config_power_down");
  EXPECT_EQ(TakenStatus(), (Lines{"4 VelmoraStudio: OnLoggingDownload resource unavailable",
                                  "4 VelmoraStudio: OnPowerDownRequest resource unavailable"}));
  // The expert dialogs do not exist in default mode.
  wxCommandEvent service(wxEVT_MENU);
  // Called directly, because the default menu has no Service item that could send the command. The
  // handler must cope with the absent dialog by reporting it.
  window->OnService(service);
  EXPECT_EQ(TakenStatus(), Lines{"4 VelmoraStudio: OnService resource unavailable"});
}

TEST_F(ToolbarAndMenus, TheExportSettingsListBVHOnlyWhenEnabled) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  const wxMenuItem* exports =
      window->GetMenuBar()->FindItem(wxXmlResource::GetXRCID("menu_config_filetype"));
  ASSERT_NE(exports, nullptr);
  ASSERT_FALSE(window->GetSettings().enableBVHformat);
  const Lines labels = Labels(exports->GetSubMenu());
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "BVH Settings"), 0);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "CSV Settings"), 1);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "VMLOG Settings"), 1);
  const auto supported = GetSupportedFileTypes();
  // Whether BVH can be written at all depends on the library. The setting alone is not enough: the
  // entry is expected once if the type is supported, and not at all otherwise.
  const bool bvh =
      std::find(supported.begin(), supported.end(), LogFileType::BVH) != supported.end();
  window->GetSettings().enableBVHformat = true;
  // A changed setting shows only after the submenu has been filled again.
  window->FillFileTypeMenu("Configuration", "menu_config_filetype");
  const Lines more = Labels(exports->GetSubMenu());
  EXPECT_EQ(std::count(more.begin(), more.end(), "BVH Settings"), bvh ? 1 : 0);
  // Fill again is no missing menu: a missing one does nothing.
  window->FillFileTypeMenu("No such menu", "menu_config_filetype");
  // Menu and item names that do not exist must leave everything as it is; the entry count at the
  // end confirms it for the export submenu.
  window->RemoveMenuEntry("Configuration", "no_such_item");
  window->InsertMenuSeparator("Help", "no_such_item");
  EXPECT_EQ(Labels(exports->GetSubMenu()).size(), more.size());
}

// The left-hand switches share one pane: when the last visible part is switched off the splitter
// closes it, and the first part switched on brings it back at the stored sash position.
TEST_F(ToolbarAndMenus, ToolboxSwitchesUnsplitAndRestoreTheSash) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  auto* splitter =
      wxDynamicCast(window->FindWindow(wxXmlResource::GetXRCID("splitter_main")), wxSplitterWindow);
  ASSERT_NE(splitter, nullptr);
  ASSERT_TRUE(splitter->IsSplit());
  // Log and legend are the only part shown: switching them off unsplits.
  window->GetMenuBar()->Check(wxXmlResource::GetXRCID("menu_view_check_log_legend"), false);
  // Menu() passes on the mark as it stands, so it had to be cleared with Check() just before;
  // otherwise the handler would be told that the part is still on.
  Menu("menu_view_check_log_legend");
  EXPECT_FALSE(window->GetSettings().toolboxShowLegendAndLog);
  EXPECT_FALSE(splitter->IsSplit());
  // Read after the unsplit. Splitting again must use this value and leave it unchanged, or the
  // sash would wander each time the parts are switched.
  const int stored = window->GetSettings().splitterPosMain;
  window->GetMenuBar()->Check(wxXmlResource::GetXRCID("menu_view_check_rtc"), true);
  Menu("menu_view_check_rtc");
  EXPECT_TRUE(window->GetSettings().toolboxShowRTC);
  EXPECT_TRUE(splitter->IsSplit());
  EXPECT_EQ(window->GetSettings().splitterPosMain, stored);
  EXPECT_EQ(TakenStatus(), Lines{});
}

TEST_F(ToolbarAndMenus, FullScreenKeepsTheToolbarAndAddsItsExitTool) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  Menu("menu_view_fullscreen");
  // The change of mode is finished only once the queued calls have run, so they come before the
  // checks, here and again after leaving.
  RunQueuedCalls();
  EXPECT_TRUE(window->IsFullScreen());
  ASSERT_NE(window->GetFullScreenToolbar(), nullptr);
  EXPECT_TRUE(HasPane("tb2"));
  EXPECT_TRUE(HasPane("tb"));
  EXPECT_TRUE(window->GetToolbar()->IsShown());
  Screenshot("main-window-full-screen");
  // Its tool leaves full screen again.
  wxCommandEvent leave(wxEVT_MENU, Id(W::kToolExitFullScreen));
  // Sent through the full-screen toolbar, as Click() always uses the main one and this tool is not
  // on it.
  window->GetFullScreenToolbar()->ProcessWindowEvent(leave);
  RunQueuedCalls();
  EXPECT_FALSE(window->IsFullScreen());
  EXPECT_EQ(window->GetFullScreenToolbar(), nullptr);
  EXPECT_FALSE(HasPane("tb2"));
}

// The overflow button of the toolbar shows while a tool does not fit, and
// only then: with every tool shown it opened an empty menu.
TEST_F(ToolbarAndMenus, TheOverflowButtonShowsOnlyWhenAToolIsCutOff) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  const auto settle = [] {
    // One pass is not enough, since handling a resize may queue further layout work. The number of
    // rounds is fixed, so the loop ends even if events keep coming.
    for (int round = 0; round < 10; ++round) {
      wxTheApp->Yield(true);
      RunQueuedCalls();
    }
  };
  const auto allFit = [this] {
    // A single tool that does not fit is enough for false, and that is the very condition under
    // which the overflow button has to show.
    for (size_t i = 0; i < Bar()->GetToolCount(); ++i)
      if (!Bar()->GetToolFitsByIndex(static_cast<int>(i))) return false;
    return true;
  };
  // Wide enough for every tool. The assertion below makes sure of it, so that the check of the
  // button does not rest on a guess about tool widths.
  window->SetSize(1200, 700);
  settle();
  ASSERT_TRUE(allFit());
  EXPECT_FALSE(Bar()->GetOverflowVisible());
  window->SetSize(260, 700);
  settle();
  // The toolbar takes the window's width; the tools past it are the
  // overflow menu's.
  EXPECT_LE(Bar()->GetSize().x, window->GetClientSize().x);
  ASSERT_FALSE(allFit());
  EXPECT_TRUE(Bar()->GetOverflowVisible());
  // Widening the window again proves that the button also goes away and does not just stay once it
  // has appeared.
  window->SetSize(1200, 700);
  settle();
  EXPECT_FALSE(Bar()->GetOverflowVisible());
}

// --- logging controls ---

TEST_F(ToolbarAndMenus, TheRecordDropdownSetsAndShowsTheFileTimer) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  wxMenu* record = window->GetRecordMenu();
  // Gives the position of the ticked timer choice. The search starts at 3, behind the three
  // commands, so 0 can only mean that none is ticked.
  const auto checked = [record] {
    for (size_t i = 3; i < record->GetMenuItemCount(); ++i) {
      if (record->FindItemByPosition(i)->IsChecked()) return i;
    }
    return size_t{0};
  };
  // An id that matches no entry makes the handler choose nothing and only bring the marks and the
  // custom label in line with the settings.
  const auto refresh = [window] {
    wxCommandEvent none(wxEVT_MENU, wxID_NONE);
    window->OnRecordMenu(none);
  };
  auto& settings = window->GetSettings();
  settings.loggingUseTimer = true;
  settings.loggingTimerSeconds = 90;
  refresh();
  // 90 seconds match none of the fixed choices, so the custom entry at position 7 is ticked and
  // shows the time. 60 seconds have an entry of their own at position 5, and position 3 stands for
  // no timer.
  EXPECT_EQ(checked(), 7u);
  EXPECT_EQ(Text(record->FindItemByPosition(7)->GetItemLabelText()), "Custom (00:01:30)");
  settings.loggingTimerSeconds = 60;
  refresh();
  EXPECT_EQ(checked(), 5u);
  settings.loggingUseTimer = false;
  refresh();
  EXPECT_EQ(checked(), 3u);

  // Unlike the refresh above, this sends the id of a real entry through the window, as a choice by
  // the user would.
  const auto choose = [window, record](size_t position) {
    wxCommandEvent event(wxEVT_MENU, record->FindItemByPosition(position)->GetId());
    window->ProcessWindowEvent(event);
  };
  // The custom item asks how long, offering the time the timer holds.
  std::vector<std::string> offered;
  wxString answer = "00:02:30";
  // Replaces the modal question, which would otherwise wait for input. `answer` is captured by
  // reference, so each step just assigns the next reply.
  Prompter::SetTextScript([&](const wxString&, const wxString&, const wxString& value) {
    offered.push_back(Text(value));
    return answer;
  });
  const auto label = [record] { return Text(record->FindItemByPosition(7)->GetItemLabelText()); };
  choose(7);
  EXPECT_TRUE(settings.loggingUseTimer);
  EXPECT_EQ(settings.loggingTimerSeconds, 150);
  EXPECT_EQ(label(), "Custom (00:02:30)");
  EXPECT_EQ(checked(), 7u);
  // Cancelled, or a text that is no time: the timer stays as it was.
  answer = "";
  choose(7);
  answer = "abc";
  choose(7);
  EXPECT_EQ(settings.loggingTimerSeconds, 150);
  EXPECT_EQ(checked(), 7u);
  // The empty answer counts as cancelled and is silent; only "abc" is reported. Neither touches
  // the timer.
  EXPECT_EQ(TakenStatus(), Lines{"0 Not a recording time: abc"});
  answer = "5:00";
  choose(7);
  // Two fields are read as minutes and seconds: "5:00" gives 5 x 60 = 300, and the label then
  // shows the full form.
  EXPECT_EQ(settings.loggingTimerSeconds, 300);
  EXPECT_EQ(label(), "Custom (00:05:00)");
  // One entry for each question. The first offers the 60 seconds still held although the timer was
  // off; the next three offer 150, because the cancelled and the wrong answer changed nothing.
  EXPECT_EQ(offered, (std::vector<std::string>{"00:01:00", "00:02:30", "00:02:30", "00:02:30"}));
  Prompter::SetTextScript({});
  choose(6);
  EXPECT_EQ(settings.loggingTimerSeconds, 300);
  choose(3);
  EXPECT_FALSE(settings.loggingUseTimer);
  // Switching the timer off keeps its length, so it can be offered again later.
  EXPECT_EQ(settings.loggingTimerSeconds, 300);
  choose(1);
  // The four reloads at the front match the four choices that took effect: two typed times, then
  // positions 6 and 3. Refreshes and rejected answers add none. Position 1 opens the flash page
  // before its reload.
  EXPECT_EQ(Taken(), (Lines{"Logging.LoadLoggingSettings", "Logging.LoadLoggingSettings",
                            "Logging.LoadLoggingSettings", "Logging.LoadLoggingSettings",
                            "Logging.ShowTab 1", "Logging.LoadLoggingSettings"}));
}

// Follows a two-second timer to its end, then shows that the countdown belongs to the selected
// port alone.
TEST_F(ToolbarAndMenus, AFileTimerCountsDownOnTheToolbarAndStopsItsLogging) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  OpenAndSelect(port);
  const std::string p = Text(port);
  window->StartFileLogTimer(port, 2);
  ASSERT_NE(window->GetCountdownText(), nullptr);
  EXPECT_EQ(window->GetCountdownText()->GetValue(), "00:00:02");
  NextSecond();
  EXPECT_EQ(window->GetCountdownText()->GetValue(), "00:00:01");
  // The last second: the logging stops while the timer is still pending
  // (so the dialog reports the timer), then the timer is gone.
  NextSecond();
  EXPECT_EQ(window->GetCountdownToolbar(), nullptr);
  Lines journal = Taken();
  // Searched for instead of compared whole, since the ticks may write other lines too. The final 2
  // marks a stop by the timer; a click on the tool sends 0 there.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "Logging.StartStopFileLogging " + p + " 0 2"),
            journal.end());
  // The timer has already ended, so there is nothing to stop and the answer is false.
  EXPECT_FALSE(window->StopFileLogTimer(port, true));
  // Another port's timer shows no countdown; stopping it hides any.
  window->StartFileLogTimer("/dev/ttyUSB9", 60);
  EXPECT_EQ(window->GetCountdownToolbar(), nullptr);
  window->StartFileLogTimer(port, 60);
  EXPECT_NE(window->GetCountdownToolbar(), nullptr);
  EXPECT_TRUE(window->StopFileLogTimer("/dev/ttyUSB9", true));
  EXPECT_EQ(window->GetCountdownToolbar(), nullptr);
}

// A flash timer is identified by node and port together, so node 3 on two ports has two timers
// that neither restart nor end each other.
TEST_F(ToolbarAndMenus, FlashTimersOfOneNodeOnTwoPortsRunApart) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  const wxString other = "/dev/ttyUSB5";
  window->StartFlashLogTimer(port, 3, 2);
  window->StartFlashLogTimer(other, 3, 5);
  const std::string name = Text(window->GetNodeName(3, port, false));
  EXPECT_EQ(TakenStatus(), (Lines{"3 Flash log timer started for " + name + " with 00:00:02.",
                                  "3 Flash log timer started for " + name + " with 00:00:05."}));
  EXPECT_EQ(window->GetFlashTimers(), (std::vector<FlashTimerKey>{{3, port}, {3, other}}));
  // Same node and port: the running timer starts over instead of getting a twin. No time has
  // passed yet, so it still ends at the second tick.
  window->StartFlashLogTimer(port, 3, 2);
  EXPECT_EQ(TakenStatus(), Lines{"3 Flash log timer restarted for " + name + " with 00:00:02."});
  Taken();
  NextSecond();
  Taken();
  // The first port's timer runs out: its stop goes to that port only (the
  // port is not open, so the library refuses it).
  NextSecond();
  // After two ticks the first timer has 2 - 2 = 0 seconds left and the other 5 - 2 = 3; these are
  // the last numbers of the two lines searched for.
  const Lines journal = Taken();
  EXPECT_NE(
      std::find(journal.begin(), journal.end(), "Logging.UpdateFlashTimer " + Text(port) + " 3 0"),
      journal.end());
  EXPECT_NE(
      std::find(journal.begin(), journal.end(), "Logging.UpdateFlashTimer " + Text(other) + " 3 3"),
      journal.end());
  const Lines status = TakenStatus();
  // One line for the refused stop and one for the end of the timer: the timer is finished and
  // removed even though the command could not be sent.
  ASSERT_EQ(status.size(), 2u);
  EXPECT_TRUE(status[0].ends_with(Text(port) + " is not opened.")) << status[0];
  EXPECT_EQ(status[1], "3 Flash log timer finished for " + name);
  EXPECT_EQ(window->GetFlashTimers(), (std::vector<FlashTimerKey>{{3, other}}));

  // A broadcast timer replaces the port's timers and reports them once.
  window->StartFlashLogTimer(other, 7, 60);
  TakenStatus();
  window->StartFlashLogTimer(other, 0xffff, 60);
  // Node 3 was still running on this port and node 7 has just been added, so both names stand in
  // one message. Afterwards only the broadcast key 0xffff is left.
  EXPECT_EQ(TakenStatus(), (Lines{"3 Flash log timer canceled for:" + name + ", " +
                                      Text(window->GetNodeName(7, other, false)),
                                  "3 Flash log timer started for broadcast with 00:01:00."}));
  EXPECT_EQ(window->GetFlashTimers(), (std::vector<FlashTimerKey>{{0xffff, other}}));
  // Called with an empty port name and -1 for the node, which matches the remaining timer although
  // neither value names it.
  window->CancelFlashLogTimer("", -1);
  EXPECT_EQ(window->GetFlashTimers(), std::vector<FlashTimerKey>{});
  Taken();
}

TEST_F(ToolbarAndMenus, OutputPortsAreListedOncePerNodeAndPortAndTicked) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  OpenAndSelect(port);
  const std::string name = Text(window->GetNodeName(5, port, false));
  window->AddOutputPorts(5, {0, 1});
  // Port 0 of this node is already listed, so this call must add nothing. The numbers count from 0
  // while the labels count from 1: {0, 1} appears as "Port 1" and "Port 2".
  window->AddOutputPorts(5, {0});
  for (const bool high : {true, false}) {
    const wxMenu* menu = window->GetOutputMenu(high);
    EXPECT_EQ(Labels(menu), (Lines{name + " - Port 1", name + " - Port 2"}));
    for (const wxMenuItem* item : menu->GetMenuItems()) EXPECT_TRUE(item->IsChecked());
  }
  // An untick survives a later addition.
  window->GetOutputMenu(true)->FindItemByPosition(0)->Check(false);
  window->AddOutputPorts(5, {2});
  EXPECT_FALSE(window->GetOutputMenu(true)->FindItemByPosition(0)->IsChecked());
  // The two menus keep separate marks: the untick was made for the high output only, so the entry
  // for low is still ticked.
  EXPECT_TRUE(window->GetOutputMenu(false)->FindItemByPosition(0)->IsChecked());
  EXPECT_EQ(window->GetOutputMenu(true)->GetMenuItemCount(), 3u);
}

// --- Show switch ---

TEST_F(ToolbarAndMenus, TheShowSwitchTogglesPlottingAndHidesNodes) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  auto& settings = window->GetSettings();
  ASSERT_TRUE(settings.visualizeData);
  EXPECT_EQ(Label(W::kToolShow), "Hide");
  EXPECT_TRUE(Shows(W::kToolShow, "office-chart-line"));
  // The View item and the tool switch the same setting.
  Menu("menu_view_show");
  EXPECT_FALSE(settings.visualizeData);
  // The label names what a click will do, not the present state: "Hide" while plotting is on,
  // "Show" once it is off. The image shows the state.
  EXPECT_EQ(Label(W::kToolShow), "Show");
  EXPECT_EQ(Help(W::kToolShow), "Enable updating the plots.");
  EXPECT_TRUE(Shows(W::kToolShow, "office-chart-line-hide"));
  EXPECT_FALSE(
      window->GetMenuBar()->FindItem(wxXmlResource::GetXRCID("menu_view_show"))->IsChecked());
  Click(W::kToolShow);
  EXPECT_TRUE(settings.visualizeData);
  EXPECT_TRUE(
      window->GetMenuBar()->FindItem(wxXmlResource::GetXRCID("menu_view_show"))->IsChecked());
  // Two switches, one by menu and one by tool, each passed on to the status dialog and the map.
  EXPECT_EQ(Taken(), (Lines{"Status.UpdateColours", "Map.UpdateNodeVisibility",
                            "Status.UpdateColours", "Map.UpdateNodeVisibility"}));

  // A dropdown item without a port only refreshes.
  wxMenu* show = window->GetShowMenu();
  const auto pick = [window, show](size_t position) {
    wxCommandEvent event(wxEVT_MENU, show->FindItemByPosition(position)->GetId());
    window->ProcessWindowEvent(event);
  };
  pick(1);
  EXPECT_TRUE(Shows(W::kToolShow, "office-chart-line"));

  // Two nodes of a replayed log: "Check none" hides both.
  const wxString log = "log:/home/u/logs/run.vmlog";
  replay->port = log;
  replay->replaying = true;
  // Keyed by node number. The replay dialog supplies the devices of the log, so the nodes exist
  // for the window without any being connected.
  replay->records = {{4, Identified(4)}, {6, Identified(6)}};
  window->SelectPort(PortInfo{log, "", 0, 0}, false);
  window->AddShowMenuNode(6);
  window->AddShowMenuNode(4);
  // Three fixed entries plus two nodes. Node 6 was added first but sits at position 4, behind node
  // 4 at position 3; the picks below rely on that.
  ASSERT_EQ(show->GetMenuItemCount(), 5u);
  pick(1);
  EXPECT_FALSE(window->IsNodeShown(4));
  EXPECT_FALSE(window->IsNodeShown(6));
  EXPECT_FALSE(show->FindItemByPosition(3)->IsChecked());
  EXPECT_TRUE(Shows(W::kToolShow, "office-chart-line-some"));
  // One node back by its own item.
  show->FindItemByPosition(4)->Check(true);
  // The mark was set by hand because a real click toggles a checkable item before its command is
  // sent, and the handler is to find the new mark.
  pick(4);
  EXPECT_TRUE(window->IsNodeShown(6));
  EXPECT_FALSE(window->IsNodeShown(4));
  // Position 0 is the counterpart of position 1: node 4 is shown again, and with no node hidden
  // the image goes back from the "some" form to the plain one.
  pick(0);
  EXPECT_TRUE(window->IsNodeShown(4));
  EXPECT_TRUE(Shows(W::kToolShow, "office-chart-line"));
  Taken();
}

}  // namespace velmora::toolbar_and_menus_test
