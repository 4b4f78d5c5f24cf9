#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/filefn.h>

#include "wx/CrashStaging.h"
#include "wx/MyApp.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::crash_staging_record_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

class CrashOfTheProgram : public GuiShell {};

TEST_F(CrashOfTheProgram, LeavesAStagedRecordAndNoSettingsSave) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  const wxString staged = MyApp::CrashStagingPath();
  if (wxFileExists(staged)) {
    ASSERT_TRUE(wxRemoveFile(staged));
  }
  const wxString store = VelmoraStudioConfig::UserStorePath();
  if (wxFileExists(store)) {
    ASSERT_TRUE(wxRemoveFile(store));
  }
  const std::time_t before = std::time(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    raise(SIGSEGV);
    _exit(0);  // not reached: the crash ends the child
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_TRUE(wxFileExists(staged));
  std::ifstream in(staged.utf8_string());
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const auto when = CrashStagingTime(wxString::FromUTF8(text));
  ASSERT_TRUE(when.has_value()) << text;
  EXPECT_GE(*when, before);
  EXPECT_LE(*when, after);
  // The crashed process ran no close handler: nothing saved its settings.
  EXPECT_FALSE(wxFileExists(store));
  wxRemoveFile(staged);
  CloseWindow();
}

}  // namespace velmora::crash_staging_record_test
