// The launcher velmorastudio: its choice of target, and the program itself
// started from a copy in a folder of the test's own, beside stand-ins for
// the GUI program that record how they were started (RecordArguments.c).
// Under emulation (the x86 build's tests on a machine that runs no i386
// program itself go under qemu-i386, whose uname reports "i686") this
// build's programs are started through the emulator, and the stand-ins are
// shell scripts: an emulated launcher's exec reaches the machine's own
// kernel, which runs no i386 program. A script records the
// path it was started by in place of argv[0] (the launcher makes both the
// target's path).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/LauncherTarget.h"
#include "support/TempDir.h"

extern char** environ;

namespace velmora::launcher_test {

namespace fs = std::filesystem;

// The emulator this build's programs run under, its words separated by "|";
// empty when they run on the machine itself.
constexpr std::string_view kEmulator = VELMORA_TEST_EMULATOR;
const bool kEmulated = !kEmulator.empty();
// What the launcher appends on this machine without a 32-bit personality:
// the tests run on x86-64 machines, where the emulator reports "i686".
const char* const kPlainSuffix = kEmulated ? "32" : "64";

std::vector<std::string> EmulatorWords() {
  std::vector<std::string> words;
  std::string_view rest = kEmulator;
  while (!rest.empty()) {
    const size_t bar = rest.find('|');
    words.emplace_back(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  return words;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entries of a stand-in's record, each ended by a zero byte.
std::vector<std::string> ReadRecord(const fs::path& path) {
  const std::string text = ReadText(path);
  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
    entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "record not ended by a zero byte";
  return entries;
}

struct LaunchRun {
  int exitCode = -1;   // -1: not started, or ended by a signal
  std::string output;  // standard output and standard error together
};

// The launcher's test bench: a folder with a blank in its name holding a copy
// of the launcher and stand-ins for both GUI programs, a working directory
// elsewhere, and the record the stand-ins write.
class LauncherProgram : public ::testing::Test {
protected:
  LauncherProgram()
      : folder_(temp_.Path() / "Velmora Studio"),
        workDirectory_(temp_.Path() / "work dir"),
        record_(temp_.Path() / "record") {
    fs::create_directories(folder_);
    fs::create_directories(workDirectory_);
  }

  fs::path InstallLauncher(const fs::path& folder, const std::string& name) {
    const fs::path launcher = folder / name;
    fs::copy_file(VELMORA_LAUNCHER, launcher);
    return launcher;
  }

  void InstallStandIn(const fs::path& path) {
    if (kEmulated) {
      std::ofstream script(path, std::ios::binary);
      script << "#!/bin/sh\n"
                "printf '%s\\0' \"$(pwd -P)\" \"$0\" \"$@\" >\"$VELMORA_STUB_RECORD\"\n"
                "exit \"${VELMORA_STUB_STATUS:-0}\"\n";
      script.close();
      fs::permissions(path, fs::perms::owner_all);
    } else {
      fs::copy_file(VELMORA_STUB, path);
    }
  }

  // Runs the program with the arguments as they are (no shell), optionally
  // under `setarch i686`; the stand-ins exit with `standInStatus`.
  LaunchRun Run(const fs::path& program, const std::vector<std::string>& arguments,
                bool personality32 = false, int standInStatus = 0) {
    std::vector<std::string> words;
    if (personality32) words = {"setarch", "i686"};
    for (const std::string& word : EmulatorWords()) words.push_back(word);
    words.push_back(program.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables = {"VELMORA_STUB_RECORD=" + record_.string(),
                                          "VELMORA_STUB_STATUS=" + std::to_string(standInStatus)};
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const fs::path output = temp_.Path() / "output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, workDirectory_.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    LaunchRun run;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << words.front();
      return run;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.output = ReadText(output);
    return run;
  }

  // What a stand-in at `target` records when started with `arguments`.
  std::vector<std::string> Expected(const fs::path& target,
                                    const std::vector<std::string>& arguments) const {
    std::vector<std::string> entries = {fs::canonical(workDirectory_).string(), target.string()};
    entries.insert(entries.end(), arguments.begin(), arguments.end());
    return entries;
  }

  test::TempDir temp_;
  const fs::path folder_;
  const fs::path workDirectory_;
  const fs::path record_;
};

// The target path: "64" only on "x86_64"; a target of PATH_MAX - 1 bytes
// (the longest a path may be) is the last that fits.
TEST(LauncherTarget, SuffixByMachineAndLengthLimit) {
  const std::string fits = "/" + std::string(PATH_MAX - 4, 'a');     // PATH_MAX - 3 bytes
  const std::string tooLong = "/" + std::string(PATH_MAX - 3, 'a');  // PATH_MAX - 2 bytes
  const struct {
    std::string ownPath;
    const char* machine;
    std::string target;  // empty: no target
  } cases[] = {
      {"/opt/Velmora Studio/velmorastudio", "x86_64", "/opt/Velmora Studio/velmorastudio64"},
      {"/opt/Velmora Studio/velmorastudio", "i686", "/opt/Velmora Studio/velmorastudio32"},
      {"/usr/bin/x", "i386", "/usr/bin/x32"},
      {"/usr/bin/x", "x86_64 ", "/usr/bin/x32"},
      {fits, "x86_64", fits + "64"},
      {fits, "i686", fits + "32"},
      {tooLong, "x86_64", ""},
      {tooLong, "i686", ""},
  };
  ASSERT_EQ(fits.size(), 4093u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ownPath.substr(0, 40) + " on " + c.machine);
    EXPECT_EQ(launcher::LauncherTarget(c.ownPath, c.machine), c.target);
  }
}

// Arguments reach the GUI program byte for byte, quotes, blanks, empty and
// non-ASCII ones included, with the environment and working directory; the
// launcher's exit status is the GUI program's and it adds no output.
TEST_F(LauncherProgram, PassesArgumentsUnchanged) {
  const fs::path launcher = InstallLauncher(folder_, "velmorastudio");
  InstallStandIn(folder_ / "velmorastudio64");
  InstallStandIn(folder_ / "velmorastudio32");
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{}, 0},
      {{"--file", "a b \"c\""}, 0},
      {{"--file=C:\\x y.vmlog", "", " leading blank", "tab\there", "\xc3\xa4\xc3\xb6"}, 7},
      {{"--help"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    fs::remove(record_);
    const LaunchRun run = Run(launcher, c.arguments, false, c.status);
    EXPECT_EQ(run.exitCode, c.status);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadRecord(record_),
              Expected(folder_ / (std::string("velmorastudio") + kPlainSuffix), c.arguments));
  }
}

// A 32-bit personality picks the 32-bit program; the launcher's own name,
// not "velmorastudio", gives the targets' names; a link to the launcher
// finds the targets beside the launcher itself.
TEST_F(LauncherProgram, ChoosesTheTargetByMachineAndOwnPath) {
  const fs::path launcher = InstallLauncher(folder_, "velmorastudio");
  const fs::path renamed = InstallLauncher(folder_, "x");
  const fs::path elsewhere = temp_.Path() / "bin";
  fs::create_directories(elsewhere);
  fs::create_symlink(launcher, elsewhere / "vs");
  for (const char* name : {"velmorastudio64", "velmorastudio32", "x64", "x32"}) {
    InstallStandIn(folder_ / name);
  }
  InstallStandIn(elsewhere / "vs64");
  InstallStandIn(elsewhere / "vs32");
  const struct {
    fs::path program;
    bool personality32;
    fs::path target;
  } cases[] = {
      {launcher, false, folder_ / (std::string("velmorastudio") + kPlainSuffix)},
      {launcher, true, folder_ / "velmorastudio32"},
      {renamed, false, folder_ / (std::string("x") + kPlainSuffix)},
      {renamed, true, folder_ / "x32"},
      {elsewhere / "vs", false, folder_ / (std::string("velmorastudio") + kPlainSuffix)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.string() + (c.personality32 ? " under setarch i686" : ""));
    fs::remove(record_);
    const LaunchRun run = Run(c.program, {"--nosplash"}, c.personality32);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadRecord(record_), Expected(c.target, {"--nosplash"}));
  }
}

// Without its target the launcher exits with 255 and prints nothing, as it
// does when the target's path would not fit in PATH_MAX bytes: an own path of
// PATH_MAX - 3 bytes still starts its target, one byte more does not.
TEST_F(LauncherProgram, FailsSilentlyWith255) {
  const fs::path launcher = InstallLauncher(folder_, "velmorastudio");
  // Only the other machine's program is there.
  InstallStandIn(folder_ / (std::string("velmorastudio") + (kEmulated ? "64" : "32")));
  LaunchRun run = Run(launcher, {"--file", "x.vmlog"});
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.output, "");
  EXPECT_FALSE(fs::exists(record_));

  for (const size_t length : {size_t{PATH_MAX - 3}, size_t{PATH_MAX - 2}}) {
    SCOPED_TRACE(length);
    // Folders of 200 bytes, then a launcher name making up the rest.
    fs::path folder = temp_.Path() / std::to_string(length);
    while (folder.string().size() + 1 + 200 + 1 + 10 < length) folder /= std::string(200, 'd');
    fs::create_directories(folder);
    const size_t nameLength = length - folder.string().size() - 1;
    const fs::path longLauncher = InstallLauncher(folder, std::string(nameLength, 'v'));
    ASSERT_EQ(longLauncher.string().size(), length);
    const bool fits = length == PATH_MAX - 3;
    // A target one byte longer could not even be made.
    if (fits) InstallStandIn(longLauncher.string() + kPlainSuffix);
    fs::remove(record_);
    run = Run(longLauncher, {});
    EXPECT_EQ(run.output, "");
    if (fits) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(ReadRecord(record_), Expected(longLauncher.string() + kPlainSuffix, {}));
    } else {
      EXPECT_EQ(run.exitCode, 255);
      EXPECT_FALSE(fs::exists(record_));
    }
  }
}

}  // namespace velmora::launcher_test
