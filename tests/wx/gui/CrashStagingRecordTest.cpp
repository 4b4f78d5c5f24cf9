#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <wx/debugrpt.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "data/Version.h"
#include "dll/Velmora.h"
#include "wx/MyApp.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/shell/CrashStaging.h"

namespace velmora::crash_staging_record_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

class CrashOfTheProgram : public GuiShell {
protected:
  // Crashes a child of the running program and returns the crash's time
  // bounds; the child leaves the staged record.
  std::pair<std::time_t, std::time_t> CrashAChild() {
    const std::time_t before = std::time(nullptr);
    const pid_t child = fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
      raise(SIGSEGV);
      _exit(0);  // not reached: the crash ends the child
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    return {before, std::time(nullptr)};
  }

  static std::string ReadAll(const wxString& path) {
    std::ifstream in(path.utf8_string());
    return {std::istreambuf_iterator<char>(in), {}};
  }

  static void RemoveIfPresent(const wxString& path) {
    if (wxFileExists(path)) {
      ASSERT_TRUE(wxRemoveFile(path));
    }
  }

  // The compressed reports in the documents folder, by file name.
  static wxArrayString ReportsInDocuments() {
    wxArrayString found;
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    if (wxDirExists(documents)) wxDir::GetAllFiles(documents, &found, "*.zip", wxDIR_FILES);
    return found;
  }

  // Entry name → bytes of a zip file.
  static std::map<wxString, std::string> ZipEntries(const wxString& path) {
    std::map<wxString, std::string> entries;
    wxFFileInputStream in(path);
    wxZipInputStream zip(in);
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) {
      std::string bytes;
      char buffer[4096];
      while (zip.Read(buffer, sizeof buffer).LastRead() > 0) bytes.append(buffer, zip.LastRead());
      entries[entry->GetName()] = bytes;
    }
    return entries;
  }
};

TEST_F(CrashOfTheProgram, LeavesAStagedRecordAndNoSettingsSave) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  const wxString staged = MyApp::CrashStagingPath();
  RemoveIfPresent(staged);
  const wxString store = VelmoraStudioConfig::UserStorePath();
  RemoveIfPresent(store);
  const auto [before, after] = CrashAChild();
  ASSERT_TRUE(wxFileExists(staged));
  const std::string text = ReadAll(staged);
  const auto when = CrashStagingTime(wxString::FromUTF8(text));
  ASSERT_TRUE(when.has_value()) << text;
  EXPECT_GE(*when, before);
  EXPECT_LE(*when, after);
  // The crashed process ran no close handler: nothing saved its settings.
  EXPECT_FALSE(wxFileExists(store));
  wxRemoveFile(staged);
  CloseWindow();
}

// The next start offers the staged crash's report: accepted, one compressed
// file in the documents folder with the stack and the version file formatted
// from the crash's time; cancelled, none. The record is gone either way.
TEST_F(CrashOfTheProgram, NextStartOffersTheReport) {
  // The test program's home is a temporary folder, and so is the documents
  // folder under it: no report reaches the user's own.
  wxString home;
  ASSERT_TRUE(wxGetEnv("HOME", &home));
  ASSERT_TRUE(wxStandardPaths::Get().GetDocumentsDir().StartsWith(home));
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    for (const wxString& old : ReportsInDocuments()) wxRemoveFile(old);
    ASSERT_TRUE(Start({L"-n"}));
    const wxString staged = MyApp::CrashStagingPath();
    RemoveIfPresent(staged);
    CrashAChild();
    ASSERT_TRUE(wxFileExists(staged));
    const auto when = CrashStagingTime(wxString::FromUTF8(ReadAll(staged)));
    ASSERT_TRUE(when.has_value());
    CloseWindow();

    std::map<wxString, wxString> offered;
    int previews = 0;
    MyApp::SetReportPreview([&](wxDebugReport& report) {
      ++previews;
      for (size_t i = 0; i < report.GetFilesCount(); ++i) {
        wxString name, description;
        report.GetFile(i, &name, &description);
        offered[name] = description;
      }
      return accept;
    });
    ASSERT_TRUE(Start({L"-n"}));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(offered["info.txt"], "Velmora Studio version info");
    EXPECT_EQ(offered.count("stack.txt"), 1u);
    EXPECT_FALSE(wxFileExists(staged));

    const wxArrayString reports = ReportsInDocuments();
    if (!accept) {
      EXPECT_TRUE(reports.empty()) << reports[0];
    } else {
      ASSERT_EQ(reports.size(), 1u);
      auto entries = ZipEntries(reports[0]);
      const wxString expected = CrashVersionInfo(*when, velmora::version::GetDescription(),
                                                 velmora::GetLibraryVersionFull());
      EXPECT_EQ(wxString::FromUTF8(entries["info.txt"]), expected);
      // The stack lines the crashed process wrote, without its time line.
      EXPECT_FALSE(entries["stack.txt"].empty());
      EXPECT_EQ(entries["stack.txt"].find("time "), std::string::npos);
    }
    // No record: the start after that offers nothing.
    CloseWindow();
    ASSERT_TRUE(Start({L"-n"}));
    EXPECT_EQ(previews, 1);
    CloseWindow();
    MyApp::SetReportPreview([](wxDebugReport&) { return false; });
  }
}

}  // namespace velmora::crash_staging_record_test
