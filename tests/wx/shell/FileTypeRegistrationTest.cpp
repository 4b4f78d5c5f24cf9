#include "wx/shell/FileTypeRegistration.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <string>
#include <vector>

namespace velmora::file_type_registration_test {

class FileTypeRegistration : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wxInitialize()); }
  static void TearDownTestSuite() { wxUninitialize(); }

  void SetUp() override {
    dataHome_ = wxFileName::CreateTempFileName("velmora-xdg");
    wxRemoveFile(dataHome_);
    ASSERT_TRUE(wxFileName::Mkdir(dataHome_));
  }
  void TearDown() override { wxFileName::Rmdir(dataHome_, wxPATH_RMDIR_RECURSIVE); }

  wxString Read(const wxString& relative) const {
    wxString text;
    wxFFile file(dataHome_ + "/" + relative, "rb");
    if (file.IsOpened()) file.ReadAll(&text);
    return text;
  }

  // Registers and returns the commands the registration ran.
  std::vector<std::vector<wxString>> Register(const wxString& program) {
    std::vector<std::vector<wxString>> commands;
    RegisterFileTypesXdg(dataHome_, program,
                         [&](const std::vector<wxString>& argv) { commands.push_back(argv); });
    return commands;
  }

  wxString dataHome_;
};

TEST_F(FileTypeRegistration, ExecLineQuotesTheProgram) {
  const struct {
    const char* program;
    const char* argument;
    const char* exec;
  } cases[] = {
      {"/opt/velmora/velmorastudio64", "--file", "\"/opt/velmora/velmorastudio64\" --file %f"},
      {"/home/a b/v64", "--fwu", "\"/home/a b/v64\" --fwu %f"},
      {"/x/\"q\"/v", "--file", "\"/x/\\\\\"q\\\\\"/v\" --file %f"},
      {"/x/$HOME/`v`", "--file", "\"/x/\\\\$HOME/\\\\`v\\\\`\" --file %f"},
      {"/x/back\\slash/v", "--file", "\"/x/back\\\\\\\\slash/v\" --file %f"},
      {"/x/100%/v", "--fwu", "\"/x/100%%/v\" --fwu %f"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DesktopExecLine(c.program, c.argument), c.exec) << c.program;
}

TEST_F(FileTypeRegistration, WritesOnceAndRefreshesTheDatabases) {
  const wxString program = "/opt/velmora studio/velmorastudio64";
  const auto first = Register(program);
  const std::vector<std::vector<wxString>> refreshes{
      {"update-mime-database", dataHome_ + "/mime"},
      {"update-desktop-database", dataHome_ + "/applications"},
  };
  EXPECT_EQ(first, refreshes);
  const wxString vmlog = Read("applications/velmorastudio-vmlog.desktop");
  const wxString fwu = Read("applications/velmorastudio-fwu.desktop");
  EXPECT_NE(vmlog.Find("\nExec=\"/opt/velmora studio/velmorastudio64\" --file %f\n"), wxNOT_FOUND);
  EXPECT_NE(vmlog.Find("MimeType=application/x-velmora-vmlog;"), wxNOT_FOUND);
  EXPECT_NE(fwu.Find("\nExec=\"/opt/velmora studio/velmorastudio64\" --fwu %f\n"), wxNOT_FOUND);
  const wxString mime = Read("mime/packages/velmorastudio.xml");
  EXPECT_NE(mime.Find("<glob pattern=\"*.vmlog\"/>"), wxNOT_FOUND);
  EXPECT_NE(mime.Find("<glob pattern=\"*.fwu\"/>"), wxNOT_FOUND);

  // The same program again changes nothing and runs nothing.
  EXPECT_TRUE(Register(program).empty());
  EXPECT_EQ(Read("applications/velmorastudio-vmlog.desktop"), vmlog);

  // A moved program rewrites the desktop entries only.
  const auto moved = Register("/usr/bin/velmorastudio64");
  EXPECT_EQ(moved, (std::vector<std::vector<wxString>>{refreshes[1]}));
  EXPECT_NE(Read("applications/velmorastudio-fwu.desktop")
                .Find("Exec=\"/usr/bin/velmorastudio64\" --fwu %f"),
            wxNOT_FOUND);
}

TEST_F(FileTypeRegistration, AnEntryWithTheWantedExecIsLeftAsItIs) {
  ASSERT_TRUE(wxFileName::Mkdir(dataHome_ + "/applications", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  const wxString own = "[Desktop Entry]\nName=Edited by the user\nExec=\"/p/v64\" --file %f\n";
  {
    wxFFile file(dataHome_ + "/applications/velmorastudio-vmlog.desktop", "wb");
    ASSERT_TRUE(file.Write(own));
  }
  Register("/p/v64");
  EXPECT_EQ(Read("applications/velmorastudio-vmlog.desktop"), own);
  EXPECT_NE(Read("applications/velmorastudio-fwu.desktop").Find("--fwu %f"), wxNOT_FOUND);
}

TEST_F(FileTypeRegistration, DataHomeFollowsTheEnvironment) {
  wxString savedData, savedHome;
  const bool hadData = wxGetEnv("XDG_DATA_HOME", &savedData);
  wxGetEnv("HOME", &savedHome);
  wxSetEnv("HOME", "/home/someone");
  const struct {
    const char* dataHome;  // nullptr: unset
    const char* result;
  } cases[] = {{"/data", "/data"},
               {"", "/home/someone/.local/share"},
               {nullptr, "/home/someone/.local/share"}};
  for (const auto& c : cases) {
    if (c.dataHome) {
      wxSetEnv("XDG_DATA_HOME", c.dataHome);
    } else {
      wxUnsetEnv("XDG_DATA_HOME");
    }
    EXPECT_EQ(XdgDataHome(), c.result) << (c.dataHome ? c.dataHome : "unset");
  }
  wxSetEnv("HOME", savedHome);
  if (hadData) {
    wxSetEnv("XDG_DATA_HOME", savedData);
  } else {
    wxUnsetEnv("XDG_DATA_HOME");
  }
}

}  // namespace velmora::file_type_registration_test
