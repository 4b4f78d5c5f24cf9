// The GUI program's command line and what start-up derives from it: the user
// mode, the diagnostics log's level and destinations, the window title, the
// splash size. Window-free, so that the rules run in display-free tests.
#pragma once

#include <boost/program_options.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

// 0 default mode, 2 expert mode; a user mode above 1 means expert everywhere.
inline constexpr int kDefaultUserMode = 0;
inline constexpr int kExpertUserMode = 2;

// "Allowed options" (the program's own) with "usermode" defaulting to the
// given mode, followed by the "Socket options" set.
boost::program_options::options_description StartupOptionDescriptions(int defaultUserMode);

struct ParsedCommandLine {
  boost::program_options::variables_map options;
  // The first pass's error text when an option was not understood; the
  // second pass skipped the unknown options. Empty when the first pass took
  // everything.
  std::string firstPassError;
  // The second pass's error text: a known option with a malformed or missing
  // value, which no skipping mends. The options are then empty, and start-up
  // prints the usage and ends as for "help".
  std::string malformedError;
};

// Parses the arguments (without the program name). A first pass that fails
// is reported (before anything else can fail) and repeated with unknown
// options allowed; an error of that second pass (a malformed or missing value
// of a known option) is kept in `malformedError`.
using FirstPassReport = std::function<void(const std::string& error)>;
ParsedCommandLine ParseStartupCommandLine(const std::vector<std::wstring>& arguments,
                                          int defaultUserMode, const FirstPassReport& report = {});

// The "usermode" value if it is 0 or 2, else 0.
int UserModeFromValue(int value);
int UserModeFromOptions(const boost::program_options::variables_map& options);

struct DiagnosticsSettings {
  int32_t level = 0;
  bool toConsole = false;
  bool toFile = false;
  bool toDebugger = false;
  bool operator==(const DiagnosticsSettings&) const = default;
};

// Expert mode logs at level 0 to the console and the debugger; default mode
// keeps the library's current level with every destination off; each option
// given overrides its own part.
DiagnosticsSettings DiagnosticsFromOptions(const boost::program_options::variables_map& options,
                                           int32_t currentLevel);

struct VersionTexts {
  wxString description;  // "Velmora Studio (x64)"
  wxString shortVersion;
  wxString fullVersion;
  wxString buildSuffix;
};

// "<description> <version>": the short version, or the full one for a build
// with a suffix or in expert mode; expert mode appends " - " and the profile
// ("Default" when empty).
wxString MainWindowTitle(const VersionTexts& version, int userMode, const wxString& profilePath);
