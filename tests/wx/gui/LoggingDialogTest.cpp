// The logging dialog on the display, made by the main window's registry from
// the program's layout, in default mode. The nodes are simulated behind a
// gateway on a pseudo-terminal that the library opens as a serial port: the
// recordings to file are the library's own writer on that connection, read
// back through the library's replay; the flash requests travel to the nodes,
// whose answers come back through the main window. The lost-sample filling
// and conversion windows, which come later, are recording stand-ins.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "support/TestMounts.h"
#include "support/TextLine.h"
#include "wx/GuiListener.h"
#include "wx/LayoutLookup.h"
#include "wx/LoggingWindow.h"
#include "wx/PortInfo.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtySerialShell.h"
#include "wx/gui/RecordingDialogs.h"
#include "wx/logging/LoggingLayout.h"

namespace velmora::logging_dialog_test {

// Before main, while the program has one thread: the program's own mount
// namespace, so a test can mount a small disk that fills up.
const bool kOwnMounts = test::EnterOwnMountNamespace();

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
namespace layout = logging_layout;
namespace recording = recording_dialogs;
using Kind = test::RecordingListener::Kind;

using test::Line;
std::string Text(const wxString& text) { return text.utf8_string(); }

// Node 5 samples and transmits an accelerometer, which it does not log to
// its flash. Node 6, behind the gateway, reports status and flash logging;
// the tests edit its sampling (OpenNodes) to run on its trigger without
// transmitting.
const wchar_t* const kMotionNodeText =
    L"VelmoraConfig --isRequest=false --dbf=\"DBF --firstLen=5 --dbf=00111\""
    L" --config=\"GlobalSamplingConfig --freq=100\" --config=\"RadioConfig\""
    L" --config=\"AccelConfig\"";
const wchar_t* const kStatusNodeText =
    L"VelmoraConfig --isRequest=false --dbf=\"DBF --firstLen=5 --dbf=000000010001\""
    L" --config=\"StatusConfig\" --config=\"LoggingConfig\"";

constexpr uint32_t kMessages = 20;
constexpr uint32_t kSamplesPerMessage = 4;

class LoggingDialogShell : public gui_shell_fixture::PtySerialShell {
protected:
  void SetUp() override {
    PtySerialShell::SetUp();
    recording::Journal().clear();
    previousFillLoss_ = VelmoraStudio::SetDialogCreator<FillLossDialog>(
        recording::Recorder<FillLossDialog, recording::RecordingFillLoss>(&fillLoss));
    previousConvert_ = VelmoraStudio::SetDialogCreator<ConvertDialog>(
        recording::Recorder<ConvertDialog, recording::RecordingConvert>());
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statuses.push_back(Line(level, " ", Text(text)));
    });
  }
  void TearDown() override {
    ClosePort();
    VelmoraStudio::SetStatusObserver(previousObserver_);
    PtySerialShell::TearDown();
    VelmoraStudio::SetDialogCreator<FillLossDialog>(previousFillLoss_);
    VelmoraStudio::SetDialogCreator<ConvertDialog>(previousConvert_);
  }

  void StartDefaultMode() {
    const auto staged = gui_shell_fixture::StagedResources();
    MakeResources(&staged, nullptr);
    ASSERT_TRUE(Start({L"-n", L"-m", L"0"}));
    window = Window();
    ASSERT_NE(window, nullptr);
    dialog = dynamic_cast<LoggingWindow*>(window->GetLoggingDialog().get());
    ASSERT_NE(dialog, nullptr);
    // The countdowns run only when a test steps them.
    window->TickByHand([] { return int64_t{1'700'000'000}; });
  }

  // The gateway with nodes 5 and 6 on the pseudo-terminal, opened by the
  // library as a serial port, which is the window's selected, connected
  // port before the nodes report (a selection forgets the nodes heard).
  void OpenNodes() {
    test::SimulatedNodeSpec motion(5);
    motion.config = VelmoraConfig(kMotionNodeText);
    motion.serialNr = (uint64_t{static_cast<uint32_t>(motion.hardware)} << 19) | 5;
    test::SimulatedNodeSpec status(6, true);
    status.config = VelmoraConfig(kStatusNodeText);
    status.serialNr = (uint64_t{static_cast<uint32_t>(status.hardware)} << 19) | 6;
    gateway.AddNode(motion);
    gateway.AddNode(status);
    AttachGateway();
    window->GetSettings().portStates[port] = 2;
    window->SelectPort(PortInfo{port, "", 0, 0}, true);
    Settle();
    ASSERT_NO_FATAL_FAILURE(OpenPort());
    ASSERT_TRUE(recorder->WaitFor([](const test::RecordingListener::Events& events) {
      std::set<uint32_t> configured;
      size_t identities = 0;
      for (const auto& e : events) {
        if (e.kind == Kind::Decoded && e.configs && !e.configs->empty()) configured.insert(e.node);
        identities += e.kind == Kind::Service && e.response &&
                      (e.response->GetType() == 2 || e.response->GetType() == 3);
      }
      return configured.count(5) && configured.count(6) && identities >= 4;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
    AnswersIn();
    ASSERT_EQ(window->GetNodeIDs(port), (std::vector<uint32_t>{5, 6}));
    ASSERT_EQ(List()->GetItemCount(), 2);
    // Node 6 as the user edited it in the sensor dialog: sampling on its
    // trigger, keeping its samples. Behind the gateway it then keeps a clock
    // of its own.
    auto sampling = std::make_shared<GlobalSamplingConfig>();
    sampling->triggerSource = 1;
    sampling->transmitEnable = false;
    auto& sensor = window->GetSensorConfigDialog();
    ASSERT_TRUE(sensor);
    ASSERT_EQ(sensor->Store().Current(port).count(6), 1u);
    sensor->Store().Current(port)[6].AddConfig(sampling);
  }

  // Every answer the gateway gave to the requests of validation and of the
  // windows' listing has reached the window; it answers again from here on.
  void AnswersIn() {
    ASSERT_TRUE(test::SilenceGateway(port.ToStdWstring(), gateway, *recorder));
    Settle();
    gateway.SetSilent(false);
  }

  static void Settle() {
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }

  // Logging requests of a type that reached the node so far.
  size_t Requests(uint32_t node, uint8_t type) const {
    const auto state = gateway.Snapshot();
    const auto it = state.commands.find(node);
    if (it == state.commands.end()) return 0;
    return static_cast<size_t>(
        std::count_if(it->second.begin(), it->second.end(), [&](const VelmoraCommands& c) {
          return c.GetGroup() == VelmoraCommandGroups::Logging && c.GetType() == type &&
                 !c.GetIsResponse();
        }));
  }
  // Logging answers of a type the node gave so far, as the library heard them.
  static size_t Answers(const test::RecordingListener::Events& events, uint32_t node,
                        uint8_t type) {
    size_t n = 0;
    for (const auto& e : events) {
      if (e.kind != Kind::Decoded || e.node != node || !e.commands) continue;
      n += static_cast<size_t>(
          std::count_if(e.commands->begin(), e.commands->end(), [&](const VelmoraCommands& c) {
            return c.GetIsResponse() && c.GetGroup() == VelmoraCommandGroups::Logging &&
                   c.GetType() == type;
          }));
    }
    return n;
  }
  // Waits until the nodes have answered `count` requests of the type each
  // (counted over the whole test) and the window has taken the answers in.
  void AwaitAnswers(const std::vector<uint32_t>& nodes, uint8_t type, size_t count) {
    ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return std::all_of(nodes.begin(), nodes.end(),
                         [&](uint32_t node) { return Answers(events, node, type) >= count; });
    })) << type;
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
  }

  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  wxCheckedListCtrl* List() const { return dialog->GetFlashNodeList(); }
  void Click(const XrcControl& control) {
    auto* button = Control<wxButton>(control);
    ASSERT_NE(button, nullptr) << control.name;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    Settle();
  }
  void Tick(const XrcControl& control, bool checked) {
    auto* box = Control<wxCheckBox>(control);
    ASSERT_NE(box, nullptr) << control.name;
    box->SetValue(checked);
    wxCommandEvent tick(wxEVT_CHECKBOX, box->GetId());
    tick.SetEventObject(box);
    tick.SetInt(checked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(tick);
    Settle();
  }
  void SetTimer(const XrcControl& hours, const XrcControl& minutes, const XrcControl& seconds,
                int h, int m, int s) {
    Control<wxSpinCtrl>(hours)->SetValue(h);
    Control<wxSpinCtrl>(minutes)->SetValue(m);
    Control<wxSpinCtrl>(seconds)->SetValue(s);
  }
  // The list as lines: "x" checked, then the columns after the check box.
  Lines Rows() const {
    Lines rows;
    wxCheckedListCtrl* list = List();
    for (long row = 0; row < list->GetItemCount(); ++row) {
      std::string line = list->IsChecked(row) ? "x" : "-";
      for (int column = 1; column < list->GetColumnCount(); ++column)
        line += "|" + Text(list->GetItemText(row, column));
      rows.push_back(line);
    }
    return rows;
  }
  // The info bar's message with its lines joined by blanks (the bar wraps
  // the text to its width); empty while it is hidden.
  wxString InfoText() const {
    wxInfoBarGeneric* bar = dialog->GetInfoBar();
    if (!bar || !bar->IsShown()) return wxString();
    for (wxWindow* child : bar->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) {
        wxString label = text->GetLabel();
        label.Replace("\n", " ");
        return label;
      }
    }
    return wxString();
  }
  Lines TakenStatus() {
    Settle();
    Lines taken;
    taken.swap(statuses);
    return taken;
  }
  Lines TakenJournal() {
    Settle();
    Lines taken;
    taken.swap(recording::Journal());
    return taken;
  }
  // Samples of node 5 among the events.
  static size_t HeardSamples(const test::RecordingListener::Events& events) {
    size_t n = 0;
    for (const auto& e : events) {
      if (e.kind == Kind::Decoded && e.node == 5 && e.samples) n += e.samples->size();
    }
    return n;
  }
  void ScreenshotDialog(const std::string& name) {
    // Above the main window, or the screen shows the main window's pixels.
    dialog->Show();
    dialog->Raise();
    Settle();
    wxYield();
    gui_shell_fixture::SaveScreenshot(*dialog, name);
  }

  VelmoraStudio* window = nullptr;
  LoggingWindow* dialog = nullptr;
  recording::RecordingFillLoss* fillLoss = nullptr;
  Lines statuses;

private:
  VelmoraStudio::DialogCreator<FillLossDialog> previousFillLoss_;
  VelmoraStudio::DialogCreator<ConvertDialog> previousConvert_;
  VelmoraStudio::StatusObserver previousObserver_;
};

TEST_F(LoggingDialogShell, TheRegistryBuildsTheDialogFromTheLayout) {
  StartDefaultMode();
  EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                          [](const std::string& s) { return s.rfind("4 ", 0) == 0; }),
            0)
      << testing::PrintToString(statuses);
  // Default mode offers no "Append to File"; a stored append shows as
  // auto-number, not as the first entry (which would overwrite).
  auto* exist = Control<wxChoice>(layout::kExistBehaviour);
  ASSERT_NE(exist, nullptr);
  EXPECT_EQ(exist->GetCount(), 4u);
  EXPECT_EQ(exist->FindString("Append to File"), wxNOT_FOUND);
  window->GetSettings().loggingExists = 1;
  dialog->LoadLoggingSettings();
  EXPECT_EQ(exist->GetStringSelection(), "Auto-Number");

  wxAuiToolBar* tools = dialog->GetPageToolbar();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->GetToolCount(), 2u);
  EXPECT_EQ(tools->FindToolByIndex(0)->GetLabel(), "Log to File");
  EXPECT_EQ(tools->FindToolByIndex(1)->GetLabel(), "Log to Flash");
  dialog->ShowTab(1);
  Settle();
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(Control<wxSimplebook>(layout::kBook)->GetSelection(), 1);
  EXPECT_TRUE(tools->GetToolToggled(tools->FindToolByIndex(1)->GetId()));
  wxListItem header;
  header.SetMask(wxLIST_MASK_TEXT);
  Lines headers;
  for (int column = 1; column < List()->GetColumnCount(); ++column) {
    List()->GetColumn(column, header);
    headers.push_back(Text(header.GetText()));
  }
  EXPECT_EQ(headers, (Lines{"\u25B6 ", "NodeID", "Timer", "Logging Data From:"}));
  // Without a selected port neither page works; the Record tool stores the
  // settings and shows the file page.
  EXPECT_FALSE(Control<wxWindow>(layout::kFilePage)->IsEnabled());
  EXPECT_FALSE(Control<wxButton>(layout::kFileStart)->IsEnabled());
  Control<wxTextCtrl>(layout::kFileName)->SetValue("tool.csv");
  wxCommandEvent record(wxEVT_TOOL);
  window->OnRecordTool(record);
  Settle();
  EXPECT_EQ(window->GetSettings().loggingDest, "tool.csv");
  EXPECT_EQ(Control<wxSimplebook>(layout::kBook)->GetSelection(), 0);
}

TEST_F(LoggingDialogShell, ALayoutWithoutAControlIsReportedOnceAndNothingBreaks) {
  const auto files = gui_shell_fixture::WithReplacedText(
      gui_shell_fixture::StagedResources(), "VelmoraStudio.xrc",
      "name=\"config_logging_flash_node_panel\"", "name=\"renamed_panel\"");
  MakeResources(&files, nullptr);
  ASSERT_TRUE(Start({L"-n", L"-m", L"0"}));
  window = Window();
  ASSERT_NE(window, nullptr);
  dialog = dynamic_cast<LoggingWindow*>(window->GetLoggingDialog().get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetFlashNodeList(), nullptr);
  window->GetSettings().portStates["/dev/ttyUSB7"] = 2;
  window->SelectPort(PortInfo{"/dev/ttyUSB7", "", 0, 0}, true);
  dialog->ShowTab(1);
  dialog->UpdateFlashTimer("/dev/ttyUSB7", 5, 30);
  Settle();
  EXPECT_EQ(
      std::count(statuses.begin(), statuses.end(), "4 Logging: Constructor resource unavailable"),
      1)
      << testing::PrintToString(statuses);
  EXPECT_EQ(Control<wxSimplebook>(layout::kBook)->GetSelection(), 1);
}

TEST_F(LoggingDialogShell, StoringRefusesBadSettingsAndKeepsGoodOnes) {
  StartDefaultMode();
  auto* name = Control<wxTextCtrl>(layout::kFileName);
  auto* interval = Control<wxTextCtrl>(layout::kInterval);
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.loggingFillLoss = false;
  settings.loggingConvert = false;
  dialog->LoadLoggingSettings();
  name->SetValue("a|b.vmlog");
  Tick(layout::kUseTimer, true);
  SetTimer(layout::kTimerHour, layout::kTimerMin, layout::kTimerSec, 0, 0, 0);
  Tick(layout::kIntervalEnable, true);
  interval->SetValue("2048");
  Control<wxChoice>(layout::kIntervalType)->SetSelection(0);
  // Without a selected port the page's buttons do nothing: the store is
  // asked for directly.
  Click(layout::kSave);
  EXPECT_EQ(InfoText(), "");
  EXPECT_FALSE(dialog->StoreLoggingSettings());
  EXPECT_EQ(InfoText(),
            "Invalid character(s) in filename! A minimum timer duration of 1 second is "
            "required! Invalid value!");
  EXPECT_EQ(name->GetBackgroundColour(), wxColour(255, 0, 0));
  EXPECT_EQ(interval->GetBackgroundColour(), wxColour(255, 0, 0));
  EXPECT_EQ(settings.loggingDest, "logfile.vmlog");
  ScreenshotDialog("logging-refused");

  // A bare name goes to the working directory, which takes files.
  name->SetValue("walk.vmlog");
  SetTimer(layout::kTimerHour, layout::kTimerMin, layout::kTimerSec, 0, 1, 30);
  interval->SetValue("2047");
  Control<wxChoice>(layout::kCompression)->SetSelection(2);
  EXPECT_TRUE(dialog->StoreLoggingSettings());
  EXPECT_EQ(InfoText(), "");
  EXPECT_NE(name->GetBackgroundColour(), wxColour(255, 0, 0));
  EXPECT_EQ(settings.loggingDest, "walk.vmlog.bz2");
  EXPECT_TRUE(settings.loggingUseTimer);
  EXPECT_EQ(settings.loggingTimerSeconds, 90);
  EXPECT_EQ(settings.loggingInterval, 2047);
  EXPECT_EQ(settings.loggingIntervalType, 0);
  // The Record dropdown's timer choice follows.
  EXPECT_EQ(window->GetRecordMenu()->FindItemByPosition(7)->GetItemLabelText(),
            "Custom (00:01:30)");
  EXPECT_TRUE(window->GetRecordMenu()->FindItemByPosition(7)->IsChecked());
  // Loading shows the name without its compression, which the choice holds.
  dialog->LoadLoggingSettings();
  EXPECT_EQ(name->GetValue(), "walk.vmlog");
  EXPECT_EQ(Control<wxChoice>(layout::kCompression)->GetSelection(), 2);
}

TEST_F(LoggingDialogShell, ARecordingToFileWritesTheStreamAndHandsTheLogOn) {
  StartDefaultMode();
  OpenNodes();
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.loggingStartFlash = false;
  settings.loggingFillLoss = true;
  settings.loggingConvert = true;
  settings.loggingDest = "walk.vmlog";
  settings.loggingUseTimer = true;
  settings.loggingTimerSeconds = 90;
  dialog->LoadLoggingSettings();
  TakenStatus();
  Click(layout::kFileStart);
  // Node 6 does not transmit and keeps a clock of its own: before filling
  // is planned, the user is asked twice (and the script says yes).
  EXPECT_EQ(Prompts(), (std::vector<wxString>{
                           "The following nodes are not enabled or transmitting data:\n6\n\n"
                           "Continue anyway?",
                           "The following nodes are not configured to sample synchronous:\n6\n\n"
                           "Continue anyway?"}));
  ASSERT_TRUE(dialog->IsFileLogging(port));
  EXPECT_TRUE(dialog->IsFileLogging(wxString()));
  EXPECT_TRUE(dialog->IsFileTimerActive(port));
  // Filling reads the nodes' flash logs: they log along, without a timer
  // of their own.
  AwaitAnswers({5, 6}, LoggingStart, 1);
  const Lines started = TakenStatus();
  EXPECT_NE(std::find(started.begin(), started.end(),
                      "2 Logging to file started for " + Text(port) +
                          ", using logfile: walk_1.vmlog, timer started with 00:01:30."),
            started.end())
      << testing::PrintToString(started);
  EXPECT_TRUE(window->GetFlashTimers().empty());
  EXPECT_TRUE(dialog->IsFlashLogging(port, 5));
  EXPECT_EQ(Control<wxButton>(layout::kFileStart)->GetLabel(), "Stop");
  EXPECT_FALSE(Control<wxTextCtrl>(layout::kFileName)->IsEnabled());

  gateway.StreamSamples(5, 0, kSamplesPerMessage, kMessages);
  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    return HeardSamples(events) >= kMessages * kSamplesPerMessage;
  }));
  test::DrainIoThread(AsyncThread::Listen);
  Click(layout::kFileStart);
  test::DrainIoThread(AsyncThread::Logging);
  EXPECT_FALSE(dialog->IsFileLogging(port));
  EXPECT_FALSE(dialog->IsFileTimerActive(port));
  AwaitAnswers({5, 6}, LoggingStop, 1);
  const Lines stopped = TakenStatus();
  EXPECT_NE(std::find(stopped.begin(), stopped.end(),
                      "2 Logging to file stopped for " + Text(port) + ", timer canceled."),
            stopped.end())
      << testing::PrintToString(stopped);
  EXPECT_FALSE(dialog->IsFlashLogging(port, 5));
  // Filling comes first; the conversion follows it there.
  const Lines handed = TakenJournal();
  EXPECT_EQ(std::count_if(handed.begin(), handed.end(),
                          [](const std::string& line) {
                            return line.rfind("FillLoss.CreateFillLossItem", 0) == 0;
                          }),
            1)
      << testing::PrintToString(handed);
  EXPECT_NE(std::find(handed.begin(), handed.end(),
                      "FillLoss.CreateFillLossItem walk_1.vmlog " + Text(port) + " 1"),
            handed.end());

  // The writer numbers even the first file; it holds every sample the node
  // sent, in order.
  ASSERT_TRUE(std::filesystem::exists("walk_1.vmlog"));
  ASSERT_TRUE(ReplayUpdate(LogReaderSettings(L"walk_1.vmlog", 5000, false, LogFileType::ByName)));
  const auto replayed = ReplayGetSamples(L"walk_1.vmlog", 1000);
  ASSERT_EQ(replayed.count(5), 1u);
  const std::vector<Sample>& samples = replayed.at(5);
  ASSERT_EQ(samples.size(), size_t{kMessages * kSamplesPerMessage});
  // A message's samples share its sequence number.
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_TRUE(samples[i].hasAccelerometer) << i;
    EXPECT_EQ(samples[i].seqNr, samples[0].seqNr + i / kSamplesPerMessage) << i;
  }
  ReplayRemove(L"walk_1.vmlog");
}

// A recording onto a disk that fills up while the node streams: the status
// list says at once that the file stopped and why, with the port's name, and
// the recording ends as a stop ends it: the dialog and the Record tool show
// it stopped, while the port stays open. (The full disk was found only when
// the file closed; later the recording went on showing as running, and the
// Record tool offered to stop a file that took nothing.)
TEST_F(LoggingDialogShell, ADiskThatFillsUpStopsTheFileAndTheStatusListSaysWhy) {
  if (!kOwnMounts) GTEST_SKIP() << test::MountNamespaceProblem();
  test::TempDir dir;
  test::TmpfsMount disk(dir.Path() / "disk", 16 * 1024, false);
  ASSERT_TRUE(disk.Ok()) << disk.Problem();
  StartDefaultMode();
  OpenNodes();
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.loggingStartFlash = false;
  settings.loggingFillLoss = false;
  settings.loggingConvert = false;
  const std::string file = (disk.Folder() / "walk.csv").string();
  settings.loggingDest = wxString::FromUTF8(file);
  settings.loggingExists = 0;
  dialog->LoadLoggingSettings();
  ASSERT_TRUE(dialog->StartStopFileLogging(port, true, 0));
  TakenStatus();
  const std::string said = "0 " + Text(port) + ": Logging to file stopped: writing \"" + file +
                           "\" failed: No space left on device";
  const auto recordHelp = [&] {
    return Text(
        window->GetToolbar()->GetToolShortHelp(window->GetToolId(VelmoraStudio::kToolRecord)));
  };
  EXPECT_EQ(recordHelp(), "Finish logging to file.");
  const auto stream = [&] {
    const size_t before = HeardSamples(recorder->All());
    gateway.StreamSamples(5, 0, kSamplesPerMessage, 20);
    ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return HeardSamples(events) >= before + 20 * kSamplesPerMessage;
    }));
    test::DrainIoThread(AsyncThread::Logging);
    test::DrainIoThread(AsyncThread::Listen);
  };
  Lines heard;
  for (int batch = 0; batch < 200 && heard.empty(); ++batch) {
    stream();
    for (const std::string& line : TakenStatus()) {
      if (line.find("Logging to file stopped") != std::string::npos) heard.push_back(line);
    }
  }
  EXPECT_EQ(heard, (Lines{said, "2 Logging to file stopped for " + Text(port) + "."}));
  EXPECT_FALSE(dialog->IsFileLogging(port));
  EXPECT_FALSE(dialog->IsFileLogging(wxString()));
  EXPECT_EQ(recordHelp(), "Start logging to file.");
  EXPECT_TRUE(ConnectionFind(port.ToStdWstring()));
  const auto open = window->GetGuiListener()->OpenPorts();
  EXPECT_NE(std::find(open.begin(), open.end(), port.ToStdWstring()), open.end());
  // The port goes on without a recording; the Record tool starts a new one.
  stream();
  for (const std::string& line : TakenStatus())
    EXPECT_EQ(line.find("Logging to file"), std::string::npos) << line;
  settings.loggingDest = wxString(dir.File("again.csv"));
  dialog->LoadLoggingSettings();
  ASSERT_TRUE(dialog->StartStopFileLogging(port, true, 0));
  EXPECT_TRUE(dialog->IsFileLogging(port));
  EXPECT_EQ(recordHelp(), "Finish logging to file.");
  ASSERT_TRUE(dialog->StartStopFileLogging(port, false, 0));
}

TEST_F(LoggingDialogShell, AStopHandsANativeLogToConversionWithoutFilling) {
  StartDefaultMode();
  OpenNodes();
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.loggingStartFlash = false;
  settings.loggingFillLoss = false;
  settings.loggingConvert = true;
  settings.loggingDest = "first.vmlog";
  dialog->LoadLoggingSettings();
  settings.loggingExists = 0;
  dialog->LoadLoggingSettings();
  TakenJournal();
  ASSERT_TRUE(dialog->StartStopFileLogging(port, true, 0));
  // Closing the main window while a port logs to file asks first; No keeps
  // it open.
  std::vector<wxString> questions;
  Prompter::SetScript([&](const wxString& message, const wxString&, long) {
    questions.push_back(message);
    return wxNO;
  });
  window->Close();
  Settle();
  ASSERT_EQ(Window(), window);
  EXPECT_EQ(questions, std::vector<wxString>{"Logging to file is active!\nContinue?"});
  Prompter::SetScript([](const wxString&, const wxString&, long) { return wxYES; });
  ASSERT_TRUE(dialog->StartStopFileLogging(port, false, 0));
  EXPECT_EQ(TakenJournal(), (Lines{"Convert.StartConvert first.vmlog 0"}));
  // A CSV recording hands nothing on.
  settings.loggingDest = "second.csv";
  dialog->LoadLoggingSettings();
  ASSERT_TRUE(dialog->StartStopFileLogging(port, true, 0));
  ASSERT_TRUE(dialog->StartStopFileLogging(port, false, 0));
  EXPECT_EQ(TakenJournal(), Lines{});
  EXPECT_EQ(TakenStatus().back(), "2 Logging to file stopped for " + Text(port) + ".");
}

TEST_F(LoggingDialogShell, StartsThatCannotRunLeaveNothingRunning) {
  StartDefaultMode();
  OpenNodes();
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.loggingStartFlash = false;
  settings.loggingFillLoss = true;
  const struct {
    const char* dest;
    bool fillLossActive;
    std::vector<int> answers;  // to the node questions, in turn
    const char* info;
  } cases[] = {
      {"walk.mat", false, {}, "Number of samples not specified for MAT Settings."},
      {"walk.vmlog", true, {}, "Fill-loss is still active!"},
      {"walk.vmlog", false, {wxNO}, ""},
      {"walk.vmlog", false, {wxYES, wxNO}, ""},
  };
  window->GetFillLossDialog();
  ASSERT_NE(fillLoss, nullptr);
  for (const auto& c : cases) {
    settings.loggingDest = c.dest;
    dialog->LoadLoggingSettings();
    fillLoss->fillLossActive = c.fillLossActive;
    size_t asked = 0;
    Prompter::SetScript([&](const wxString&, const wxString&, long) {
      return asked < c.answers.size() ? c.answers[asked++] : wxYES;
    });
    TakenStatus();
    EXPECT_FALSE(dialog->StartStopFileLogging(port, true, 0)) << c.dest;
    EXPECT_EQ(InfoText(), c.info) << c.dest;
    EXPECT_FALSE(dialog->IsFileLogging(port)) << c.dest;
    EXPECT_EQ(TakenStatus(), Lines{}) << c.dest;
    EXPECT_EQ(asked, c.answers.size()) << c.dest;
  }
  fillLoss->fillLossActive = false;
  // The Record tool shows the file page when the start did not happen.
  Prompter::SetScript([](const wxString&, const wxString&, long) { return wxNO; });
  dialog->ShowTab(1);
  wxCommandEvent record(wxEVT_TOOL);
  window->OnRecordTool(record);
  Settle();
  EXPECT_EQ(Control<wxSimplebook>(layout::kBook)->GetSelection(), 0);
  EXPECT_FALSE(std::filesystem::exists("walk.vmlog"));
}

TEST_F(LoggingDialogShell, ARefusedStartKeepsTheFlashLoggingItStarted) {
  StartDefaultMode();
  OpenNodes();
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.loggingStartFlash = true;
  settings.loggingFillLoss = false;
  settings.loggingConvert = false;
  settings.loggingExists = 0;
  // The writer cannot open a directory as its file.
  std::filesystem::create_directory("taken.vmlog");
  settings.loggingDest = "taken.vmlog";
  dialog->LoadLoggingSettings();
  TakenStatus();
  EXPECT_FALSE(dialog->StartStopFileLogging(port, true, 0));
  EXPECT_FALSE(dialog->IsFileLogging(port));
  AwaitAnswers({5, 6}, LoggingStart, 1);
  const Lines status = TakenStatus();
  EXPECT_NE(std::find(status.begin(), status.end(),
                      "0 Unable to modify logging settings for " + Text(port) + "."),
            status.end())
      << testing::PrintToString(status);
  // Node 5's accelerometer samples but does not log: named, and started
  // all the same.
  EXPECT_NE(std::find(status.begin(), status.end(),
                      "1 The following nodes have no sensors configured to log to flash: 5"),
            status.end())
      << testing::PrintToString(status);
  EXPECT_TRUE(dialog->IsFlashLogging(port, 5));
  EXPECT_TRUE(dialog->IsFlashLogging(port, 6));
  EXPECT_EQ(Requests(5, LoggingStop), 0u);
}

TEST_F(LoggingDialogShell, ClosingThePortStopsItsRecordingAndForgetsItsNodes) {
  StartDefaultMode();
  OpenNodes();
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.loggingStartFlash = false;
  settings.loggingFillLoss = true;
  settings.loggingDest = "closed.vmlog";
  settings.loggingUseTimer = true;
  settings.loggingTimerSeconds = 60;
  dialog->LoadLoggingSettings();
  ASSERT_TRUE(dialog->StartStopFileLogging(port, true, 0));
  dialog->FlashLoggingUpdate(port, 5, true, true, true);
  List()->Check(1, false);
  TakenStatus();
  TakenJournal();

  TakenJournal();
  window->GetSettings().portStates[port] = 0;
  dialog->SerialUpdate(port, false, true);
  Settle();
  EXPECT_FALSE(dialog->IsFileLogging(port));
  EXPECT_EQ(TakenStatus(),
            (Lines{"2 Logging to file stopped for " + Text(port) + ", timer canceled."}));
  EXPECT_EQ(TakenJournal(),
            (Lines{"FillLoss.CreateFillLossItem closed_1.vmlog " + Text(port) + " 1"}));
  EXPECT_FALSE(dialog->IsFlashLogging(port, 5));
  // Reopened, every node is listed checked again.
  window->GetSettings().portStates[port] = 2;
  dialog->SerialUpdate(port, true, true);
  EXPECT_EQ(Rows(), (Lines{"x| |5||", "x| |6||Status."}));
}

// The file timer ends a recording while another port is selected: the
// flash logging that ran along stops on the recording's own nodes, as they
// were checked when the list last showed them.
TEST_F(LoggingDialogShell, AFinishedFileTimerStopsTheFlashLoggingOfItsOwnPort) {
  StartDefaultMode();
  OpenNodes();
  auto now = std::chrono::system_clock::from_time_t(1'700'000'000);
  window->SetTrafficClock([&] { return now; });
  window->TickByHand(
      [&] { return static_cast<int64_t>(std::chrono::system_clock::to_time_t(now)); });
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.loggingStartFlash = true;
  settings.loggingFillLoss = false;
  settings.loggingConvert = false;
  settings.loggingDest = "timed.vmlog";
  settings.loggingUseTimer = true;
  settings.loggingTimerSeconds = 2;
  dialog->LoadLoggingSettings();
  List()->Check(1, false);
  ASSERT_TRUE(dialog->StartStopFileLogging(port, true, 0));
  AwaitAnswers({5}, LoggingStart, 1);
  EXPECT_EQ(Requests(6, LoggingStart), 0u);

  window->SelectPort(PortInfo{"/dev/ttyUSB7", "", 0, 0}, true);
  Settle();
  EXPECT_EQ(List()->GetItemCount(), 0);
  // The window forgets the nodes of the port it leaves until they are
  // heard from again, as the library reports them.
  for (uint32_t node : {5u, 6u}) window->UpdateNodeList(port.ToStdWstring(), node, false, false);
  Settle();
  TakenStatus();
  for (int second = 0; second < 3; ++second) {
    now += std::chrono::seconds(1);
    window->RunTimerTick();
    Settle();
  }
  EXPECT_FALSE(dialog->IsFileLogging(port));
  AwaitAnswers({5}, LoggingStop, 1);
  EXPECT_EQ(Requests(6, LoggingStop), 0u);
  const Lines status = TakenStatus();
  EXPECT_NE(std::find(status.begin(), status.end(),
                      "2 Logging to file stopped for " + Text(port) + ", timer finished."),
            status.end())
      << testing::PrintToString(status);
  // Back on the port, its check marks are as they were.
  window->SelectPort(PortInfo{port, "", 0, 0}, true);
  for (uint32_t node : {5u, 6u}) window->UpdateNodeList(port.ToStdWstring(), node, false, true);
  Settle();
  EXPECT_EQ(Rows(), (Lines{"x| |5||", "-| |6||Status."}));
}

TEST_F(LoggingDialogShell, FlashLoggingFollowsTheNodesAnswersAndTimers) {
  StartDefaultMode();
  OpenNodes();
  // The nodes' validation asked for their states already.
  const size_t answered5 = Answers(recorder->All(), 5, LoggingState);
  const size_t answered6 = Answers(recorder->All(), 6, LoggingState);
  const size_t asked5 = Requests(5, LoggingState);
  dialog->ShowTab(1);
  // The request is posted to run after the page change.
  Settle();
  // Showing the page asks every node for its state; "not logging" from a
  // node not known yet reports nothing.
  AwaitAnswers({5}, LoggingState, answered5 + 1);
  AwaitAnswers({6}, LoggingState, answered6 + 1);
  EXPECT_EQ(Requests(5, LoggingState), asked5 + 1);
  EXPECT_FALSE(dialog->IsFlashLogging(port, 5));
  EXPECT_TRUE(Control<wxButton>(layout::kFlashStart)->IsEnabled());
  EXPECT_FALSE(Control<wxButton>(layout::kFlashStop)->IsEnabled());
  TakenStatus();

  Tick(layout::kFlashUseTimer, true);
  SetTimer(layout::kFlashTimerHour, layout::kFlashTimerMin, layout::kFlashTimerSec, 0, 5, 0);
  Click(layout::kFlashStart);
  EXPECT_EQ(window->GetSettings().flashTimerSeconds, 300);
  EXPECT_TRUE(window->GetSettings().flashTimerEnabled);
  AwaitAnswers({5, 6}, LoggingStart, 1);
  EXPECT_EQ(TakenStatus(),
            (Lines{"1 The following nodes have no sensors configured to log to flash: 5",
                   "3 Flash log timer started for Node 5 with 00:05:00.",
                   "3 Flash log timer started for Node 6 with 00:05:00.",
                   "2 Node 5: Logging to flash started.", "2 Node 6: Logging to flash started."}));
  EXPECT_EQ(Rows(), (Lines{"x|\u25B6 |5|00:05:00|", "x|\u25B6 |6|00:05:00|Status."}));
  EXPECT_FALSE(Control<wxButton>(layout::kFlashStart)->IsEnabled());
  EXPECT_TRUE(Control<wxButton>(layout::kFlashStop)->IsEnabled());
  ScreenshotDialog("logging-flash");

  // A second start only warns about the node that already logs.
  List()->Check(1, false);
  Click(layout::kFlashStart);
  EXPECT_EQ(TakenStatus(), (Lines{"1 Node 5 is already logging to flash."}));
  EXPECT_EQ(Requests(5, LoggingStart), 1u);

  List()->Check(1, true);
  Click(layout::kFlashStop);
  AwaitAnswers({5, 6}, LoggingStop, 1);
  const Lines stopped = TakenStatus();
  for (const char* line :
       {"3 Flash log timer canceled for Node 5.", "2 Node 5: Logging to flash stopped.",
        "2 Node 6: Logging to flash stopped."})
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), line), stopped.end())
        << line << testing::PrintToString(stopped);
  EXPECT_EQ(Rows(), (Lines{"x| |5||", "x| |6||Status."}));
  EXPECT_TRUE(window->GetFlashTimers().empty());
}

TEST_F(LoggingDialogShell, FlashStartsNeedCheckedNodesAndATimerOfASecond) {
  StartDefaultMode();
  OpenNodes();
  TakenStatus();
  Tick(layout::kFlashUseTimer, true);
  SetTimer(layout::kFlashTimerHour, layout::kFlashTimerMin, layout::kFlashTimerSec, 0, 0, 0);
  Click(layout::kFlashStart);
  EXPECT_EQ(InfoText(), "A minimum timer duration of 1 second is required!");
  Tick(layout::kFlashUseTimer, false);
  List()->CheckAll(false);
  Click(layout::kFlashStart);
  EXPECT_EQ(InfoText(), "");
  EXPECT_EQ(TakenStatus(), (Lines{"1 Unable to start Flash logging: No nodes selected. Check "
                                  "'File -> Record -> Log to Flash'."}));
  ASSERT_TRUE(gateway.WaitIdle());
  EXPECT_EQ(Requests(5, LoggingStart) + Requests(6, LoggingStart), 0u);
}

TEST_F(LoggingDialogShell, TheNodeListShowsOnlyRealNodesOfALivePort) {
  StartDefaultMode();
  OpenNodes();
  EXPECT_EQ(Rows(), (Lines{"x| |5||", "x| |6||Status."}));
  // Broadcast is no node of its own.
  window->UpdateNodeList(port.ToStdWstring(), 0xffff, false, true);
  Settle();
  EXPECT_EQ(List()->GetItemCount(), 2);
  // A node that leaves loses its row and its state. The gateway goes silent
  // first: a late answer of node 6 would list it again.
  ASSERT_TRUE(test::SilenceGateway(port.ToStdWstring(), gateway, *recorder));
  Settle();
  dialog->FlashLoggingUpdate(port, 6, true, true, true);
  window->UpdateNodeList(port.ToStdWstring(), 6, true, true);
  Settle();
  EXPECT_EQ(Rows(), (Lines{"x| |5||"}));
  EXPECT_FALSE(dialog->IsFlashLogging(port, 6));
  // A replayed file has no nodes to log to their flash.
  window->SelectPort(PortInfo{"log:/tmp/walk.vmlog", "", 0, 0}, true);
  Settle();
  EXPECT_EQ(List()->GetItemCount(), 0);
}

}  // namespace velmora::logging_dialog_test
