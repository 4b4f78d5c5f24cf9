#include "wx/StartupOptions.h"

namespace po = boost::program_options;

po::options_description SocketOptionDescriptions() {
  po::options_description socket("Socket options");
  socket.add_options()  //
      ("server,s", po::wvalue<std::wstring>()->default_value(L"", ""),
       "TCP server to connect to, omit for starting TCP server")  //
      ("port,p", po::value<unsigned>()->default_value(0),
       "TCP port to connect to (when server is specified) or to listen on (without specified "
       "server), omit for not using TCP")  //
      ("reconnectDelay", po::value<unsigned>()->default_value(0),
       "seconds after which to automatically reconnect client connection, don't reconnect when "
       "0")  //
      ("messageType", po::value<unsigned>()->default_value(0),
       "type of messaging, 0:text(csv), 1:Binary")  //
      ("forwardSamples", po::value<int>()->default_value(0),
       "forward samples over TCP connection: 0:none, 1:all, 2:velmoral, 3:ADC, 4:activity, "
       "5:velmoral+ADC")  //
      ("forwardConfig", po::value<bool>()->default_value(true),
       "forward configs over TCP connection")  //
      ("forwardCommand", po::value<bool>()->default_value(true),
       "forward commands over TCP connection")  //
      ("forwardState", po::value<bool>()->default_value(true),
       "forward state over TCP connection")  //
      ("forwardProgress", po::value<bool>()->default_value(false),
       "forward progress messages over TCP connection");
  return socket;
}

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
  allowed.add(SocketOptionDescriptions());
  return allowed;
}

ParsedCommandLine ParseStartupCommandLine(const std::vector<std::wstring>& arguments,
                                          int defaultUserMode, const FirstPassReport& report) {
  const po::options_description descriptions = StartupOptionDescriptions(defaultUserMode);
  ParsedCommandLine parsed;
  try {
    po::store(po::wcommand_line_parser(arguments).options(descriptions).run(), parsed.options);
    po::notify(parsed.options);
    return parsed;
  } catch (const po::error& e) {
    parsed.firstPassError = e.what();
  }
  if (report) report(parsed.firstPassError);
  parsed.options = po::variables_map();
  po::store(po::wcommand_line_parser(arguments).options(descriptions).allow_unregistered().run(),
            parsed.options);
  po::notify(parsed.options);
  return parsed;
}

int UserModeFromValue(int value) {
  return value == kExpertUserMode ? kExpertUserMode : kDefaultUserMode;
}

int UserModeFromOptions(const po::variables_map& options) {
  return options.count("usermode") ? UserModeFromValue(options["usermode"].as<int>())
                                   : kDefaultUserMode;
}

DiagnosticsSettings DiagnosticsFromOptions(const po::variables_map& options, int32_t currentLevel) {
  const bool expert = UserModeFromOptions(options) == kExpertUserMode;
  const auto flag = [&](const char* name, bool otherwise) {
    return options.count(name) ? options[name].as<bool>() : otherwise;
  };
  DiagnosticsSettings settings;
  settings.toConsole = flag("debugToCout", expert);
  settings.toFile = flag("debugToFile", false);
  settings.toDebugger = flag("debugToDebugger", expert);
  if (options.count("debuglevel")) {
    settings.level = options["debuglevel"].as<int>();
  } else {
    settings.level = expert ? 0 : currentLevel;
  }
  return settings;
}

wxString MainWindowTitle(const VersionTexts& version, int userMode, const wxString& profilePath) {
  const bool expert = userMode > 1;
  const bool full = !version.buildSuffix.empty() || expert;
  wxString title = wxString::Format("%s %s", version.description,
                                    full ? version.fullVersion : version.shortVersion);
  if (expert) title += " - " + (profilePath.empty() ? wxString("Default") : profilePath);
  return title;
}
