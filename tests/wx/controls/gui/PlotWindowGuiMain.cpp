// Starts the toolkit for the control tests, with HOME and the XDG folders
// in a fresh temporary folder so no test reads or writes a user's settings.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Under the leak checker: the toolkit's libraries keep process-lifetime
// caches (fonts, type registries, the bus connection) that they never free.
// Only allocations made inside them are ignored; the program's own are
// checked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libdbus-1.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n";
}

// A toolkit assertion (a control used against its rules) fails the running
// test instead of opening a message box nobody answers.
void FailTestOnToolkitAssert(const wxString& file, int line, const wxString& function,
                             const wxString& condition, const wxString& message) {
  ADD_FAILURE_AT(file.utf8_str().data(), line)
      << "toolkit assertion in " << function << ": " << condition << " " << message;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxSetAssertHandler(FailTestOnToolkitAssert);
  char folder[] = "/tmp/velmora-plot-gui-XXXXXX";
  if (!mkdtemp(folder)) return 2;
  const std::string home = folder;
  for (const char* sub : {"config", "data", "cache", "runtime"})
    std::filesystem::create_directories(home + "/" + sub);
  std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
  setenv("HOME", folder, 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);

  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 3;
  int result = 4;
  if (wxTheApp->CallOnInit()) result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::filesystem::remove_all(home);
  return result;
}
