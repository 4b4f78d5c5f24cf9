// The lost-sample filling dialog on the display, made by the main window's
// registry from the program's layout. A simulated node behind a
// pseudo-terminal that the library opens as a serial port streams while the
// library records the connection's native log; some messages never reach
// the host but stay in the node's flash log. The dialog's queue then has the
// real library fill the file from the flash log over that port, and the
// repaired file is read back with the library's log reader. The conversion
// window, which the filled file is handed to, is a recording stand-in.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/TransformSample.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/LoggedMessages.h"
#include "support/ManualClock.h"
#include "support/SimulatedFlashLog.h"
#include "support/TempDir.h"
#include "wx/FillLossPopup.h"
#include "wx/FillLossWindow.h"
#include "wx/LayoutLookup.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxPiecesBar.h"
#include "wx/fillloss/FillLossLayout.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtyNodePort.h"
#include "wx/gui/RecordingDialogs.h"

namespace velmora::fill_loss_dialog_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using Kind = test::RecordingListener::Kind;
namespace layout = fill_loss_layout;
namespace recording = recording_dialogs;
using namespace std::chrono_literals;

std::string Text(const wxString& text) { return text.utf8_string(); }

constexpr uint32_t kNode = 5;
constexpr uint32_t kMessages = 40;
constexpr uint32_t kSamplesPerMessage = 4;
// The log's creation time and the flash log's, 10 s later (within the
// allowed 60 s).
constexpr int64_t kLogCreated = 1'700'000'000;
constexpr uint32_t kFlashCreated = 1'700'000'010;

std::vector<test::LoggedMessage> MessagesIn(const std::wstring& file) {
  return test::SampleMessagesIn(file, kNode);
}

class FillLossDialogShell : public GuiShell {
protected:
  void TearDown() override {
    if (dialog) {
      for (const auto& item : dialog->Queue().Items()) FillLossStop(item.logFile.ToStdWstring());
    }
    GuiShell::TearDown();
  }

  void StartProgram() {
    ASSERT_TRUE(StartStagedIn(0));
    window = Window();
    ASSERT_NE(window, nullptr);
    dialog = dynamic_cast<FillLossWindow*>(window->GetFillLossDialog().get());
    ASSERT_NE(dialog, nullptr);
  }

  // Node 5 numbers one message per slot and streams four samples per
  // message, logging every one to its flash log, which the listing names.
  void OpenNode() {
    test::SimulatedNodeSpec spec = gui_shell_fixture::NodeSpec(kNode);
    VelmoraConfig config;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 1;
    radio->slotFrequency = 1000;
    config.AddConfig(radio);
    auto global = std::make_shared<GlobalSamplingConfig>();
    global->freq = 4000;
    config.AddConfig(global);
    spec.config = config;
    spec.flashLog = flashLog;
    flashLog->SetListing(L"REC0001.LOG", kFlashCreated);
    node.Open(*window, {spec});
    port = node.Name();
    Settle();
  }

  // Records the connection's native log while the node streams, the
  // messages at `dropped` places lost on the way; the log's path once the
  // writer closed it.
  std::wstring Record(const std::string& name, const std::set<uint32_t>& dropped) {
    flashLog->DropPlaces(dropped);
    LogWriterSettings settings;
    settings.fileSettings = LogWriterFileSettings(true, dir.File(name), ExistBehaviour::Overwrite,
                                                  L"", LogFileType::ByName);
    settings.sourceInfo.createDate = kLogCreated;
    const std::wstring file = LoggingCheckFileName(port.ToStdWstring(), settings);
    EXPECT_TRUE(LoggingUpdate(port.ToStdWstring(), settings));
    node.gateway.StreamSamples(kNode, 0.0, kSamplesPerMessage, kMessages);
    const size_t live = kMessages - dropped.size();
    EXPECT_TRUE(node.recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
               return e.kind == Kind::Decoded && e.node == kNode && e.samples &&
                      !e.samples->empty();
             })) >= live;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    settings.fileSettings.enableLogging = false;
    EXPECT_TRUE(LoggingUpdate(port.ToStdWstring(), settings));
    test::DrainIoThread(AsyncThread::Logging);
    Settle();
    return file;
  }

  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  void Click(const XrcControl& control) {
    gui_shell_fixture::PressButton(dialog, control);
    Settle();
  }
  // Answers the popup; `seen` counts its shows.
  void AnswerPopup(int answer) {
    Prompter::SetModalScript([this, answer](wxDialog& shown) {
      EXPECT_EQ(&shown, dialog->Popup());
      ++popups;
      return answer;
    });
  }
  bool StatusSeen(const std::string& line, std::chrono::milliseconds limit = 20s) {
    return gui_shell_fixture::RunUntil(
        [&] { return std::find(statuses.begin(), statuses.end(), line) != statuses.end(); }, limit);
  }
  Lines TakenJournal() { return std::exchange(recording::Journal(), {}); }
  Lines DetailsMessages() const {
    Lines out;
    auto* list = Control<wxListCtrl>(layout::kStatusList);
    for (long row = 0; list && row < list->GetItemCount(); ++row)
      out.push_back(Text(list->GetItemText(row, 1)));
    return out;
  }
  wxString StatusLine() const { return Control<wxStaticText>(layout::kStatus)->GetLabel(); }
  void SaveShot(const std::string& name) {
    const wxImage image = gui_shell_fixture::ClientImage(*dialog);
    const wxString path = gui_shell_fixture::ScreenshotFolder() + "/screenshot-" + name + ".png";
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  }

  VelmoraStudio* window = nullptr;
  FillLossWindow* dialog = nullptr;
  wxString port;
  Lines statuses;
  gui_shell_fixture::StatusLines statusLines{statuses};
  int popups = 0;
  std::shared_ptr<test::SimulatedFlashLog> flashLog = std::make_shared<test::SimulatedFlashLog>();
  test::TempDir dir;
  test::IoThreadsGuard threads;
  gui_shell_fixture::PtyNodePort node;

  recording::RecordingInPlace<ConvertDialog, recording::RecordingConvert> recordedConvert;
};

TEST_F(FillLossDialogShell, TheRegistryBuildsTheDialogAndTheMenuRaisesIt) {
  StartProgram();
  ASSERT_NE(dialog->PiecesBar(), nullptr);
  ASSERT_NE(dialog->Popup(), nullptr);
  EXPECT_TRUE(std::none_of(statuses.begin(), statuses.end(), [](const std::string& s) {
    return s.rfind("4 ", 0) == 0;
  })) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{}) << "the layout loads without a word";
  EXPECT_FALSE(dialog->IsShown());
  wxCommandEvent menu(wxEVT_MENU, wxXmlResource::GetXRCID("menu_file_fill_loss"));
  window->ProcessWindowEvent(menu);
  Settle();
  EXPECT_TRUE(dialog->IsShown());
  // Idle: Start and the options are enabled, Stop is not, the empty port
  // choice neither.
  EXPECT_TRUE(Control<wxButton>(layout::kStart)->IsEnabled());
  EXPECT_FALSE(Control<wxButton>(layout::kStop)->IsEnabled());
  EXPECT_FALSE(Control<wxChoice>(layout::kPort)->IsEnabled());
  EXPECT_EQ(Text(Control<wxTextCtrl>(layout::kSlots)->GetValue()), "0");
  EXPECT_EQ(Text(Control<wxTextCtrl>(layout::kFlashDiff)->GetValue()), "60");
  // Closing only hides it.
  dialog->Close();
  Settle();
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(window->GetFillLossDialog().get(), static_cast<FillLossDialog*>(dialog));
}

TEST_F(FillLossDialogShell, StartChecksTheFilesAndThePort) {
  StartProgram();
  VelmoraStudioConfig& settings = window->GetSettings();
  // Fresh settings: one empty path.
  ASSERT_EQ(dialog->SourceFiles(), (std::vector<wxString>{""}));
  Click(layout::kStart);
  EXPECT_EQ(Text(StatusLine()), "Sourcefile does not exist or is not writable.");
  EXPECT_TRUE(dialog->Queue().Empty());

  // Ports as the main window reports them: descending, "log:" never, the
  // description behind the port.
  const std::wstring good = dir.File("good.vmlog");
  test::WriteFileBytes(good, {'V', 'M', 'L', 'O', 'G'});
  auto* connections = dynamic_cast<ConnectionDialog*>(window->GetConnectionDialog().get());
  ASSERT_NE(connections, nullptr);
  settings.portStates["/dev/ttyUSB0"] = 2;
  settings.portStates["/dev/ttyUSB1"] = 0;
  for (const char* opened : {"/dev/ttyUSB1", "log:/tmp/walk.vmlog", "/dev/ttyUSB0", "/dev/ttyACM0"})
    dialog->OnSerialUpdate(opened, true, true);
  dialog->OnSerialUpdate("/dev/ttyACM0", false, true);
  dialog->OnSerialUpdate("/dev/ttyS9", true, false);  // a selection changes nothing
  auto* choice = Control<wxChoice>(layout::kPort);
  Lines entries;
  for (unsigned i = 0; i < choice->GetCount(); ++i) entries.push_back(Text(choice->GetString(i)));
  EXPECT_EQ(entries, (Lines{"/dev/ttyUSB1", "/dev/ttyUSB0"}));
  EXPECT_EQ(choice->GetSelection(), 0);
  EXPECT_TRUE(choice->IsEnabled());

  // A file that is fine through a port in state 0: the files are stored.
  Prompter::SetPathScript([&](const wxString& message, const wxString&, const wxString& filter) {
    EXPECT_EQ(Text(message), "Open file...");
    EXPECT_EQ(Text(filter), "Velmora Log File (*.vmlog*)|*.vmlog*;*.VMLOG*|All Files (*.*)|*.*");
    return wxString(good);
  });
  Click(layout::kSourceButton);
  EXPECT_EQ(Control<wxTextCtrl>(layout::kSource)->GetValue(), wxString(good));
  Click(layout::kStart);
  EXPECT_EQ(Text(StatusLine()), "Port is invalid or not connected.");
  EXPECT_EQ(settings.fillLossSources, (std::vector<wxString>{good}));
  EXPECT_TRUE(dialog->Queue().Empty());

  // The export option on: the files may be exported unfilled.
  Control<wxCheckBox>(layout::kConvert)->SetValue(true);
  Prompter::SetScript([&](const wxString& message, const wxString& caption, long) {
    EXPECT_EQ(Text(caption), "Start Export");
    statuses.push_back("asked " + Text(message));
    return wxYES;
  });
  Click(layout::kStart);
  EXPECT_NE(
      std::find(statuses.begin(), statuses.end(), "asked Invalid settings.\nContinue with export?"),
      statuses.end());
  EXPECT_EQ(Text(StatusLine()), "Exporting started.");
  EXPECT_EQ(TakenJournal(), (Lines{"Convert.StartConvert " + Text(good) + " 1"}));
  EXPECT_EQ(DetailsMessages().back(), "Exporting started.");
  // The conversion window's word on it reaches the idle dialog.
  dialog->UpdateFillLossText("Exporting finished.");
  EXPECT_EQ(Text(StatusLine()), "Exporting finished.");
}

TEST_F(FillLossDialogShell, OptionFieldsStoreWhatTheLibraryWillRun) {
  StartProgram();
  VelmoraStudioConfig& settings = window->GetSettings();
  auto* slots = Control<wxTextCtrl>(layout::kSlots);
  auto* flashDiff = Control<wxTextCtrl>(layout::kFlashDiff);
  const struct {
    wxTextCtrl* field;
    const char* text;
    int32_t slots;
    int32_t flashDiff;
  } steps[] = {
      {slots, "255", 255, 60}, {slots, "300", 255, 60},   {slots, "-1", 255, 60},
      {slots, "abc", 255, 60}, {slots, "7", 7, 60},       {flashDiff, "90", 7, 90},
      {flashDiff, "", 7, 90},  {flashDiff, "1e3", 7, 90},
  };
  for (const auto& step : steps) {
    step.field->SetValue(step.text);  // raises the change event
    EXPECT_EQ(settings.fillLossSlots, step.slots) << step.text;
    EXPECT_EQ(settings.fillLossMaxFlashDiff, step.flashDiff) << step.text;
  }
  auto* backup = Control<wxCheckBox>(layout::kBackup);
  backup->SetValue(true);
  wxCommandEvent toggled(wxEVT_CHECKBOX, backup->GetId());
  toggled.SetInt(1);
  toggled.SetEventObject(backup);
  backup->GetEventHandler()->ProcessEvent(toggled);
  EXPECT_TRUE(settings.fillLossBackup);
}

TEST_F(FillLossDialogShell, ThePopupsAnswersQueueOrOfferTheExport) {
  StartProgram();
  VelmoraStudioConfig& settings = window->GetSettings();
  const std::wstring file = dir.File("walk.vmlog");
  test::WriteFileBytes(file, {'V', 'M', 'L', 'O', 'G'});
  Lines asked;
  Prompter::SetScript([&](const wxString& message, const wxString&, long) {
    asked.push_back(Text(message));
    return wxNO;
  });

  // Cancel with the export option off: nothing but the controls.
  settings.fillLossConvert = false;
  AnswerPopup(0);
  dialog->CreateFillLossItem(file, "/dev/ttyUSB0", true);
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(dialog->Queue().Empty());
  EXPECT_FALSE(settings.fillLossConvert) << "Cancel stores nothing";

  // Cancel with it on: the export question.
  settings.fillLossConvert = true;
  dialog->CreateFillLossItem(file, "/dev/ttyUSB0", false);
  EXPECT_EQ(asked, (Lines{"Fill-loss of walk.vmlog canceled.\nContinue with export?"}));
  asked.clear();

  // Continue on a port that is not connected, with export: the question
  // says the settings are invalid.
  AnswerPopup(1);
  dialog->CreateFillLossItem(file, "/dev/ttyUSB0", true);
  EXPECT_EQ(asked, (Lines{"Fill-loss of walk.vmlog has invalid settings.\nContinue with export?"}));
  EXPECT_TRUE(dialog->Queue().Empty());
  EXPECT_EQ(dialog->SourceFiles(), (std::vector<wxString>{file}));
  asked.clear();

  // Continue with a connected port, shown with its description: queued
  // with the port as passed, the export option taken from the recording.
  settings.portStates["/dev/ttyUSB0"] = 2;
  dialog->OnSerialUpdate("/dev/ttyUSB7", true, true);
  dialog->OnSerialUpdate("/dev/ttyUSB0", true, true);
  dialog->CreateFillLossItem(file, "/dev/ttyUSB0", false);
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(dialog->Queue().Items().size(), 1u);
  EXPECT_EQ(dialog->Queue().First()->portName, "/dev/ttyUSB0");
  EXPECT_FALSE(dialog->Queue().First()->exportAfter);
  EXPECT_TRUE(dialog->IsFillLossActive("/dev/ttyUSB0"));
  EXPECT_TRUE(dialog->IsFillLossActive(""));
  EXPECT_FALSE(dialog->IsFillLossActive("/dev/ttyUSB7"));
  EXPECT_TRUE(dialog->TimerRunning());
  EXPECT_EQ(Text(Control<wxStaticText>(layout::kSourceLabel)->GetLabel()), "walk.vmlog");
  EXPECT_FALSE(Control<wxButton>(layout::kStart)->IsEnabled());
  EXPECT_TRUE(Control<wxButton>(layout::kStop)->IsEnabled());

  // The main window asks before it closes while a job is queued.
  Prompter::SetScript([&](const wxString& message, const wxString&, long) {
    asked.push_back(Text(message));
    return wxNO;
  });
  window->Close();
  Settle();
  EXPECT_EQ(asked, (Lines{"Fill-loss is active!\nContinue?"}));
  EXPECT_TRUE(window->IsShown());
  Prompter::SetScript([](const wxString&, const wxString&, long) { return wxYES; });
  // The job's start over a port nobody opened ends it; stop it anyway.
  Click(layout::kStop);
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return dialog->Queue().Empty(); }, 30s));
}

TEST_F(FillLossDialogShell, ARecordingWithLossesIsFilledFromTheNodesFlashLog) {
  StartProgram();
  ASSERT_NO_FATAL_FAILURE(OpenNode());
  auto* choice = Control<wxChoice>(layout::kPort);
  ASSERT_NE(choice->FindString(port), wxNOT_FOUND) << "the opened port is offered";
  window->GetSettings().autoOpenExportWindow = false;
  const std::set<uint32_t> dropped{7, 15, 16, 17, 31};
  const std::wstring file = Record("trial.vmlog", dropped);
  ASSERT_EQ(MessagesIn(file).size(), kMessages - dropped.size()) << "the gaps are in the log";
  dialog->Show();
  Settle();

  // As after the recording: the popup asked (shown for its picture), the
  // user continues with export.
  Prompter::SetModalScript([this](wxDialog& shown) {
    EXPECT_EQ(&shown, dialog->Popup());
    ++popups;
    // Its picture once it painted.
    bool painted = false;
    shown.Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
      painted = true;
      event.Skip();
    });
    shown.Show();
    EXPECT_TRUE(gui_shell_fixture::RunUntil([&] { return painted; }));
    Settle();
    const wxString path = gui_shell_fixture::ScreenshotFolder() + "/screenshot-fill-loss-popup.png";
    EXPECT_TRUE(gui_shell_fixture::ClientImage(shown).SaveFile(path, wxBITMAP_TYPE_PNG));
    shown.Hide();
    return 1;
  });
  dialog->CreateFillLossItem(file, port, true);
  EXPECT_EQ(popups, 1);
  ASSERT_TRUE(dialog->IsFillLossActive(port));
  ASSERT_TRUE(StatusSeen("3 Filling sample loss of 'trial.vmlog'..."));
  EXPECT_FALSE(Control<wxButton>(layout::kStart)->IsEnabled());
  ASSERT_TRUE(StatusSeen("3 Filling sample loss of 'trial.vmlog' finished.", 120s))
      << testing::PrintToString(statuses);
  // The next tick lets the job go and hands the file on.
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return !recording::Journal().empty(); }));
  EXPECT_EQ(TakenJournal(), (Lines{"Convert.StartConvert " + Text(wxString(file)) + " 1"}));
  EXPECT_TRUE(dialog->Queue().Empty());
  EXPECT_FALSE(FillLossIsActive(file));
  EXPECT_TRUE(Control<wxButton>(layout::kStart)->IsEnabled());

  // Every message the node streamed is in the file again, in order.
  std::vector<test::LoggedMessage> streamed;
  for (const auto& [value, payload] : flashLog->Logged()) streamed.push_back({value, payload});
  ASSERT_EQ(streamed.size(), kMessages);
  EXPECT_EQ(MessagesIn(file), streamed);

  // One row for the node, its pieces merged, its total shown; the details
  // hold the job's messages.
  const PiecesRows& rows = dialog->PiecesBar()->GetRows();
  ASSERT_EQ(rows.Rows().size(), 1u);
  EXPECT_EQ(rows.Rows()[0].id, static_cast<int>(kNode));
  EXPECT_EQ(rows.Rows()[0].number, window->GetDeviceInfo(port, kNode).GetNodeID());
  EXPECT_TRUE(std::count(rows.Rows()[0].state.begin(), rows.Rows()[0].state.end(), 2) > 0);
  const Lines details = DetailsMessages();
  EXPECT_EQ(details.front(), "Filling trial.vmlog...");
  EXPECT_NE(std::find(details.begin(), details.end(),
                      "Detected Node " +
                          std::to_string(window->GetDeviceInfo(port, kNode).GetNodeID()) + "."),
            details.end())
      << testing::PrintToString(details);
  EXPECT_EQ(details.back(), "Finished.");
  EXPECT_EQ(Text(StatusLine()), "Finished.");
  dialog->Refresh();
  dialog->Update();
  SaveShot("fill-loss-filled");

  // The details on the clipboard, one line per row; a refused clipboard is
  // reported.
  Click(layout::kStatusCopy);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject copied;
  ASSERT_TRUE(wxTheClipboard->GetData(copied));
  auto* list = Control<wxListCtrl>(layout::kStatusList);
  wxString expected;
  for (long row = 0; row < list->GetItemCount(); ++row)
    expected += list->GetItemText(row, 0) + "\t" + list->GetItemText(row, 1) + "\n";
  EXPECT_EQ(copied.GetText(), expected);
  {
    // Still held open here: the dialog's own open fails (the toolkit's
    // check of a second open is no fault of the test).
    const wxAssertHandler_t quiet = wxSetAssertHandler(nullptr);
    Click(layout::kStatusCopy);
    wxSetAssertHandler(quiet);
  }
  wxTheClipboard->Close();
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "0 Unable to open the clipboard!"),
            statuses.end());
  Click(layout::kStatusClear);
  EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(FillLossDialogShell, StoppingMidFillAbortsTheActiveJobAndDropsTheWaitingOne) {
  StartProgram();
  ASSERT_NO_FATAL_FAILURE(OpenNode());
  const std::wstring file = Record("stopped.vmlog", {9, 21});
  const std::wstring waiting = dir.File("waiting.vmlog");
  std::filesystem::copy_file(file, waiting);
  // The node never answers a read: the fill waits there until stopped.
  std::atomic<bool> reading{false};
  flashLog->SetReadScript([&](uint32_t, uint32_t, uint32_t) -> std::optional<std::vector<Bytes>> {
    reading = true;
    return std::vector<Bytes>{};
  });
  window->GetSettings().fillLossConvert = true;
  window->GetSettings().fillLossSources = {file, waiting};
  dialog->AddFillLossItem(file, port);
  dialog->AddFillLossItem(waiting, port);
  EXPECT_EQ(Text(Control<wxStaticText>(layout::kSourceLabel)->GetLabel()), "");
  ASSERT_TRUE(StatusSeen("3 Filling sample loss of 'stopped.vmlog'..."));
  EXPECT_EQ(Text(Control<wxStaticText>(layout::kSourceLabel)->GetLabel()), "stopped.vmlog (1/2)");
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return reading.load(); }, 60s))
      << "the fill reached the flash reads";

  // The active job's port closes: as if Stop was pressed, with the question
  // for several jobs; Yes stops them all.
  Lines asked;
  Prompter::SetScript([&](const wxString& message, const wxString& caption, long) {
    asked.push_back(Text(caption) + ": " + Text(message));
    return wxYES;
  });
  dialog->OnSerialUpdate(port, false, true);
  Settle();
  EXPECT_EQ(asked, (Lines{"Cancel Fill-Loss...: Cancel all queued files (Yes)\nor only "
                          "stopped.vmlog (No)?"}));
  ASSERT_TRUE(StatusSeen("3 Aborting filling sample loss of 'stopped.vmlog'..."));
  EXPECT_EQ(dialog->Queue().Items().size(), 1u) << "the waiting job left without a start";
  EXPECT_FALSE(Control<wxButton>(layout::kStop)->IsEnabled()) << "aborting";
  // The job leaves once the library reports the abort, or 25 ticks later;
  // it is exported all the same, the waiting one is not.
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return dialog->Queue().Empty(); }, 60s));
  EXPECT_FALSE(FillLossIsActive(file));
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return !recording::Journal().empty(); }));
  EXPECT_EQ(TakenJournal(), (Lines{"Convert.StartConvert " + Text(wxString(file)) + " 1"}));
  EXPECT_TRUE(std::none_of(statuses.begin(), statuses.end(), [](const std::string& s) {
    return s.find("waiting.vmlog") != std::string::npos;
  }));
  EXPECT_EQ(Text(StatusLine()).rfind("Abort", 0), 0u) << Text(StatusLine());
}

}  // namespace velmora::fill_loss_dialog_test
