/*
 * Checks the debug log from the macro call to the text that arrives: which thresholds pass, how a
 * line looks at each destination, how exception texts are escaped, and which place a line names.
 * Tests that need no real output hold a LogCapture, set to a level and three destination switches,
 * and read back what was logged while it lives. The last test writes to the real console and file
 * instead. Level and destinations are global state, so its fixture saves them first and puts them
 * back afterwards.
 */
#include "dll/DebugLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <source_location>
#include <stdexcept>

#include "support/LogCapture.h"

namespace velmora {
namespace debug_log_test {

using test::LogCapture;

// The text carries its own threshold, so a captured message tells which call produced it.
void logAt(int threshold) { VM_LOG(threshold, "message at " << threshold); }

// A message is written when its threshold is at or below the level. Level -2 passes only threshold
// -2, one message; level 3 passes -2 to 3, six messages: level + 3 in both cases. The thresholds
// rise, so the last message written has the level itself as threshold.
TEST(DebugLog, ThresholdsAgainstTheLevel) {
  for (int level = -2; level <= 3; ++level) {
    LogCapture log(level);
    for (int t = -2; t <= 3; ++t) logAt(t);
    EXPECT_EQ(log.Messages().size(), static_cast<size_t>(level + 3)) << "level " << level;
    if (!log.Messages().empty()) {
      EXPECT_EQ(log.Messages().back(), "message at " + std::to_string(level));
    }
  }
}

TEST(DebugLog, NothingWhenAllDestinationsAreOff) {
  // Level 3 would let threshold -2 through, so only the destination switches can cause the
  // silence.
  LogCapture log(3, false, false, false);
  logAt(-2);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(DebugLog, LineFormatsPerDestination) {
  LogCapture log(0, true, true, true);
  // One line: compilers differ in the __LINE__ of a macro call spread over several.
  const std::wstring w = L"\u00E9";
  const std::string n = "x";
  // Must stay directly above the VM_LOG call, whose line number it predicts.
  const int line = __LINE__ + 1;
  // The uint8_t has to come out as the number 7, not as a control character, and the wide string
  // as UTF-8.
  VM_LOG(0, "v=" << 42 << ' ' << 1.5 << ' ' << true << ' ' << n << ' ' << w << ' ' << uint8_t{7});
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  const std::string where = std::string(__FILE__) + "(" + std::to_string(line) + "): ";
  const std::string fn =
      "velmora::debug_log_test::DebugLog_LineFormatsPerDestination_Test::TestBody";
  const std::string msg = "v=42 1.5 true x \xC3\xA9 7";
  const std::regex time("^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}");
  EXPECT_EQ(lines[0].destination, debug::Destination::Console);
  EXPECT_TRUE(std::regex_search(lines[0].text, time)) << lines[0].text;
  // The time takes 15 characters, as in 12:34:56.123456; position 16 skips it and the separator
  // after it.
  EXPECT_EQ(lines[0].text.substr(16), where + fn + ": " + msg);
  EXPECT_EQ(lines[1].destination, debug::Destination::File);
  EXPECT_EQ(lines[1].text, lines[0].text);
  EXPECT_EQ(lines[2].destination, debug::Destination::Debugger);
  // The debugger line starts with the place and puts the time after it, so the time is cut out of
  // the console line for comparison.
  EXPECT_EQ(lines[2].text, where + lines[0].text.substr(0, 15) + " - " + fn + ": " + msg);
}

TEST(DebugLog, SettersLogTheirChangeUnderTheNewState) {
  LogCapture log(-2, true, false, false);
  debug::SetLevel(0);
  debug::SetLevel(-1);  // its own line has threshold 0: not written
  debug::SetLevel(0);
  // The line about this change already goes to the file alone, although only the console was on
  // before.
  debug::SetDest(false, true, false);
  EXPECT_EQ(debug::GetLevel(), 0);
  EXPECT_FALSE(debug::GetDebugToCout());
  EXPECT_TRUE(debug::GetDebugToFile());
  EXPECT_FALSE(debug::GetDebugToDebugger());
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].text.find("Setting debug level to 0"), std::string::npos);
  EXPECT_NE(lines[1].text.find("Setting debug level to 0"), std::string::npos);
  EXPECT_EQ(lines[2].destination, debug::Destination::File);
  EXPECT_NE(
      lines[2].text.find("Setting debug destination to cout=false, file=true, debugger=false"),
      std::string::npos);
}

// Control characters become visible escapes and percent signs stay as they are. Of 300 letters,
// 256 remain, followed by three dots.
TEST(DebugLog, ExceptionTextsAreEscapedAndCapped) {
  // Exception texts often quote outside input: one bounded line each.
  struct Case {
    std::string what;
    std::string logged;
  };
  const Case cases[] = {
      {"plain reason", "plain reason"},
      {"two\nlines\tand\x01", "two\\nlines\\tand\\x01"},
      {std::string(300, 'a'), std::string(256, 'a') + "..."},
      {"50% of %value%", "50% of %value%"},
  };
  for (const auto& c : cases) {
    LogCapture log(0);
    VM_LOG(0, "refused: " << std::runtime_error(c.what));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"refused: " + c.logged});
  }
}

// A shared helper that logs for its caller names the caller's file, line and
// function.
void helperLoggingFor(std::source_location where = std::source_location::current()) {
  VM_LOG_AT(where, 0, "on behalf");
}

TEST(DebugLog, HelpersLogUnderTheirCallersPlace) {
  LogCapture log(0);
  helperLoggingFor();
  // The helper's default argument is evaluated at the call, so the expected line is the one just
  // above; keep the two together.
  const int line = __LINE__ - 1;
  const auto sites = log.Sites();
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(sites[0].file, __FILE__);
  EXPECT_EQ(sites[0].line, line);
  EXPECT_EQ(sites[0].function,
            "velmora::debug_log_test::DebugLog_HelpersLogUnderTheirCallersPlace_Test::TestBody");
  EXPECT_EQ(sites[0].message, "on behalf");
}

// The return type, parameters and trailing const are dropped. Spaces inside template arguments
// must not split the name, and the first parentheses of operator() belong to it.
TEST(DebugLog, QualifiedNameFromPrettyFunction) {
  struct Case {
    const char* pretty;
    const char* name;
  };
  const Case cases[] = {
      {"int32_t velmora::utils::getSigned(const uint8_t*, const uint8_t&)",
       "velmora::utils::getSigned"},
      {"velmora::DBF::DBF(const std::wstring&)", "velmora::DBF::DBF"},
      {"std::vector<int, std::allocator<int> > ns::f(int)", "ns::f"},
      {"void ns::C::operator()(int) const", "ns::C::operator()"},
      {"plain", "plain"},
      // clang spells the unnamed namespace in parentheses, gcc in braces.
      {"virtual void velmora::(anonymous namespace)::T_Test::TestBody()",
       "velmora::{anonymous}::T_Test::TestBody"},
      {"void (anonymous namespace)::f(int)", "{anonymous}::f"},
      {"void velmora::{anonymous}::f(int)", "velmora::{anonymous}::f"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug::QualifiedName(c.pretty), c.name);
}

// The real destinations: console to standard output, the file in the working
// directory, re-created after deletion.
class RealDestinations : public ::testing::Test {
protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("velmora-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    level_ = debug::GetLevel();
    console_ = debug::GetDebugToCout();
    file_ = debug::GetDebugToFile();
    debugger_ = debug::GetDebugToDebugger();
  }
  // The setters log their own change, so standard output is captured around them, and they run
  // before the working directory changes back so that a file line still lands in the temporary
  // directory.
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    debug::SetLevel(level_);
    debug::SetDest(console_, file_, debugger_);
    ::testing::internal::GetCapturedStdout();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Gives an empty string when the file does not exist.
  static std::string FileText() {
    std::ifstream in("velmoraStudio.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path old_, dir_;
  int32_t level_;
  bool console_, file_, debugger_;
};

TEST_F(RealDestinations, ConsoleAndFile) {
  ::testing::internal::CaptureStdout();
  debug::SetLevel(0);
  debug::SetDest(true, true, false);
  VM_LOG(0, "to both \u00E9");
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Searches instead of comparing the whole output, which also holds the line SetDest logs about
  // itself.
  EXPECT_NE(out.find(": to both \xC3\xA9\n"), std::string::npos) << out;
  EXPECT_NE(FileText().find(": to both \xC3\xA9\n"), std::string::npos);

  std::filesystem::remove("velmoraStudio.log");
  ::testing::internal::CaptureStdout();
  VM_LOG(0, "again");
  ::testing::internal::GetCapturedStdout();
  const std::string again = FileText();
  EXPECT_NE(again.find(": again\n"), std::string::npos);
  // Without the earlier text, the file must be a new one, not the deleted one continued.
  EXPECT_EQ(again.find("to both"), std::string::npos);
}

}  // namespace debug_log_test
}  // namespace velmora
