// The export dialog and the native export settings dialog on the display,
// made by the main window from the program's layout: native logs recorded
// from a simulated node are exported and merged for real by the library, the
// files read back by pandas; the refusals, the exist choice and the source
// information the native settings dialog hands to an export. A dialog of its
// own frame shows the default-mode form and what it tells other dialogs.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/Utils.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "support/ListenerHold.h"
#include "support/ManualClock.h"
#include "support/PandasCsv.h"
#include "support/RecordedVmlog.h"
#include "support/TempDir.h"
#include "wx/ConvertWindow.h"
#include "wx/FileBrowser.h"
#include "wx/LayoutLookup.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VmlogWindow.h"
#include "wx/convert/ConvertLayout.h"
#include "wx/convert/VmlogLayout.h"
#include "wx/convert/VmlogSourceInfoRules.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/RecordingDialogs.h"

namespace velmora::convert_dialog_test {

using gui_shell_fixture::GuiShell;
using test::RecordedVmlog;
namespace cv = convert_layout;
namespace vl = vmlog_layout;
namespace recording = recording_dialogs;

constexpr uint32_t kMessages = 25;

std::string Narrow(const wxString& text) { return text.utf8_string(); }

template <class T>
T* Control(wxWindow* window, const XrcControl& control) {
  return FindLayoutControl<T>(window, control);
}
void Click(wxWindow* window, const XrcControl& control) {
  auto* button = Control<wxButton>(window, control);
  ASSERT_NE(button, nullptr) << control.name;
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  window->GetEventHandler()->ProcessEvent(click);
}
void Choose(wxWindow* window, const XrcControl& control, const wxString& label) {
  auto* choice = Control<wxChoice>(window, control);
  ASSERT_NE(choice, nullptr) << control.name;
  ASSERT_TRUE(choice->SetStringSelection(label)) << Narrow(label);
  wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
  chosen.SetInt(choice->GetSelection());
  chosen.SetEventObject(choice);
  window->GetEventHandler()->ProcessEvent(chosen);
}
void Toggle(wxWindow* window, const XrcControl& control, bool value) {
  auto* box = Control<wxCheckBox>(window, control);
  ASSERT_NE(box, nullptr) << control.name;
  box->SetValue(value);
  wxCommandEvent toggle(wxEVT_CHECKBOX, box->GetId());
  toggle.SetInt(value ? 1 : 0);
  toggle.SetEventObject(box);
  window->GetEventHandler()->ProcessEvent(toggle);
}
// Types into a field as the user does: the change event comes with it.
void Type(wxWindow* window, const XrcControl& control, const wxString& text) {
  auto* field = Control<wxTextCtrl>(window, control);
  ASSERT_NE(field, nullptr) << control.name;
  field->SetValue(text);
}
wxString TextOf(wxWindow* window, const XrcControl& control) {
  auto* field = Control<wxTextCtrl>(window, control);
  return field ? field->GetValue() : wxString("<missing>");
}
bool Red(wxWindow* window, const XrcControl& control) {
  wxWindow* field = window->FindWindow(XRCID(std::string(control.name).c_str()));
  return field && field->UseBackgroundColour() &&
         field->GetBackgroundColour() == wxColour(255, 0, 0);
}
std::vector<std::string> Items(wxWindow* window, const XrcControl& control) {
  std::vector<std::string> items;
  if (auto* choice = Control<wxChoice>(window, control))
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(Narrow(choice->GetString(i)));
  return items;
}
wxString InfoBarText(ConvertWindow* window) {
  wxInfoBarGeneric* bar = window->GetInfoBar();
  if (!bar || !bar->IsShown()) return "";
  for (wxWindow* child : bar->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
  }
  return "";
}
// The job list's rows, each as its source, destination and status columns.
std::vector<std::string> Rows(ConvertWindow* window) {
  std::vector<std::string> rows;
  auto* list = Control<wxListCtrl>(window, cv::kList);
  if (!list) return {"<missing>"};
  for (long row = 0; row < list->GetItemCount(); ++row) {
    rows.push_back(Narrow(list->GetItemText(row, 1) + " > " + list->GetItemText(row, 2) + " " +
                          list->GetItemText(row, 4)));
  }
  return rows;
}

// Lets the window paint (GTK paints on its frame clock: the loop runs until
// a paint came), then saves what it shows.
void Shoot(wxWindow* window, const std::string& name) {
  auto paints = std::make_shared<int>(0);
  window->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
    ++*paints;
    event.Skip();
  });
  window->Refresh();
  window->Update();
  gui_shell_fixture::RunUntil([&] { return *paints > 0; }, std::chrono::seconds(10));
  const wxString path = gui_shell_fixture::ScreenshotFolder() + "/screenshot-" + name + ".png";
  EXPECT_TRUE(gui_shell_fixture::ClientImage(*window).SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}

class ConvertDialogShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statuses.push_back(std::to_string(level) + " " + Narrow(text));
    });
    previousPrompter_ = Prompter::SetScript([this](const wxString& message, const wxString&, long) {
      questions.push_back(message);
      return answer;
    });
  }
  void TearDown() override {
    hold.Release();
    Prompter::SetScript(previousPrompter_);
    Prompter::SetPathScript({});
    GuiShell::TearDown();
    VelmoraStudio::SetStatusObserver(previousObserver_);
  }

  // The program in a user mode with `arguments` after it; the export
  // dialog shown.
  void StartIn(int mode, std::vector<std::wstring> arguments = {}) {
    const auto staged = gui_shell_fixture::StagedResources();
    MakeResources(&staged, nullptr);
    arguments.insert(arguments.begin(), {L"-n", L"-m", std::to_wstring(mode)});
    ASSERT_TRUE(Start(arguments));
    convert = dynamic_cast<ConvertWindow*>(Window()->GetConvertDialog().get());
    ASSERT_NE(convert, nullptr);
    vmlog = dynamic_cast<VmlogWindow*>(Window()->GetVmlogSettings().get());
    ASSERT_NE(vmlog, nullptr);
    convert->Show();
    Settle();
  }
  static void Settle() {
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }
  // Runs the loop until the dialog's queue is empty: the library's reports
  // and the dialog's timer are the events that end it.
  void WaitUntilIdle() {
    EXPECT_TRUE(gui_shell_fixture::RunUntil([&] { return !convert->IsConvertActive(); },
                                            std::chrono::seconds(60)));
    Settle();
  }
  bool Said(const std::string& line) const {
    return std::find(statuses.begin(), statuses.end(), line) != statuses.end();
  }

  test::IoThreadsGuard threads;
  test::TempDir dir;
  RecordedVmlog recorder;
  // Holds the library's listener thread at a conversion's first report.
  test::ListenerHold hold;
  ConvertWindow* convert = nullptr;
  VmlogWindow* vmlog = nullptr;
  std::vector<std::string> statuses;
  std::vector<wxString> questions;
  int answer = wxOK;

private:
  VelmoraStudio::StatusObserver previousObserver_;
  Prompter::Script previousPrompter_;
};

// A log named on the command line is listed; exported to CSV it reaches
// "Finished." and pandas reads every sample back.
TEST_F(ConvertDialogShell, ALogFromTheCommandLineIsExportedToCsv) {
  ASSERT_TRUE(recorder.Connected());
  const wxString log(recorder.Record(dir.File("walk.vmlog"), kMessages));
  StartIn(2, {L"--file", log.ToStdWstring()});
  EXPECT_EQ(convert->GetSourceFiles(), std::vector<wxString>{log});
  EXPECT_EQ(TextOf(convert, cv::kSource), log);
  Choose(convert, cv::kFileType, "CSV");
  Choose(convert, cv::kExistBehaviour, "Overwrite");
  Settle();
  const wxString csv(dir.File("walk.csv"));
  EXPECT_EQ(TextOf(convert, cv::kDestination), csv);
  ASSERT_TRUE(Control<wxButton>(convert, cv::kStart)->IsEnabled());

  Click(convert, cv::kStart);
  EXPECT_EQ(InfoBarText(convert), "");
  EXPECT_TRUE(convert->IsConvertActive());
  // Started at once; the same export asked for again adds nothing.
  EXPECT_FALSE(Control<wxButton>(convert, cv::kStart)->IsEnabled());
  WaitUntilIdle();
  EXPECT_TRUE(Said("3 Exporting 'walk.vmlog' to 'walk.csv'..."))
      << ::testing::PrintToString(statuses);
  EXPECT_TRUE(Said("3 Exporting 'walk.vmlog' to '" + Narrow(csv) + "' finished."))
      << ::testing::PrintToString(statuses);
  EXPECT_EQ(Rows(convert), std::vector<std::string>{"walk.vmlog > walk.csv Finished."});
  EXPECT_TRUE(Control<wxButton>(convert, cv::kStart)->IsEnabled());
  EXPECT_EQ(Window()->GetSettings().convertSources, std::vector<wxString>{log});
  EXPECT_EQ(Window()->GetSettings().convertFormat, "CSV");
  EXPECT_EQ(test::PandasCsvRows(csv.ToStdWstring(), dir),
            size_t{kMessages} * RecordedVmlog::kSamplesPerMessage);
  Shoot(convert, "convert-finished");

  // The finished row goes with the clear button; the list is empty.
  Click(convert, cv::kClear);
  EXPECT_EQ(Rows(convert), std::vector<std::string>{});
}

// Two native logs chosen together with VMLOG selected make one merge job;
// the merged log exported to CSV holds the samples of both.
TEST_F(ConvertDialogShell, TwoLogsMergeIntoOneThatExportsWithTheSamplesOfBoth) {
  ASSERT_TRUE(recorder.Connected());
  const wxString a(recorder.Record(dir.File("a.vmlog"), kMessages));
  const wxString b(recorder.Record(dir.File("b.vmlog"), kMessages));
  StartIn(2);
  VelmoraStudioConfig& settings = Window()->GetSettings();
  settings.mergeUseSourceName = false;
  settings.mergeFileName = "joined.vmlog";
  Prompter::SetPathScript(
      [&](const wxString&, const wxString&, const wxString&) { return a + "\n" + b; });
  Click(convert, cv::kSourceButton);
  EXPECT_EQ(convert->GetSourceFiles(), (std::vector<wxString>{a, b}));
  Choose(convert, cv::kFileType, "VMLOG");
  Choose(convert, cv::kExistBehaviour, "Overwrite");
  Settle();
  const wxString joined(dir.File("joined.vmlog"));
  EXPECT_EQ(TextOf(convert, cv::kDestination), joined);

  Click(convert, cv::kStart);
  EXPECT_EQ(InfoBarText(convert), "");
  ASSERT_EQ(convert->GetQueue().Items().size(), 1u);
  WaitUntilIdle();
  EXPECT_TRUE(Said("3 Merging files to 'joined.vmlog'...")) << ::testing::PrintToString(statuses);
  EXPECT_TRUE(Said("3 Merging files to '" + Narrow(joined) + "' finished."))
      << ::testing::PrintToString(statuses);
  ASSERT_TRUE(std::filesystem::exists(dir.Path() / "joined.vmlog"));

  Choose(convert, cv::kFileType, "CSV");
  convert->StartConvert(joined, false);
  WaitUntilIdle();
  EXPECT_EQ(test::PandasCsvRows(dir.File("joined.csv"), dir),
            2 * size_t{kMessages} * RecordedVmlog::kSamplesPerMessage);
}

// A native log exported to the native type beside itself would be written
// over while it is read: refused, until the exist choice gives a new name.
TEST_F(ConvertDialogShell, AnExportOntoItsSourceIsRefusedUntilTheExistChoiceNumbersIt) {
  ASSERT_TRUE(recorder.Connected());
  const wxString log(recorder.Record(dir.File("run.vmlog"), 3));
  const auto before = test::ReadFileBytes(log.ToStdWstring());
  StartIn(2, {L"--file", log.ToStdWstring()});
  Choose(convert, cv::kFileType, "VMLOG");
  for (const char* exist : {"Overwrite", "Append to File"}) {
    Choose(convert, cv::kExistBehaviour, exist);
    Click(convert, cv::kStart);
    EXPECT_EQ(InfoBarText(convert), "Destination is a source file!") << exist;
    EXPECT_FALSE(convert->IsConvertActive()) << exist;
    EXPECT_EQ(Window()->GetSettings().convertExists, exist == std::string("Overwrite") ? 0 : 1);
  }
  Choose(convert, cv::kExistBehaviour, "Auto-Number");
  EXPECT_EQ(Window()->GetSettings().convertExists, 2);
  Click(convert, cv::kStart);
  EXPECT_EQ(InfoBarText(convert), "");
  WaitUntilIdle();
  ASSERT_EQ(convert->GetQueue().Rows().size(), 1u);
  const wxString written = convert->GetQueue().Rows().begin()->second.destination;
  EXPECT_NE(written, log);
  EXPECT_TRUE(wxFileExists(written)) << Narrow(written);
  EXPECT_EQ(test::ReadFileBytes(log.ToStdWstring()), before);
  // A source that is gone is refused with its own line.
  std::filesystem::remove(dir.Path() / "run.vmlog");
  Choose(convert, cv::kFileType, "CSV");
  Click(convert, cv::kStart);
  EXPECT_EQ(InfoBarText(convert), "File does not exist!");
}

// The native settings dialog loads the first source's information, and
// what it applies replaces the source information of the next native
// export only.
TEST_F(ConvertDialogShell, NativeSettingsReplaceTheSourceInformationOfTheNextExport) {
  ASSERT_TRUE(recorder.Connected());
  LogWriterSourceInfo written;
  written.createDate = 1700000123;
  written.description = L"field run";
  written.originalFilename = L"node5.log";
  const wxString log(recorder.Record(dir.File("info.vmlog"), 3, written));
  StartIn(2, {L"--file", log.ToStdWstring()});
  Choose(convert, cv::kFileType, "VMLOG");
  Choose(convert, cv::kExistBehaviour, "Auto-Number");
  Settle();

  // The options button raises the native settings dialog.
  Click(convert, cv::kFileTypeButton);
  Settle();
  EXPECT_TRUE(vmlog->IsShown());
  Click(vmlog, vl::kLoadInfo);
  EXPECT_EQ(TextOf(vmlog, vl::kCreatedDate), "1700000123");
  EXPECT_EQ(TextOf(vmlog, vl::kDescription), "field run");
  EXPECT_EQ(TextOf(vmlog, vl::kOriginalFilename), "node5.log");
  EXPECT_FALSE(ReplayIsActive(log.ToStdWstring()));
  Shoot(vmlog, "vmlog-settings");

  // The date field: checked while typing as 32 bits, stored as 64.
  struct DateCase {
    const char* text;
    bool redWhileTyping;
    bool stored;
  };
  for (const DateCase& c : {DateCase{"5000000000", true, true}, DateCase{"-5", false, true},
                            DateCase{"12ab", true, false}, DateCase{"", true, false}}) {
    vmlog->Show();
    Type(vmlog, vl::kCreatedDate, c.text);
    EXPECT_EQ(Red(vmlog, vl::kCreatedDate), c.redWhileTyping) << c.text;
    Type(vmlog, vl::kDescription, wxString("after ") + c.text);
    const int64_t previous = Window()->GetSettings().vmlogSettings.createDate;
    Click(vmlog, vl::kApply);
    EXPECT_EQ(vmlog->IsShown(), !c.stored) << c.text;
    EXPECT_EQ(Red(vmlog, vl::kCreatedDate), !c.stored) << c.text;
    EXPECT_EQ(Window()->GetSettings().vmlogSettings.createDate,
              c.stored ? std::stoll(c.text) : previous)
        << c.text;
    // The other fields are stored in any case.
    EXPECT_EQ(Window()->GetSettings().vmlogSettings.description,
              (wxString("after ") + c.text).ToStdWstring());
  }

  vmlog->Show();
  Type(vmlog, vl::kCreatedDate, "1600000000");
  Type(vmlog, vl::kDescription, "replaced");
  Toggle(vmlog, vl::kEnable, true);
  EXPECT_TRUE(Control<wxWindow>(vmlog, vl::kSourcePanel)->IsEnabled());
  Click(vmlog, vl::kApply);
  EXPECT_FALSE(vmlog->IsShown());
  ASSERT_TRUE(vmlog->ReplaceSourceInfo());
  Click(convert, cv::kStart);
  EXPECT_EQ(InfoBarText(convert), "");
  WaitUntilIdle();
  // The choice is taken back once the dialog's preview is made again.
  EXPECT_FALSE(vmlog->ReplaceSourceInfo());
  EXPECT_FALSE(Control<wxWindow>(vmlog, vl::kSourcePanel)->IsEnabled());
  ASSERT_EQ(convert->GetQueue().Rows().size(), 1u);
  const wxString exported = convert->GetQueue().Rows().begin()->second.destination;
  LogWriterSourceInfo info;
  ASSERT_EQ(LoadSourceInfo({exported}, info), SourceInfoLoad::Loaded) << Narrow(exported);
  // The library writes the replacement's description over the source's.
  EXPECT_EQ(info.description, L"replaced");

  // An export without the box keeps its source's information.
  Click(convert, cv::kStart);
  WaitUntilIdle();
  ASSERT_EQ(convert->GetQueue().Rows().size(), 2u);
  const wxString kept = convert->GetQueue().Rows().rbegin()->second.destination;
  ASSERT_EQ(LoadSourceInfo({kept}, info), SourceInfoLoad::Loaded) << Narrow(kept);
  EXPECT_EQ(info.description, L"field run");
}

// While an export runs the program asks before it closes; the job's row
// shows it finished once the library's report arrives.
TEST_F(ConvertDialogShell, ClosingWhileAnExportRunsAsks) {
  ASSERT_TRUE(recorder.Connected());
  const wxString log(recorder.Record(dir.File("held.vmlog"), kMessages));
  StartIn(2, {L"--file", log.ToStdWstring()});
  Choose(convert, cv::kFileType, "CSV");
  Choose(convert, cv::kExistBehaviour, "Overwrite");
  // The library's reports of the file wait on its listener thread.
  auto listener = std::make_shared<test::RecordingListener>();
  listener->OnEvent([this, log](const test::RecordingListener::Event& e) {
    if (e.kind == test::RecordingListener::Kind::Progress && e.port == log.ToStdWstring())
      hold.Wait();
  });
  ConnectionAddListener(listener, L"");
  Click(convert, cv::kStart);
  ASSERT_TRUE(hold.Reached());
  answer = wxNO;
  Window()->Close();
  Settle();
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(questions, std::vector<wxString>{"Convert is active!\nContinue?"});
  hold.Release();
  WaitUntilIdle();
  ConnectionRemoveListener(listener, L"");
  EXPECT_EQ(Rows(convert), std::vector<std::string>{"held.vmlog > held.csv Finished."});
}

// A dialog on a frame of the test's own: the settings it is given, the
// dialogs it tells.
struct FrameState {
  wxWindow* parent = nullptr;
  int mode = 0;
  VelmoraStudioConfig settings;
  std::vector<std::string> statuses;
  recording::RecordingVmlogSettings vmlog;
  recording::RecordingFillLoss fillLoss;
  std::vector<LogFileType> shown;
};
class TestConvertFrame : public ConvertFrame {
public:
  explicit TestConvertFrame(FrameState& state) : state_(state) {}
  wxWindow* Window() override { return state_.parent; }
  void AddStatusMessage(int level, const wxString& text) override {
    state_.statuses.push_back(std::to_string(level) + " " + Narrow(text));
  }
  VelmoraStudioConfig& GetSettings() override { return state_.settings; }
  int GetUserMode() const override { return state_.mode; }
  VmlogSettings* Vmlog() override { return &state_.vmlog; }
  FillLossDialog* FillLoss() override { return &state_.fillLoss; }
  void ShowExportSettings(LogFileType type) override { state_.shown.push_back(type); }

private:
  FrameState& state_;
};

class ConvertDialogOwnFrame : public ConvertDialogShell {
protected:
  std::unique_ptr<ConvertWindow> Make(int mode) {
    state.parent = Window();
    state.mode = mode;
    auto made = std::make_unique<ConvertWindow>(std::make_unique<TestConvertFrame>(state));
    made->Show();
    Settle();
    return made;
  }
  void TearDown() override {
    recording::Journal().clear();
    ConvertDialogShell::TearDown();
  }
  FrameState state;
};

// Default mode offers no "Append to File" (a stored one selects the first
// entry) and hides the settings for files without node information; expert
// mode offers and shows them.
TEST_F(ConvertDialogOwnFrame, TheUserModeChoosesTheExistEntriesAndTheExpertFields) {
  StartIn(0);
  struct ModeCase {
    int mode;
    std::vector<std::string> entries;
    std::string selected;
    bool expertShown;
  };
  const std::vector<std::string> all(cv::kExistItems.begin(), cv::kExistItems.end());
  std::vector<std::string> withoutAppend = all;
  withoutAppend.erase(withoutAppend.begin() + 1);
  for (const ModeCase& c :
       {ModeCase{0, withoutAppend, "Overwrite", false}, ModeCase{2, all, "Append to File", true}}) {
    state.settings.convertExists = 1;
    state.settings.convertFlashNodeID = -1;
    const auto dialog = Make(c.mode);
    EXPECT_EQ(Items(dialog.get(), cv::kExistBehaviour), c.entries) << c.mode;
    EXPECT_EQ(Narrow(Control<wxChoice>(dialog.get(), cv::kExistBehaviour)->GetStringSelection()),
              c.selected)
        << c.mode;
    for (const XrcControl* expert : {&cv::kValidateHeader, &cv::kFlashNodeId, &cv::kFlashDevice})
      EXPECT_EQ(Control<wxWindow>(dialog.get(), *expert)->IsShown(), c.expertShown) << c.mode;
    EXPECT_EQ(TextOf(dialog.get(), cv::kFlashNodeId), "4294967295") << c.mode;
  }
  EXPECT_EQ(state.statuses, std::vector<std::string>{});  // every control was found
}

// MAT files cannot be appended to: choosing "Append to File" with MAT
// selected says the job numbers its file instead, and the job does so;
// choosing another entry takes the note away.
TEST_F(ConvertDialogOwnFrame, AppendingToAMatFileIsNotedAndNumbered) {
  ASSERT_TRUE(recorder.Connected());
  const wxString log(recorder.Record(dir.File("mat.vmlog"), 3));
  StartIn(2);
  const auto dialog = Make(2);
  Choose(dialog.get(), cv::kFileType, "MAT");
  Choose(dialog.get(), cv::kExistBehaviour, "Append to File");
  EXPECT_EQ(InfoBarText(dialog.get()), kMatAppendNote);
  Choose(dialog.get(), cv::kExistBehaviour, "Overwrite");
  EXPECT_EQ(InfoBarText(dialog.get()), "");
  Choose(dialog.get(), cv::kExistBehaviour, "Append to File");
  dialog->StartConvert(log, false);
  // Starting takes the note away; the job numbers its file.
  EXPECT_EQ(InfoBarText(dialog.get()), "");
  ASSERT_EQ(dialog->GetQueue().Items().size(), 1u);
  const ConvertItem& job = *dialog->GetQueue().Items().front();
  EXPECT_EQ(job.settings.logWriterSettings.fileSettings.existBehaviour, ExistBehaviour::AutoNumber);
  EXPECT_EQ(state.settings.convertExists, 1);
  // The library's reports of the job go to the main window's own dialog,
  // which wakes the loop with each.
  EXPECT_TRUE(gui_shell_fixture::RunUntil([&] { return !ConvertFileIsActive(log.ToStdWstring()); },
                                          std::chrono::seconds(60)));
  Settle();
}

// The file type's options button asks the frame for that type's dialog;
// every change of the form takes the native choice back; a job handed on by
// the filling dialog tells it when it has ended.
TEST_F(ConvertDialogOwnFrame, ItRaisesTheTypesSettingsAndTellsTheOtherDialogs) {
  ASSERT_TRUE(recorder.Connected());
  const wxString log(recorder.Record(dir.File("filled.vmlog"), 3));
  StartIn(0);
  const auto dialog = Make(0);
  for (const auto& [label, type] :
       std::vector<std::pair<wxString, LogFileType>>{{"CSV", LogFileType::CSV},
                                                     {"MAT", LogFileType::MAT},
                                                     {"Visual3D", LogFileType::V3D},
                                                     {"VMLOG", LogFileType::VMLog}}) {
    state.vmlog.replace = true;
    Choose(dialog.get(), cv::kFileType, label);
    EXPECT_FALSE(state.vmlog.replace) << Narrow(label);
    Click(dialog.get(), cv::kFileTypeButton);
    ASSERT_FALSE(state.shown.empty());
    EXPECT_EQ(state.shown.back(), type) << Narrow(label);
  }
  Choose(dialog.get(), cv::kFileType, "CSV");
  Choose(dialog.get(), cv::kExistBehaviour, "Overwrite");
  recording::Journal().clear();
  // The main window hands its own dialog the library's reports: this one
  // hears them from the test, on the GUI thread as well.
  auto listener = std::make_shared<test::RecordingListener>();
  ConvertWindow* heard = dialog.get();
  listener->OnEvent([heard](const test::RecordingListener::Event& e) {
    if (e.kind != test::RecordingListener::Kind::Progress) return;
    wxTheApp->CallAfter([heard, e] {
      heard->OnProgressUpdate(wxString(e.port), e.progressType, e.value, wxString(e.text));
    });
  });
  ConnectionAddListener(listener, L"");
  dialog->StartConvert(log, true);
  EXPECT_TRUE(gui_shell_fixture::RunUntil([&] { return !dialog->IsConvertActive(); },
                                          std::chrono::seconds(60)));
  EXPECT_NE(std::find(recording::Journal().begin(), recording::Journal().end(),
                      "FillLoss.UpdateFillLossText Exporting finished."),
            recording::Journal().end());
  const wxString csv(dir.File("filled.csv"));
  EXPECT_TRUE(wxFileExists(csv));
  EXPECT_EQ(state.settings.convertSources, std::vector<wxString>{log});

  // The finished row: activated it opens its file, selected the open-folder
  // button shows it in the file manager (the desktop is the test's seam);
  // once the file is gone, activating says so.
  std::vector<std::string> desktop;
  const auto previous = FileBrowser::SetSeam([&](FileBrowser::Action action, const wxString& path) {
    desktop.push_back(std::to_string(static_cast<int>(action)) + " " + Narrow(path));
  });
  auto* list = Control<wxListCtrl>(dialog.get(), cv::kList);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 1);
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
  activated.m_itemIndex = 0;
  activated.SetEventObject(list);
  dialog->GetEventHandler()->ProcessEvent(activated);
  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Settle();
  EXPECT_TRUE(Control<wxButton>(dialog.get(), cv::kOpenFolder)->IsEnabled());
  Click(dialog.get(), cv::kOpenFolder);
  std::filesystem::remove(dir.Path() / "filled.csv");
  Click(dialog.get(), cv::kOpenFolder);
  dialog->GetEventHandler()->ProcessEvent(activated);
  FileBrowser::SetSeam(previous);
  const std::string folder = Narrow(wxFileName(csv).GetPath());
  EXPECT_EQ(desktop,
            (std::vector<std::string>{"2 " + Narrow(csv), "0 " + Narrow(csv), "1 " + folder}));
  EXPECT_EQ(questions, std::vector<wxString>{"Unable to open the file:\nThe file does not exist."});
  ConnectionRemoveListener(listener, L"");
  Settle();
}

}  // namespace velmora::convert_dialog_test
