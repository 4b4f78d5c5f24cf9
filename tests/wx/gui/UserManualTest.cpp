// Help > User Manual: the manual the program ships, packed in its resource
// archive, opens in the browser as a file the browser can read; without one
// among the resources the user is told so.

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

#include "wx/UserManual.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::user_manual_test {

using gui_shell_fixture::GuiShell;

class UserManualShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousOpener_ = UserManual::SetOpener([this](const wxString& url) {
      opened.push_back(url);
      return true;
    });
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statusLines.push_back(std::to_string(level) + " " + text.utf8_string());
    });
  }
  void TearDown() override {
    UserManual::SetOpener(previousOpener_);
    GuiShell::TearDown();
    VelmoraStudio::SetStatusObserver(previousObserver_);
  }
  void ChooseUserManual() {
    wxCommandEvent event(wxEVT_MENU, wxXmlResource::GetXRCID("menu_help_manual"));
    Window()->ProcessWindowEvent(event);
    RunQueuedCalls();
  }

  std::vector<wxString> opened;
  std::vector<std::string> statusLines;

private:
  UserManual::Opener previousOpener_;
  VelmoraStudio::StatusObserver previousObserver_;
};

TEST_F(UserManualShell, TheShippedManualOpensInTheBrowser) {
  const auto resources = gui_shell_fixture::StagedResources();
  ASSERT_EQ(resources.count(UserManual::kFileName), 1u) << "the build stages the manual";
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  statusLines.clear();
  ChooseUserManual();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(statusLines.empty()) << ::testing::PrintToString(statusLines);
  // A file the browser reads: the archive's manual, copied out whole.
  const wxFileName file = wxFileName::URLToFileName(opened[0]);
  EXPECT_TRUE(opened[0].StartsWith("file://")) << opened[0];
  ASSERT_TRUE(file.FileExists()) << file.GetFullPath();
  wxFFile in(file.GetFullPath(), "rb");
  std::string text(static_cast<size_t>(in.Length()), '\0');
  in.Read(text.data(), text.size());
  EXPECT_EQ(text, resources.at(UserManual::kFileName));
  // It walks through connecting, plotting, recording and configuring.
  for (const char* section : {"id=\"connect\"", "id=\"plot\"", "id=\"record\"", "id=\"configure\""})
    EXPECT_NE(text.find(section), std::string::npos) << section;
  // Again: the copy is refreshed, the browser asked once more.
  ChooseUserManual();
  EXPECT_EQ(opened.size(), 2u);
  CloseWindow();
}

TEST_F(UserManualShell, WithoutAManualTheUserIsTold) {
  auto resources = gui_shell_fixture::StagedResources();
  resources.erase(UserManual::kFileName);
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  statusLines.clear();
  ChooseUserManual();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(statusLines, (std::vector<std::string>{
                             "0 Unable to open the user manual: the program's resources hold no "
                             "user manual."}));
  CloseWindow();
}

}  // namespace velmora::user_manual_test
