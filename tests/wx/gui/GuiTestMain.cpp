// The GUI tests' program: a fresh home and XDG folders for the whole run,
// the toolkit started with the program's application object (its start-up
// is run by each test), the tests, then the toolkit's and the library's
// shutdown.
//
// "--send-request <topic> <text>" makes it a later start of another kind: it
// sends one execute request to the running instance's server, with any
// topic, and ends (0 when the server accepted it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/ipc.h>
#include <wx/log.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "wx/MyApp.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/shell/SingleInstanceSocket.h"

// LeakSanitizer (sanitizer builds only): the toolkit's system libraries
// (GTK's stack, D-Bus, fontconfig, the web engine's script runtime) keep
// per-process caches that they never free. Only allocations made inside them
// are ignored; the program's own are checked. Built into the program, so that listing its tests
// after the link needs no environment either.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.0.so\n";
}

namespace {

int SendRequest(const char* topic, const char* text) {
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 2;
  wxClient client;
  std::unique_ptr<wxConnectionBase> connection(
      client.MakeConnection("localhost", SingleInstanceSocketPath(), wxString::FromUTF8(topic)));
  if (!connection) return 3;
  const bool accepted = connection->Execute(wxString::FromUTF8(text));
  connection->Disconnect();
  return accepted ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--send-request") == 0)
    return SendRequest(argv[2], argv[3]);
  ::testing::InitGoogleTest(&argc, argv);
  char home[] = "/tmp/velmora-gui-XXXXXX";
  if (!mkdtemp(home)) return 2;
  const std::string root = home;
  for (const char* dir : {"/config", "/data", "/cache", "/runtime"})
    mkdir((root + dir).c_str(), 0700);
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
  // The toolkit's theme eases a control's change of look over a few hundred
  // milliseconds (a check mark, an enabled button): with its animations off
  // the first frame drawn after a change shows the new look, so a test that
  // waits for that frame's paint sees what it set.
  mkdir((root + "/config/gtk-3.0").c_str(), 0700);
  std::ofstream(root + "/config/gtk-3.0/settings.ini")
      << "[Settings]\ngtk-enable-animations=false\n";
  char cwd[4096];
  velmora::gui_shell_fixture::StartFolder() = getcwd(cwd, sizeof cwd) ? cwd : ".";
  mkdir(velmora::gui_shell_fixture::ScreenshotFolder().c_str(), 0755);

  wxApp::SetInstance(new MyApp);
  int toolkitArgc = 1;
  if (!wxEntryStart(toolkitArgc, argv)) return 2;
  // Outside a test's captured log, toolkit messages go to standard error: the
  // toolkit's own log would show them in a modal box that nobody closes.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  if (chdir(velmora::gui_shell_fixture::StartFolder().c_str()) != 0) return 2;
  wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
  return result;
}
