#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace velmora::program_command_line_test {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output
};

// Runs the program (by default the GUI program itself) with the arguments
// (shell words, quoted by the caller), its standard error joined to its
// output; one that has not ended within a minute is ended (a start-up that
// hangs fails, it does not stall the suite).
ProgramRun RunProgram(const std::string& arguments, const char* program = VELMORA_PROGRAM) {
  ProgramRun run;
  const std::string command = std::string("timeout 60 '") + program + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// Help ends the program with exit code 1 even after an unknown option, and
// so does a known option with a malformed or missing value, after its
// reason: the usage is printed, no window opens. (A malformed value once
// ended in the toolkit's "Unhandled unknown exception".)
TEST(ProgramCommandLine, HelpEndsTheProgramWithExitCodeOne) {
  const struct {
    const char* arguments;
    const char* parserReport;  // after "Command-line parser: " (nullptr: none)
  } cases[] = {
      {"--help", nullptr},
      {"-h --bogus", "unrecognised option '--bogus'"},
      {"--bogus --nosplash -h", "unrecognised option '--bogus'"},
      {"-n --usermode abc", "the argument ('abc') for option '--usermode' is invalid"},
      {"-n --port 99999999999", "the argument ('99999999999') for option '--port' is invalid"},
      {"-n --debuglevel", "the required argument for option '--debuglevel' is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunProgram(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    const bool reported = run.output.find("Command-line parser: ") != std::string::npos;
    EXPECT_EQ(reported, c.parserReport != nullptr) << run.output;
    if (c.parserReport) {
      EXPECT_NE(run.output.find(std::string("Command-line parser: ") + c.parserReport),
                std::string::npos)
          << run.output;
    }
    EXPECT_NE(run.output.find("Allowed options:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Socket options:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Unhandled"), std::string::npos) << run.output;
  }
}

// The launcher beside the program becomes it: the program's help and exit
// code come through.
TEST(ProgramCommandLine, LauncherStartsTheProgram) {
  const ProgramRun run = RunProgram("--help", VELMORA_LAUNCHER);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("Allowed options:"), std::string::npos) << run.output;
}

}  // namespace velmora::program_command_line_test
