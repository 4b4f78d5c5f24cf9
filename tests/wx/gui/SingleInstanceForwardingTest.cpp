#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "support/TempDir.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/GuiShellFixture.h"

extern char** environ;

namespace velmora::single_instance_forwarding_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

// The program started as a second instance, its output in a file; the GUI
// thread keeps serving the first instance while it runs.
class SecondStart {
public:
  SecondStart(const std::vector<std::string>& arguments, const std::filesystem::path& output,
              const std::string& program = VELMORA_PROGRAM) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    started_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~SecondStart() {
    if (started_ && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return started_; }
  // Serves the toolkit's events until the program ends or `done` holds;
  // the deadline is a watchdog, not a pace.
  template <class Done>
  bool ServeUntil(Done done) {
    // The tests run outside the toolkit's main loop: a loop of their own
    // delivers the server's socket events.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      loop.DispatchTimeout(50);
      wxTheApp->ProcessPendingEvents();
      int status = 0;
      if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        exitStatus_ = status;
      }
      if (done(ended_)) return true;
    }
    return false;
  }
  void Stop() {
    if (started_ && !ended_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
    }
  }
  bool Ended() const { return ended_; }
  int ExitStatus() const { return exitStatus_; }

private:
  pid_t pid_ = 0;
  bool started_ = false;
  bool ended_ = false;
  int exitStatus_ = 0;
};

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SingleInstanceForwarding : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      wxString value;
      saved_.push_back({name, wxGetEnv(name, &value), value});
    }
    std::filesystem::permissions(runtime_.Path(), std::filesystem::perms::owner_all);
    wxSetEnv("XDG_RUNTIME_DIR", runtime_.Path().string());
  }
  void TearDown() override {
    GuiShell::TearDown();
    for (const auto& s : saved_) {
      if (s.present) {
        wxSetEnv(s.name, s.value);
      } else {
        wxUnsetEnv(s.name);
      }
    }
  }
  std::filesystem::path Socket() const { return runtime_.Path() / "velmorastudio.sock"; }
  std::filesystem::path Output() const { return runtime_.Path() / "second.txt"; }
  // A native log (its magic alone) in the test's folder: the opener checks
  // what it is given.
  std::string Log(const std::string& name) const {
    const std::filesystem::path path = runtime_.Path() / name;
    std::ofstream(path, std::ios::binary) << "VMLOG";
    return path.string();
  }
  std::vector<std::string> ForwardedLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : DiagnosticsLines()) {
      if (line.find("Forwarded ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

private:
  struct SavedVariable {
    const char* name;
    bool present;
    wxString value;
  };
  test::TempDir runtime_;
  std::vector<SavedVariable> saved_;
};

TEST_F(SingleInstanceForwarding, SecondStartHandsItsPathsToTheRunningInstance) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n", L"--debuglevel", L"3", L"--debugToCout", L"1"}));
  ASSERT_TRUE(std::filesystem::exists(Socket()));
  EXPECT_EQ(std::filesystem::status(Socket()).permissions() &
                (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  const struct {
    const char* file;
    const char* fwu;
  } cases[] = {
      {"/data/run 1.vmlog", "/data/node.fwu"},
      {"/data/M\xC3\xBCller \xE6\xB8\xAC.vmlog", "/data/\xC3\xA9t\xC3\xA9.fwu"},
  };
  for (const auto& c : cases) {
    const size_t before = ForwardedLines().size();
    SecondStart second({"-n", "--file", c.file, "--fwu", c.fwu}, Output());
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.ServeUntil([&](bool ended) {
      return ended && ForwardedLines().size() >= before + 2;
    })) << "ended "
        << second.Ended() << ", forwarded " << ForwardedLines().size() << ": "
        << FileText(Output());
    const auto lines = ForwardedLines();
    ASSERT_EQ(lines.size(), before + 2) << c.file;
    EXPECT_NE(lines[before].find(std::string("Forwarded file: ") + c.file), std::string::npos)
        << lines[before];
    EXPECT_NE(lines[before + 1].find(std::string("Forwarded fwu: ") + c.fwu), std::string::npos)
        << lines[before + 1];
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->IsShown());
    // The start that handed its paths over says so and ends successfully
    // (it once ended with 255 and said nothing).
    ASSERT_TRUE(WIFEXITED(second.ExitStatus())) << second.ExitStatus();
    EXPECT_EQ(WEXITSTATUS(second.ExitStatus()), 0) << FileText(Output());
    const std::string said = FileText(Output());
    EXPECT_NE(said.find(std::string("Handed file ") + c.file + " to the running instance."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(std::string("Handed fwu ") + c.fwu + " to the running instance."),
              std::string::npos)
        << said;
  }
  CloseWindow();
}

TEST_F(SingleInstanceForwarding, UnreachableServerTheStarterOpensThePathItself) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  // The running instance holds the checker but nobody answers at the socket.
  ASSERT_TRUE(std::filesystem::remove(Socket()));
  const std::string path = Log("kept.vmlog");
  SecondStart second({"-n", "--debuglevel", "3", "--debugToCout", "1", "--file", path}, Output());
  ASSERT_TRUE(second.Started());
  const std::string opened = "Convert dialog lists " + path;
  ASSERT_TRUE(second.ServeUntil([&](bool ended) {
    return ended || FileText(Output()).find(opened) != std::string::npos;
  })) << FileText(Output());
  EXPECT_FALSE(second.Ended()) << FileText(Output());
  EXPECT_NE(FileText(Output()).find(opened), std::string::npos) << FileText(Output());
  EXPECT_TRUE(ForwardedLines().empty());
  second.Stop();
  CloseWindow();
}

// A request's topic picks the opener; any other topic only brings the
// running window forward. The requests come from another process (this test
// program in its request mode), as from a later start.
TEST_F(SingleInstanceForwarding, TopicPicksTheOpenerAndAnotherOnlyRaises) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n", L"--debuglevel", L"3", L"--debugToCout", L"1"}));
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string path = Log("a.vmlog");
  const std::string opener = "Convert dialog lists " + path;
  const struct {
    const char* topic;
    const char* opened;   // the opener's line; none for another topic
    const char* package;  // what the firmware dialog shows after it
  } cases[] = {
      {"file", opener.c_str(), ""},
      {"fwu", nullptr, path.c_str()},
      {"other", nullptr, ""},
      {"FILE", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    Window()->Hide();
    Window()->GetSettings().fwuFile.clear();
    const size_t before = DiagnosticsLines().size();
    const std::string forwardedLine = std::string("Forwarded ") + c.topic + ": " + path;
    const auto taken = [&] {
      const auto lines = DiagnosticsLines();
      return std::any_of(
          lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
          [&](const std::string& line) { return line.find(forwardedLine) != std::string::npos; });
    };
    SecondStart request({"--send-request", c.topic, path}, Output(), self);
    ASSERT_TRUE(request.Started());
    // The client's execute request only writes to the socket: it may end
    // before this side's loop has read the request. The server logs every
    // request it takes, whatever its topic, before it acts on it, and acts
    // within the same call.
    ASSERT_TRUE(request.ServeUntil([&](bool ended) { return ended && taken(); }))
        << "ended " << request.Ended() << ": " << FileText(Output());
    ASSERT_TRUE(WIFEXITED(request.ExitStatus())) << request.ExitStatus();
    EXPECT_EQ(WEXITSTATUS(request.ExitStatus()), 0) << FileText(Output());
    RunQueuedCalls();
    EXPECT_TRUE(Window()->IsShown());
    const auto lines = DiagnosticsLines();
    size_t openerLines = 0;
    bool found = false;
    bool forwarded = false;
    for (size_t i = before; i < lines.size(); ++i) {
      if (lines[i].find("Convert dialog lists ") != std::string::npos) ++openerLines;
      if (c.opened && lines[i].find(c.opened) != std::string::npos) found = true;
      if (lines[i].find(forwardedLine) != std::string::npos) forwarded = true;
    }
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(openerLines, c.opened ? 1u : 0u);
    EXPECT_EQ(found, c.opened != nullptr);
    // A package reaches the firmware dialog, which takes it as its file.
    EXPECT_EQ(Window()->GetSettings().fwuFile, c.package);
  }
  CloseWindow();
}

}  // namespace velmora::single_instance_forwarding_test
