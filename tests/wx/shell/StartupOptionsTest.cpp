/*
 * Turns argument lists into parsed options and checks what is derived from them: the user mode,
 * the diagnostics settings and the main window title. ParseStartupCommandLine takes the arguments,
 * a keyboard mode and optionally a callback for reports; its options map then feeds
 * UserModeFromOptions and DiagnosticsFromOptions. An unknown option leaves the other options
 * usable, while a malformed value leaves the map empty and fills malformedError. The tests share
 * no state, and a table row prints its own text or value on failure.
 */
#include "wx/shell/StartupOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velmora::startup_options_test {

namespace po = boost::program_options;

// The mode sets the defaults, and each single option then overrides its own field. The fields of
// DiagnosticsSettings are, as the rows show, level, console, file and debugger: mode 2 alone gives
// {0, true, false, true}, and adding --debugToCout false with --debuglevel -1 gives {-1, false,
// false, true}.
TEST(StartupOptions, UserModeAndDiagnostics) {
  // Passed through when neither mode 2 nor --debuglevel sets a level. It differs from the levels
  // 0, 3 and -1 expected elsewhere in the table, so a row can tell a kept level from a set one.
  const int32_t libraryLevel = -2;
  const struct {
    const char* what;
    std::vector<std::wstring> arguments;
    int keyboardMode;  // 2 when Ctrl+Shift+M is held at start-up
    int userMode;
    DiagnosticsSettings diagnostics;
  } cases[] = {
      {"nothing", {}, 0, 0, {libraryLevel, false, false, false}},
      {"expert", {L"--usermode", L"2"}, 0, 2, {0, true, false, true}},
      {"short form", {L"-m", L"2"}, 0, 2, {0, true, false, true}},
      {"mode 1 is default", {L"--usermode", L"1"}, 0, 0, {libraryLevel, false, false, false}},
      {"mode 3 is default", {L"--usermode=3"}, 0, 0, {libraryLevel, false, false, false}},
      {"keyboard", {}, 2, 2, {0, true, false, true}},
      {"explicit 0 beats keyboard", {L"-m", L"0"}, 2, 0, {libraryLevel, false, false, false}},
      {"file alone", {L"--debugToFile", L"1"}, 0, 0, {libraryLevel, false, true, false}},
      {"level given", {L"--debuglevel", L"3"}, 0, 0, {3, false, false, false}},
      {"expert, console off",
       {L"-m", L"2", L"--debugToCout", L"false", L"--debuglevel", L"-1"},
       0,
       2,
       {-1, false, false, true}},
      {"expert, debugger off, file on",
       {L"-m", L"2", L"--debugToDebugger", L"0", L"--debugToFile", L"true"},
       0,
       2,
       {0, true, true, false}},
  };
  for (const auto& c : cases) {
    // The keyboard mode acts as the default of --usermode: no arguments with 2 gives mode 2, but
    // -m 0 with 2 gives mode 0.
    const ParsedCommandLine parsed = ParseStartupCommandLine(c.arguments, c.keyboardMode);
    EXPECT_EQ(parsed.firstPassError, "") << c.what;
    EXPECT_EQ(UserModeFromOptions(parsed.options), c.userMode) << c.what;
    EXPECT_EQ(DiagnosticsFromOptions(parsed.options, libraryLevel), c.diagnostics) << c.what;
  }
}

// Of these values only 2 selects a mode of its own; 1, 3, negative and large numbers fall back to
// 0 instead of being rejected.
TEST(StartupOptions, UserModeValues) {
  const struct {
    int value;
    int mode;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 0}, {-2, 0}, {200, 0}};
  for (const auto& c : cases) EXPECT_EQ(UserModeFromValue(c.value), c.mode) << c.value;
}

// A row with --bogus must still yield its known options: --bogus -m 2 is reported once and gives
// mode 2.
TEST(StartupOptions, UnknownOptionsAreSkippedAfterAReport) {
  const struct {
    const char* what;
    std::vector<std::wstring> arguments;
    bool reported;
    bool help;
    int userMode;
  } cases[] = {
      {"help and unknown", {L"--help", L"--bogus"}, true, true, 0},
      {"unknown and expert", {L"--bogus", L"-m", L"2"}, true, false, 2},
      {"help alone", {L"-h"}, false, true, 0},
      {"no options", {}, false, false, 0},
  };
  for (const auto& c : cases) {
    size_t reports = 0;
    const ParsedCommandLine parsed =
        ParseStartupCommandLine(c.arguments, 0, [&](const std::string&) { ++reports; });
    EXPECT_EQ(!parsed.firstPassError.empty(), c.reported) << c.what;
    EXPECT_EQ(reports, c.reported ? 1u : 0u) << c.what;
    EXPECT_EQ(parsed.options.count("help") == 1, c.help) << c.what;
    EXPECT_EQ(UserModeFromOptions(parsed.options), c.userMode) << c.what;
  }
}

// A known option with a value no start-up can use is reported by the first
// pass and kept as the second pass's error, with no options (start-up then
// prints the usage and ends with 1); nothing is thrown to the toolkit.
TEST(StartupOptions, MalformedValuesEndStartUp) {
  const struct {
    std::vector<std::wstring> arguments;
    const char* reason;  // within the error text
  } cases[] = {
      {{L"--usermode", L"x"}, "'--usermode' is invalid"},
      {{L"--usermode", L"abc", L"--bogus"}, "'--usermode' is invalid"},
      {{L"--debuglevel"}, "'--debuglevel' is missing"},
      {{L"--debugToCout", L"maybe"}, "'--debugToCout' is invalid"},
      {{L"--port", L"-5x"}, "'--port' is invalid"},
      {{L"--port", L"99999999999"}, "'--port' is invalid"},
      // A negative number was taken and wrapped to a huge port.
      {{L"--port", L"-5"}, "'--port' is invalid"},
      {{L"--port=-1"}, "'--port' is invalid"},
      {{L"-p", L"-65536"}, "'--port' is invalid"},
      {{L"--reconnectDelay", L"-3"}, "'--reconnectDelay' is invalid"},
      {{L"--messageType", L"-1"}, "'--messageType' is invalid"},
      {{L"-n", L"--file"}, "'--file' is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // One entry is expected in every row, also for --usermode abc --bogus, which has two things
    // wrong.
    std::vector<std::string> reports;
    // Declared outside the macro because EXPECT_NO_THROW runs its statement in a block of its own,
    // and the result is read afterwards.
    ParsedCommandLine parsed;
    EXPECT_NO_THROW(parsed = ParseStartupCommandLine(
                        c.arguments, 0, [&](const std::string& e) { reports.push_back(e); }));
    // The first pass's report comes before the second pass fails.
    ASSERT_EQ(reports.size(), 1u);
    // Needs the ASSERT_EQ above: with no report, reports[0] would read past the end of the vector.
    EXPECT_FALSE(reports[0].empty());
    EXPECT_NE(parsed.malformedError.find(c.reason), std::string::npos) << parsed.malformedError;
    EXPECT_TRUE(parsed.options.empty());
  }
  // Unknown options alone are no such error.
  EXPECT_EQ(ParseStartupCommandLine({L"--bogus", L"-m", L"2"}, 0).malformedError, "");
}

TEST(StartupOptions, PathsAndSocketOptionsKeepTheirValues) {
  const ParsedCommandLine parsed = ParseStartupCommandLine(
      {L"--file", L"/tmp/r\u00e9sum\u00e9 run.vmlog", L"--fwu", L"/a/b.fwu", L"-s", L"host", L"-p",
       L"5000", L"--forwardConfig", L"false", L"--reset", L"-n"},
      0);
  EXPECT_EQ(parsed.options["file"].as<std::wstring>(), L"/tmp/r\u00e9sum\u00e9 run.vmlog");
  EXPECT_EQ(parsed.options["fwu"].as<std::wstring>(), L"/a/b.fwu");
  EXPECT_EQ(parsed.options["server"].as<std::wstring>(), L"host");
  // The type given to as must be the one the option was declared with, here unsigned; boost throws
  // bad_any_cast on another.
  EXPECT_EQ(parsed.options["port"].as<unsigned>(), 5000u);
  EXPECT_FALSE(parsed.options["forwardConfig"].as<bool>());
  EXPECT_TRUE(parsed.options["forwardCommand"].as<bool>());
  EXPECT_FALSE(parsed.options["forwardProgress"].as<bool>());
  EXPECT_EQ(parsed.options.count("reset"), 1u);
  EXPECT_EQ(parsed.options.count("nosplash"), 1u);

  const ParsedCommandLine plain = ParseStartupCommandLine({}, 0);
  // These have no default value, so count tells whether the user gave them. Giving one a default
  // would make its count 1 on every start.
  for (const char* absent : {"file", "fwu", "reset", "nosplash", "debuglevel", "debugToCout"})
    EXPECT_EQ(plain.options.count(absent), 0u) << absent;
  EXPECT_EQ(plain.options["server"].as<std::wstring>(), L"");
}

TEST(StartupOptions, HelpListsBothSets) {
  std::ostringstream help;
  help << StartupOptionDescriptions(0);
  for (const char* text : {"Allowed options", "Socket options", "--nosplash", "--usermode",
                           "--debugToDebugger", "--forwardProgress", "Reset configuration"})
    EXPECT_NE(help.str().find(text), std::string::npos) << text;
}

// Mode 0 shows the short version, or the full one when the build has a suffix; mode 2 shows the
// full version and the profile. So suffixed gives 3.7.1.4711-rc1 in mode 0, and the same followed
// by the profile name in mode 2.
TEST(StartupOptions, Titles) {
  const VersionTexts release{"Velmora Studio (x64)", "3.7.1", "3.7.1.4711", ""};
  const VersionTexts suffixed{"Velmora Studio (x64)", "3.7.1", "3.7.1.4711-rc1", "-rc1"};
  const struct {
    const char* what;
    VersionTexts version;
    int userMode;
    const char* profile;
    const char* title;
  } cases[] = {
      {"default mode", release, 0, "", "Velmora Studio (x64) 3.7.1"},
      {"default mode ignores profile", release, 0, "Lab", "Velmora Studio (x64) 3.7.1"},
      {"build suffix", suffixed, 0, "", "Velmora Studio (x64) 3.7.1.4711-rc1"},
      {"expert, default profile", release, 2, "", "Velmora Studio (x64) 3.7.1.4711 - Default"},
      {"expert, named profile", suffixed, 2, "Lab", "Velmora Studio (x64) 3.7.1.4711-rc1 - Lab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MainWindowTitle(c.version, c.userMode, c.profile), c.title) << c.what;
}

}  // namespace velmora::startup_options_test
