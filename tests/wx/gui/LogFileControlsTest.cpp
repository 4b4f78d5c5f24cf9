/*
 * Checks the helpers that map a stored file-exists value to a choice entry and back, and a log
 * path to a file dialog's filter index. Both tests run table-driven cases on real wx controls
 * parented to one frame, which is never shown here.
 */
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>

#include "wx/LogFileControls.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::log_file_controls_test {

using gui_shell_fixture::GuiShell;

class LogFileControls : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "log file controls");
  }
  void TearDown() override {
    // Destroy on a top-level frame only schedules its deletion, so queued work runs before the
    // shell is torn down. Controls made with this parent go with the frame and need no delete.
    frame_->Destroy();
    RunQueuedCalls();
    GuiShell::TearDown();
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(LogFileControls, ExistBehaviourChoices) {
  EXPECT_EQ(GetExistBehaviour(nullptr), 2);
  SetExistBehaviour(nullptr, 1);  // nothing to do, nothing to fail

  auto* choice = new wxChoice(frame_, wxID_ANY);
  for (const char* text : {"overwrite", "APPEND TO FILE", "Auto-Number", "Date (local) in Filename",
                           "Date (UTC) in Filename"})
    choice->Append(text);
  EXPECT_EQ(GetExistBehaviour(choice), 2);  // nothing selected
  const struct {
    int value;
    int entry;
    int read;  // what the selected text reads back as (exact match only)
  } cases[] = {
      {0, 0, 2},  // found ignoring case; reads back as unknown text
      {1, 1, 2}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {7, 0, 2}, {-1, 0, 2},
  };
  for (const auto& c : cases) {
    // Starting from entry 2 proves that values outside the list move the selection: 7 and -1 must
    // land on entry 0, not stay put.
    choice->SetSelection(2);
    SetExistBehaviour(choice, c.value);
    EXPECT_EQ(choice->GetSelection(), c.entry) << c.value;
    EXPECT_EQ(GetExistBehaviour(choice), c.read) << c.value;
  }
}

TEST_F(LogFileControls, FileDialogFilterFollowsThePath) {
  wxFileDialog dialog(frame_, "Open", "", "",
                      "Logs (*.vmlog)|*.vmlog|CSV (*.csv)|*.csv;*.txt|CSV gz (*.csv.gz)|*.csv.gz|"
                      "All (*.*)|*.*");
  const struct {
    const char* path;
    int before;
    int after;
  } cases[] = {
      {"", 2, 0},
      {"/data/run.csv.gz", 0, 1},
      {"/data/run.CSV", 0, 1},
      {"/data/run.vmlog.bz2", 3, 0},
      {"/data/readme", 1, 3},
      {"/data/picture.png", 0, 3},
  };
  // Each `before` differs from its `after`, so a call that changes nothing fails.
  // "/data/run.vmlog.bz2" moves from 3 to 0, while "/data/readme", without an extension, falls to
  // the catch-all at 3.
  for (const auto& c : cases) {
    dialog.SetFilterIndex(c.before);
    SetFilterIndexFromPath(&dialog, c.path);
    EXPECT_EQ(dialog.GetFilterIndex(), c.after) << c.path;
  }
  wxFileDialog narrow(frame_, "Open", "", "", "Logs (*.vmlog)|*.vmlog");
  narrow.SetFilterIndex(0);
  SetFilterIndexFromPath(&narrow, "/data/run.csv");  // no filter fits: unchanged
  EXPECT_EQ(narrow.GetFilterIndex(), 0);
  // Passes by returning: a null dialog must be tolerated.
  SetFilterIndexFromPath(nullptr, "/data/run.csv");
}

}  // namespace velmora::log_file_controls_test
