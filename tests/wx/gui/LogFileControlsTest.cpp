#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>

#include <memory>

#include "wx/GuiHelpers.h"
#include "wx/MyDockArtProvider.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::gui_helpers_test {

using gui_shell_fixture::GuiShell;

class GuiHelperControls : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "helpers");
  }
  void TearDown() override {
    frame_->Destroy();
    RunQueuedCalls();
    GuiShell::TearDown();
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(GuiHelperControls, ExistBehaviourChoices) {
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
    choice->SetSelection(2);
    SetExistBehaviour(choice, c.value);
    EXPECT_EQ(choice->GetSelection(), c.entry) << c.value;
    EXPECT_EQ(GetExistBehaviour(choice), c.read) << c.value;
  }
}

TEST_F(GuiHelperControls, FileDialogFilterFollowsThePath) {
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
  for (const auto& c : cases) {
    dialog.SetFilterIndex(c.before);
    SetFilterIndexFromPath(&dialog, c.path);
    EXPECT_EQ(dialog.GetFilterIndex(), c.after) << c.path;
  }
  wxFileDialog narrow(frame_, "Open", "", "", "Logs (*.vmlog)|*.vmlog");
  narrow.SetFilterIndex(0);
  SetFilterIndexFromPath(&narrow, "/data/run.csv");  // no filter fits: unchanged
  EXPECT_EQ(narrow.GetFilterIndex(), 0);
  SetFilterIndexFromPath(nullptr, "/data/run.csv");
}

TEST_F(GuiHelperControls, DipScalingKeepsDefaultsAndNullWindows) {
  const double scale = frame_->GetDPIScaleFactor();
  const struct {
    wxSize dip;
  } cases[] = {{{16, 16}}, {{-1, 24}}, {{-1, -1}}, {{100, 7}}};
  for (const auto& c : cases) {
    const wxSize pixels = ScaleSizeFromDIP(frame_, c.dip);
    EXPECT_EQ(pixels.x, c.dip.x == -1 ? -1 : wxRound(c.dip.x * scale));
    EXPECT_EQ(pixels.y, c.dip.y == -1 ? -1 : wxRound(c.dip.y * scale));
    EXPECT_EQ(ScaleSizeToDIP(frame_, pixels), c.dip);
    EXPECT_EQ(ScaleSizeFromDIP(nullptr, c.dip), c.dip);
    EXPECT_EQ(ScaleSizeToDIP(nullptr, c.dip), c.dip);
  }
  EXPECT_EQ(ScaleFromDIP(nullptr, 33), 33);
  EXPECT_EQ(ScaleFromDIP(frame_, -1), -1);
  EXPECT_EQ(ScaleToDIP(frame_, ScaleFromDIP(frame_, 40)), 40);
}

TEST_F(GuiHelperControls, ResourceFolderUnderTheWorkingDirectoryIsTakenAsItIs) {
  MakeResources(nullptr, nullptr);  // an empty "resource" folder, no archive
  EXPECT_EQ(GetResourceDirectory(), "resource/");
}

TEST_F(GuiHelperControls, DockArtStaysWhiteAndBorderless) {
  MyDockArtProvider art;
  art.SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, *wxBLACK);
  art.SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 3);
  art.UpdateColoursFromSystem();
  EXPECT_EQ(art.GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR), wxColour(255, 255, 255, 255));
  EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE), 0);
}

}  // namespace velmora::gui_helpers_test
