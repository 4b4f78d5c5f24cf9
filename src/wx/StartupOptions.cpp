/*
 * Turns the command line into settings for start-up. ParseStartupCommandLine builds the option
 * set, parses strictly and falls back to a lenient second pass; the variables map it returns is
 * the input of UserModeFromOptions and DiagnosticsFromOptions, which apply the mode's defaults
 * where an option is absent. MainWindowTitle takes the resulting mode, not the map. The functions
 * keep no state between calls, so the map carries everything.
 */
#include "wx/StartupOptions.h"

#include "wx/SocketDialog.h"

namespace po = boost::program_options;

po::options_description StartupOptionDescriptions(int defaultUserMode) {
  po::options_description allowed("Allowed options");
  allowed.add_options()                       //
      ("help,h", "produce help message")      //
      ("nosplash,n", "disable splash image")  //
      ("usermode,m", po::value<int>()->default_value(defaultUserMode),
       "UserMode 0: default, 2: expert")                                                    //
      ("debuglevel", po::value<int>(), "Debug level to use")                                //
      ("debugToCout", po::value<bool>(), "Debug to cout")                                   //
      ("debugToFile", po::value<bool>(), "Debug to file (VelmoraStudio.log in directory)")  //
      ("debugToDebugger", po::value<bool>(), "Debug to debugger (Windows only)")            //
      ("reset", "Reset configuration")                                                      //
      ("file", po::wvalue<std::wstring>(), "Open an Velmora Log (.vmlog)")                  //
      ("fwu", po::wvalue<std::wstring>(), "Open an Velmora Firmware Update File (.fwu)");
  allowed.add(SocketDialog::GetSocketOptions());
  return allowed;
}

ParsedCommandLine ParseStartupCommandLine(const std::vector<std::wstring>& arguments,
                                          int defaultUserMode, const FirstPassReport& report) {
  // One set of descriptions serves both passes, so a default user mode or a value type cannot
  // differ between them.
  const po::options_description descriptions = StartupOptionDescriptions(defaultUserMode);
  ParsedCommandLine parsed;
  try {
    // Both unknown options and bad values throw here as po::error, so a failure does not yet tell
    // which of the two it was.
    po::store(po::wcommand_line_parser(arguments).options(descriptions).run(), parsed.options);
    po::notify(parsed.options);
    return parsed;
  } catch (const po::error& e) {
    parsed.firstPassError = e.what();
  }
  if (report) report(parsed.firstPassError);
  // A value that fails to convert can throw after others were stored, and store does not replace
  // values already in the map; the second pass therefore starts from an empty one.
  parsed.options = po::variables_map();
  try {
    po::store(po::wcommand_line_parser(arguments).options(descriptions).allow_unregistered().run(),
              parsed.options);
    po::notify(parsed.options);
  } catch (const po::error& e) {
    // Again emptied, so that a caller sees either a complete result or nothing. Even the default
    // of "usermode" is gone then.
    parsed.options = po::variables_map();
    parsed.malformedError = e.what();
  }
  return parsed;
}

// Anything but 2 falls back to 0: 1 and 3 both give 0.
int UserModeFromValue(int value) {
  return value == kExpertUserMode ? kExpertUserMode : kDefaultUserMode;
}

// A successful parse has "usermode" through its default value, so the fallback serves an emptied
// map.
int UserModeFromOptions(const po::variables_map& options) {
  return options.count("usermode") ? UserModeFromValue(options["usermode"].as<int>())
                                   : kDefaultUserMode;
}

DiagnosticsSettings DiagnosticsFromOptions(const po::variables_map& options, int32_t currentLevel) {
  const bool expert = UserModeFromOptions(options) == kExpertUserMode;
  // A given option wins in both directions: in expert mode "debugToCout" set to false turns the
  // console off.
  const auto flag = [&](const char* name, bool otherwise) {
    return options.count(name) ? options[name].as<bool>() : otherwise;
  };
  DiagnosticsSettings settings;
  settings.toConsole = flag("debugToCout", expert);
  settings.toFile = flag("debugToFile", false);
  settings.toDebugger = flag("debugToDebugger", expert);
  // This option has no default, so its count tells whether the user gave it. In expert mode a
  // given 3 yields level 3 and leaves the destinations as they are.
  if (options.count("debuglevel")) {
    settings.level = options["debuglevel"].as<int>();
  } else {
    settings.level = expert ? 0 : currentLevel;
  }
  return settings;
}

wxString MainWindowTitle(const VersionTexts& version, int userMode, const wxString& profilePath) {
  const bool expert = userMode > 1;
  // Either reason alone is enough for the full version, but the profile below is appended in
  // expert mode alone.
  const bool full = !version.buildSuffix.empty() || expert;
  wxString title = wxString::Format("%s %s", version.description,
                                    full ? version.fullVersion : version.shortVersion);
  if (expert) title += " - " + (profilePath.empty() ? wxString("Default") : profilePath);
  return title;
}
