// The flash upload dialog on the display, made by the main window in expert
// mode from the program's layout; the node is simulated behind a gateway on a
// pseudo-terminal with a flash file system of its own, and the uploads run in
// the library.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/command/FlashCommands.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "io/FlashAPI.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/SimulatedFlash.h"
#include "support/TempDir.h"
#include "wx/LayoutLookup.h"
#include "wx/PortInfo.h"
#include "wx/Prompter.h"
#include "wx/UploadWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtyNodePort.h"
#include "wx/upload/UploadLayout.h"

namespace velmora::upload_dialog_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
using Kind = test::RecordingListener::Kind;
namespace layout = upload_layout;

using gui_shell_fixture::ShootWindow;

class UploadDialogShell : public GuiShell {
protected:
  void TearDown() override {
    FlashAPI::RemoveAll(L"");
    GuiShell::TearDown();
  }

  // Expert mode with node 5 (a flash file system, no transmission to
  // switch) on the selected, open pseudo-terminal port.
  void StartWithNode() {
    ASSERT_TRUE(StartStagedIn(2));
    window = Window();
    ASSERT_NE(window, nullptr);
    dialog = dynamic_cast<UploadWindow*>(window->GetUploadDialog().get());
    ASSERT_NE(dialog, nullptr);
    test::SimulatedNodeSpec spec = gui_shell_fixture::NodeSpec(5);
    spec.flash = flash;
    nodes.Open(*window, {spec});
    port = nodes.Name();
    // Selecting the port forgets its nodes until they are heard again: the
    // test lists the node as hearing it would.
    window->SelectPort(PortInfo{port, "", 0, 0}, true);
    Settle();
    window->UpdateNodeList(port.ToStdWstring(), 5, false, true);
    Settle();
    dialog->Show();
    Settle();
  }
  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  void Click(const XrcControl& control) {
    gui_shell_fixture::PressButton(dialog, control);
    Settle();
  }
  // Until the library has reported this state of the flash name, and the
  // dialog has it too. The library hands a report to its listeners one
  // after another on the transfer's thread, in no set order, so the
  // window's may come after this fixture's; and the dialog's controls
  // follow the library's list of active uploads, which changes before the
  // report is handed on. What the dialog shows for the report itself is
  // waited for: its status line for the state.
  bool Reported(const std::string& name, const std::string& state) {
    const std::wstring prefix(name.begin(), name.end());
    const std::wstring wanted = prefix + L":" + std::wstring(state.begin(), state.end());
    const bool seen = nodes.recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        return e.kind == Kind::Progress && e.text.rfind(wanted, 0) == 0;
      });
    });
    if (!seen) return false;
    const std::string shown = "Uploading '" + name + "' from ";
    const std::string ending = state == "Starting"    ? "'..."
                               : state == "Finished." ? "' finished."
                               : state == "Aborted."  ? " aborted."
                                                      : "";
    if (ending.empty()) {
      test::DrainIoThread(AsyncThread::Listen);
      Settle();
      return true;
    }
    const bool handled = gui_shell_fixture::RunUntil([&] {
      return std::any_of(statuses.begin(), statuses.end(), [&](const std::string& s) {
        const std::string text = s.substr(2);
        return text.rfind(shown, 0) == 0 && text.size() >= ending.size() &&
               text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
      });
    });
    EXPECT_TRUE(handled) << "the dialog never showed " << state << " of " << name << ": "
                         << testing::PrintToString(statuses);
    return handled;
  }
  Lines Statuses(int level) const {
    Lines found;
    for (const auto& s : statuses)
      if (s.rfind(std::to_string(level) + " ", 0) == 0) found.push_back(s.substr(2));
    return found;
  }
  std::wstring Local(const std::string& name, size_t size) {
    const std::wstring path = dir.File(name);
    test::WriteFileBytes(path, test::PatternBytes(size));
    return path;
  }

  VelmoraStudio* window = nullptr;
  UploadWindow* dialog = nullptr;
  wxString port;
  Lines statuses;
  gui_shell_fixture::StatusLines statusLines{statuses};
  std::shared_ptr<test::SimulatedFlash> flash = std::make_shared<test::SimulatedFlash>();
  test::TempDir dir;
  test::IoThreadsGuard threads;
  gui_shell_fixture::PtyNodePort nodes;
};

TEST_F(UploadDialogShell, OnlyExpertModeHasTheDialog) {
  ASSERT_TRUE(StartStagedIn(0));
  EXPECT_EQ(Window()->GetUploadDialog(), nullptr);
  CloseWindow();
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(UploadDialogShell, AFileUploadedIntoTheNodesFlashIsReportedAndShown) {
  StartWithNode();
  EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                          [](const auto& s) { return s.rfind("4 ", 0) == 0; }),
            0);
  auto* choice = Control<wxChoice>(layout::kNode);
  ASSERT_EQ(dialog->GetNodeIDs(), std::vector<uint32_t>{5});
  EXPECT_EQ(choice->GetSelection(), 0);
  EXPECT_TRUE(choice->IsEnabled());
  const std::wstring local = Local("data.bin", 5000);
  Prompter::SetPathScript([&](const wxString&, const wxString&, const wxString& wildcard) {
    EXPECT_EQ(wildcard, "All Files (*.*)|*.*");
    return wxString(local);
  });
  Click(layout::kSourceButton);
  EXPECT_EQ(Control<wxTextCtrl>(layout::kSource)->GetValue(), local);
  EXPECT_EQ(window->GetSettings().uploadSourcefile, local);
  Control<wxTextCtrl>(layout::kFlashName)->SetValue("DATA.BIN");
  Click(layout::kStart);
  EXPECT_EQ(window->GetSettings().uploadFlashfile, "DATA.BIN");
  ASSERT_TRUE(Reported("DATA.BIN", "Finished."));
  EXPECT_EQ(flash->File(L"DATA.BIN"), test::PatternBytes(5000));
  const wxString name = window->GetNodeName(5, port, false);
  const std::string node = name.utf8_string();
  const std::string path(local.begin(), local.end());
  const Lines info = Statuses(3);
  EXPECT_NE(std::find(info.begin(), info.end(),
                      "Uploading 'DATA.BIN' from " + node + " to '" + path + "'..."),
            info.end())
      << testing::PrintToString(info);
  EXPECT_NE(std::find(info.begin(), info.end(),
                      "Uploading 'DATA.BIN' from " + node + " to '" + path + "' finished."),
            info.end())
      << testing::PrintToString(info);
  EXPECT_EQ(Control<wxGauge>(layout::kProgress)->GetValue(), 100);
  EXPECT_TRUE(Control<wxButton>(layout::kStart)->IsEnabled());
  EXPECT_FALSE(Control<wxButton>(layout::kStop)->IsEnabled());
  EXPECT_FALSE(UploadDialog::IsUploadActive());
  ShootWindow(dialog, dialog, "upload-dialog-finished");
}

TEST_F(UploadDialogShell, ARefusedCreateIsReportedAsTheLibrarysError) {
  StartWithNode();
  flash->SetReply(FlashCreate, test::SimulatedFlash::Reply::Refuse);
  Control<wxTextCtrl>(layout::kSource)->SetValue(Local("a.bin", 100));
  Control<wxTextCtrl>(layout::kFlashName)->SetValue("A.BIN");
  Click(layout::kStart);
  ASSERT_TRUE(Reported("A.BIN", "Aborted."));
  const Lines errors = Statuses(0);
  const std::string prefix = "Error uploading 'A.BIN' from " +
                             window->GetNodeName(5, port, false).utf8_string() + ": Error";
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
    return e.rfind(prefix, 0) == 0;
  })) << testing::PrintToString(errors);
  EXPECT_FALSE(flash->File(L"A.BIN"));
}

// While an upload stays open on the node: the same name starts nothing and
// says nothing, the close of the main window asks, and Stop stops the
// upload under its stored name whatever the box shows.
TEST_F(UploadDialogShell, ARunningUploadIsNotStartedTwiceAndStopsUnderItsName) {
  StartWithNode();
  flash->SetReply(FlashCreate, test::SimulatedFlash::Reply::Silent);
  Control<wxTextCtrl>(layout::kSource)->SetValue(Local("b.bin", 100));
  Control<wxTextCtrl>(layout::kFlashName)->SetValue("B.BIN");
  Click(layout::kStart);
  ASSERT_TRUE(Reported("B.BIN", "Starting"));
  EXPECT_TRUE(UploadDialog::IsUploadActive());
  EXPECT_FALSE(Control<wxButton>(layout::kStart)->IsEnabled());
  EXPECT_TRUE(Control<wxButton>(layout::kStop)->IsEnabled());
  EXPECT_FALSE(Control<wxChoice>(layout::kNode)->IsEnabled());
  const size_t before = statuses.size();
  Click(layout::kStart);
  EXPECT_EQ(statuses.size(), before);
  EXPECT_EQ(velmora::UploadFlashGetActive(port.ToStdWstring(), 5),
            std::vector<std::wstring>{L"B.BIN"});
  // Closing the program asks while the upload runs; No keeps it open.
  std::vector<wxString> asked;
  Prompter::SetScript([&](const wxString& message, const wxString&, long) {
    asked.push_back(message);
    return wxNO;
  });
  window->Close();
  Settle();
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(asked, std::vector<wxString>{"Upload is active!\nContinue?"});
  Control<wxTextCtrl>(layout::kFlashName)->SetValue("OTHER.BIN");
  Click(layout::kStop);
  ASSERT_TRUE(Reported("B.BIN", "Aborted."));
  EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                      "0 Uploading 'B.BIN' from " +
                          window->GetNodeName(5, port, false).utf8_string() + " aborted."),
            statuses.end());
  EXPECT_TRUE(velmora::UploadFlashGetActive(L"", 0).empty());
  // Nothing to stop any more: the library says so and the dialog reports it.
  Click(layout::kStop);
  EXPECT_EQ(statuses.back(), "0 Error stopping upload of 'B.BIN' on " +
                                 window->GetNodeName(5, port, false).utf8_string() + ".");
}

// Reports handed to the dialog as the main window hands them on.
TEST_F(UploadDialogShell, ProgressWithoutALocalFileOrWithoutAValue) {
  StartWithNode();
  auto* gauge = Control<wxGauge>(layout::kProgress);
  gauge->SetValue(30);
  const size_t before = statuses.size();
  dialog->OnProgressUpdate(port, 5, 80, "X.BIN:Uploading...");
  dialog->OnProgressUpdate(port, 5, 80, "X.BIN:Finished.:");
  EXPECT_EQ(gauge->GetValue(), 30);
  EXPECT_EQ(statuses.size(), before);
  dialog->OnProgressUpdate(port, 5, -1, "X.BIN:Aborted.:/tmp/x:y.bin");
  EXPECT_EQ(gauge->GetValue(), 30);
  EXPECT_EQ(statuses.size(), before + 1);
  dialog->OnProgressUpdate(port, 5, 55, "X.BIN:Uploading...:/tmp/x:y.bin");
  EXPECT_EQ(gauge->GetValue(), 55);
  EXPECT_EQ(statuses.size(), before + 1);
}

TEST_F(UploadDialogShell, RefusedNamesAndMissingTextsStartNothing) {
  StartWithNode();
  Control<wxTextCtrl>(layout::kSource)->SetValue(Local("c.bin", 10));
  for (const char* name : {"ABCDEFGHI", "A.ABCD", "A B", "A:B.TXT", "D/X.BIN"}) {
    SCOPED_TRACE(name);
    statuses.clear();
    Control<wxTextCtrl>(layout::kFlashName)->SetValue(name);
    Click(layout::kStart);
    EXPECT_EQ(statuses, Lines{"0 Invalid flash name, use 8.3 (short name) format."});
    EXPECT_TRUE(velmora::UploadFlashGetActive(L"", 0).empty());
    EXPECT_TRUE(window->GetSettings().uploadFlashfile.empty());
  }
  statuses.clear();
  Control<wxTextCtrl>(layout::kFlashName)->SetValue("");
  Click(layout::kStart);
  EXPECT_TRUE(statuses.empty());
}

TEST_F(UploadDialogShell, AClosedPortDisablesTheNodeChoiceButNotStart) {
  StartWithNode();
  window->GetSettings().portStates[port] = 0;
  dialog->SerialUpdate(port);
  Settle();
  EXPECT_FALSE(Control<wxChoice>(layout::kNode)->IsEnabled());
  EXPECT_TRUE(Control<wxButton>(layout::kStart)->IsEnabled());
  // A node lost on the selected port leaves the choice.
  dialog->NodeUpdate(port, 5, true);
  EXPECT_TRUE(dialog->GetNodeIDs().empty());
  EXPECT_EQ(Control<wxChoice>(layout::kNode)->GetCount(), 0u);
  EXPECT_EQ(dialog->GetDestID(), 0xffffu);
}

}  // namespace velmora::upload_dialog_test
