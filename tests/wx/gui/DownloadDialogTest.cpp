// The flash download dialog on the display, made by the main window from the
// program's layout; the node is simulated behind a gateway on a
// pseudo-terminal with a flash file system of its own, which reports its
// status and lists its files, and the downloads run in the library.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/command/FlashCommands.h"
#include "dll/VelmoraLongOps.h"
#include "io/FlashAPI.h"
#include "support/PipeNodeKit.h"
#include "support/SimulatedFlash.h"
#include "support/TempDir.h"
#include "wx/DownloadWindow.h"
#include "wx/LayoutLookup.h"
#include "wx/PortInfo.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/download/DownloadLayout.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtyNodePort.h"
#include "wx/gui/RecordingDialogs.h"

namespace velmora::download_dialog_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
namespace layout = download_layout;
namespace recording = recording_dialogs;

constexpr uint32_t kNode = 5;
constexpr size_t kLogSize = 3000;
// 8 GiB of memory, 2 GiB free: sizes beyond 32 bits.
constexpr uint64_t kMemory = uint64_t{8} << 30;
constexpr uint64_t kFree = uint64_t{2} << 30;

class DownloadDialogShell : public GuiShell {
protected:
  void TearDown() override {
    FlashAPI::RemoveAll(L"");
    GuiShell::TearDown();
  }

  // Default mode with node 5 on the selected, open pseudo-terminal port; its
  // flash holds two logs and an empty file. The dialog is shown and has
  // listed the node's files.
  void StartWithNode() {
    flash->PutFile(L"LOG00003.LOG", test::PatternBytes(kLogSize));
    flash->PutFile(L"LOG00004.LOG", test::PatternBytes(5000, 7));
    flash->PutFile(L"EMPTY.BIN", {});
    flash->SetStorage({3, kMemory, kFree});
    flash->SetListChunk(2);
    ASSERT_TRUE(StartStagedIn(0));
    window = Window();
    ASSERT_NE(window, nullptr);
    dialog = dynamic_cast<DownloadWindow*>(window->GetDownloadDialog().get());
    ASSERT_NE(dialog, nullptr);
    test::SimulatedNodeSpec spec = gui_shell_fixture::NodeSpec(kNode);
    spec.flash = flash;
    nodes.Open(*window, {spec});
    port = nodes.Name();
    window->SelectPort(PortInfo{port, "", 0, 0}, true);
    Settle();
    window->UpdateNodeList(port.ToStdWstring(), kNode, false, true);
    Settle();
    dialog->Show();
    ASSERT_TRUE(Listed(3)) << testing::PrintToString(statuses);
  }
  // Until the dialog shows `files` rows of a listing that has ended.
  bool Listed(int files) {
    return gui_shell_fixture::RunUntil([&] {
      const auto record = dialog->FlashInfo(port, kNode);
      return record.present && !record.statusRequested && !record.listing &&
             List()->GetItemCount() == files;
    });
  }
  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  wxListCtrl* List() const { return Control<wxListCtrl>(layout::kList); }
  wxString Label(const XrcControl& control) const {
    return Control<wxStaticText>(control)->GetLabel();
  }
  void Click(const XrcControl& control) {
    gui_shell_fixture::PressButton(dialog, control);
    Settle();
  }
  void Select(const wxString& name) {
    wxListCtrl* list = List();
    for (long row = 0; row < list->GetItemCount(); ++row) {
      list->SetItemState(row, list->GetItemText(row) == name ? wxLIST_STATE_SELECTED : 0,
                         wxLIST_STATE_SELECTED);
    }
    Settle();
  }
  wxString Cell(const wxString& name, int column) const {
    const long row = List()->FindItem(-1, name);
    return row == -1 ? wxString("(no row)") : List()->GetItemText(row, column);
  }
  bool StatusShown(const std::string& text) {
    const bool shown = gui_shell_fixture::RunUntil(
        [&] { return std::find(statuses.begin(), statuses.end(), text) != statuses.end(); });
    EXPECT_TRUE(shown) << text << " in " << testing::PrintToString(statuses);
    return shown;
  }
  std::string NodeName() const { return window->GetNodeName(kNode, port, false).utf8_string(); }
  void SetPattern(const std::string& pattern) {
    Control<wxTextCtrl>(layout::kDest)->ChangeValue(wxString(dir.Path().wstring()) + "/" + pattern);
  }
  // What the window shows once its list painted.
  void Shoot(const std::string& name) { gui_shell_fixture::ShootWindow(dialog, List(), name); }

  VelmoraStudio* window = nullptr;
  DownloadWindow* dialog = nullptr;
  wxString port;
  Lines statuses;
  gui_shell_fixture::StatusLines statusLines{statuses};
  std::shared_ptr<test::SimulatedFlash> flash = std::make_shared<test::SimulatedFlash>();
  test::TempDir dir;
  test::IoThreadsGuard threads;
  gui_shell_fixture::PtyNodePort nodes;

  recording::RecordingInPlace<ConvertDialog, recording::RecordingConvert> recordedConvert;
};

// The node's status and listing fill the window: 64-bit memory sizes, the
// files with their sizes and creation times, the state of its flash.
TEST_F(DownloadDialogShell, TheNodesFlashStatusAndFilesAreShown) {
  StartWithNode();
  EXPECT_EQ(dialog->GetNodeIDs(), std::vector<uint32_t>{kNode});
  EXPECT_EQ(Label(layout::kState), "OK");
  EXPECT_EQ(Label(layout::kMemoryUsed), "6144 MB");
  EXPECT_EQ(Label(layout::kMemoryTotal), "8192 MB");
  EXPECT_EQ(Label(layout::kFileCount), "3");
  EXPECT_EQ(Control<wxGauge>(layout::kGauge)->GetValue(), 75);
  EXPECT_EQ(Cell("LOG00003.LOG", 1), "2,9 KB");
  EXPECT_EQ(Cell("LOG00004.LOG", 1), "4,8 KB");
  EXPECT_EQ(Cell("EMPTY.BIN", 1), "0 B");
  EXPECT_EQ(Cell("LOG00003.LOG", 2).size(), 19u) << Cell("LOG00003.LOG", 2);
  EXPECT_EQ(Cell("LOG00003.LOG", 3), "");
  const auto record = dialog->FlashInfo(port, kNode);
  EXPECT_EQ(record.memorySize, kMemory);
  EXPECT_EQ(record.usedMemory, kMemory - kFree);
  EXPECT_EQ(record.fileSystemCode, 3u);
  // One listing (a second status asked for while the first is on its way
  // lists nothing again); no error, no missing control, no flash warning.
  EXPECT_GE(flash->Snapshot().statuses, 1u);
  EXPECT_EQ(flash->Snapshot().listings, 1u);
  EXPECT_TRUE(std::none_of(statuses.begin(), statuses.end(), [](const std::string& s) {
    return s.rfind("0 ", 0) == 0 || s.rfind("4 ", 0) == 0 || s.find("Flash Memory") != s.npos;
  })) << testing::PrintToString(statuses);
  // A header click sorts descending first: LOG00004 before LOG00003.
  wxListEvent click(wxEVT_LIST_COL_CLICK, List()->GetId());
  click.SetEventObject(List());
  click.m_col = 0;
  List()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(List()->GetItemText(0), "LOG00004.LOG");
  List()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(List()->GetItemText(0), "EMPTY.BIN");
  Shoot("download-dialog-listed");
}

// A download by the default pattern: its start and end in the status list,
// its progress in the row, the node's bytes in a native log in the folder,
// and its export once finished; an empty file is only reported.
TEST_F(DownloadDialogShell, AFileDownloadsByThePatternAndIsExported) {
  StartWithNode();
  SetPattern("{id}-{name}.vmlog");
  Control<wxCheckBox>(layout::kConvert)->SetValue(true);
  wxCommandEvent check(wxEVT_CHECKBOX, Control<wxCheckBox>(layout::kConvert)->GetId());
  check.SetInt(1);
  Control<wxCheckBox>(layout::kConvert)->GetEventHandler()->ProcessEvent(check);
  EXPECT_TRUE(window->GetSettings().downloadConvert);
  Select("LOG00003.LOG");
  EXPECT_TRUE(Control<wxButton>(layout::kStart)->IsEnabled());
  Click(layout::kStart);
  // The pattern gives 5-LOG00003.vmlog; auto-numbering (the default exist
  // rule) numbers even the first file.
  const std::string local = dir.Path().string() + "/5-LOG00003_1.vmlog";
  EXPECT_EQ(window->GetSettings().downloadDest,
            wxString(dir.Path().wstring()) + "/{id}-{name}.vmlog");
  ASSERT_TRUE(StatusShown("3 Downloading 'LOG00003.LOG' from " + NodeName() + " to '" + local +
                          "' finished."));
  EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                      "3 Downloading 'LOG00003.LOG' from " + NodeName() + " to '" + local + "'..."),
            statuses.end());
  const std::vector<uint8_t> file = test::ReadFileBytes(std::wstring(local.begin(), local.end()));
  const std::vector<uint8_t> content = test::PatternBytes(kLogSize);
  ASSERT_GT(file.size(), content.size() + 5);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 5), "VMLOG");
  EXPECT_TRUE(std::equal(content.begin(), content.end(), file.end() - kLogSize));
  EXPECT_EQ(Cell("LOG00003.LOG", 3), "100%");
  EXPECT_EQ(Cell("LOG00003.LOG", 4), "Finished.");
  const std::string exported = "Convert.StartConvert " + local + " 0";
  EXPECT_TRUE(gui_shell_fixture::RunUntil([&] {
    const Lines& journal = recording::Journal();
    return std::count(journal.begin(), journal.end(), exported) == 1;
  })) << testing::PrintToString(recording::Journal());
  EXPECT_FALSE(DownloadDialog::IsDownloadActive());

  Select("EMPTY.BIN");
  Click(layout::kStart);
  EXPECT_EQ(Cell("EMPTY.BIN", 4), "Empty file.");
  EXPECT_EQ(Cell("EMPTY.BIN", 3), "");
  EXPECT_FALSE(wxFileExists(wxString(dir.Path().wstring()) + "/5-EMPTY.bin"));

  // A pattern the checks refuse starts nothing and turns the field red.
  SetPattern("a|b.vmlog");
  Select("LOG00004.LOG");
  Click(layout::kStart);
  EXPECT_EQ(Control<wxTextCtrl>(layout::kDest)->GetBackgroundColour(), wxColour(255, 0, 0));
  EXPECT_TRUE(velmora::DownloadFlashGetActive(port.ToStdWstring(), kNode).empty());
  EXPECT_EQ(Cell("LOG00004.LOG", 4), "");
  Shoot("download-dialog-finished");
}

// Format asks first, says so and clears the node's list.
TEST_F(DownloadDialogShell, FormatAsksFirstAndClearsTheList) {
  StartWithNode();
  Lines asked;
  int answer = wxNO;
  Prompter::SetScript([&](const wxString& message, const wxString& caption, long) {
    asked.push_back(caption.utf8_string() + ": " + message.utf8_string());
    return answer;
  });
  Click(layout::kFormat);
  const std::string question = "Warning: This will remove all files on " + NodeName() +
                               ". Are you sure you want to continue?";
  EXPECT_EQ(asked, Lines{question});
  EXPECT_EQ(flash->Snapshot().formats, 0u);
  EXPECT_EQ(List()->GetItemCount(), 3);
  answer = wxYES;
  Click(layout::kFormat);
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_TRUE(StatusShown("2 Formatting " + NodeName() + " successful."));
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "2 Formatting " + NodeName() + "..."),
            statuses.end());
  EXPECT_EQ(flash->Snapshot().formats, 1u);
  EXPECT_FALSE(flash->File(L"LOG00003.LOG"));
  // The node is asked again and lists nothing.
  ASSERT_TRUE(Listed(0));
  EXPECT_EQ(Label(layout::kFileCount), "0");
}

// A download stopped while the node holds its blocks back: the stop is
// reported, the format is refused meanwhile, and nothing stays active.
TEST_F(DownloadDialogShell, ARunningDownloadStopsAndBlocksTheFormat) {
  StartWithNode();
  flash->SetReply(FlashRead, test::SimulatedFlash::Reply::Silent);
  SetPattern("{name}.vmlog");
  Select("LOG00004.LOG");
  Click(layout::kStart);
  ASSERT_TRUE(
      gui_shell_fixture::RunUntil([&] { return Cell("LOG00004.LOG", 4).StartsWith("Starting"); }));
  EXPECT_TRUE(DownloadDialog::IsDownloadActive());
  Settle();
  // Choosing the node again while it downloads asks it for nothing, and
  // shows its files as known.
  const uint32_t asked = flash->Snapshot().statuses;
  auto* choice = Control<wxChoice>(layout::kNode);
  wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
  choice->GetEventHandler()->ProcessEvent(chosen);
  Settle();
  nodes.Settle();
  Settle();
  EXPECT_EQ(flash->Snapshot().statuses, asked);
  EXPECT_EQ(List()->GetItemCount(), 3);
  EXPECT_EQ(Label(layout::kState), "Downloading...");
  Select("LOG00004.LOG");
  // The main window asks before it closes, and stays on No.
  Lines questions;
  Prompter::SetScript([&](const wxString& message, const wxString&, long) {
    questions.push_back(message.utf8_string());
    return wxNO;
  });
  window->Close(false);
  Settle();
  EXPECT_EQ(questions, Lines{"Download is active!\nContinue?"});
  ASSERT_EQ(Window(), window);
  EXPECT_TRUE(Control<wxButton>(layout::kStop)->IsEnabled());
  EXPECT_FALSE(Control<wxButton>(layout::kFormat)->IsEnabled());
  Click(layout::kFormat);
  EXPECT_EQ(flash->Snapshot().formats, 0u);
  Click(layout::kStop);
  ASSERT_TRUE(StatusShown("0 Downloading 'LOG00004.LOG' from " + NodeName() + " aborted."));
  EXPECT_TRUE(gui_shell_fixture::RunUntil([] { return !DownloadDialog::IsDownloadActive(); }));
  EXPECT_TRUE(Cell("LOG00004.LOG", 4).StartsWith("Aborted"));
  EXPECT_TRUE(recording::Journal().empty()) << testing::PrintToString(recording::Journal());
}

}  // namespace velmora::download_dialog_test
