#include "io/network/StreamReader.h"

#include <boost/program_options.hpp>
#include <cerrno>
#include <cwchar>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "data/ConfigType.h"
#include "data/OptionSet.h"
#include "data/TextEscape.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/RemoteIOCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/ConnectionSettings.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/SocketSettings.h"
#include "io/AsyncStream.h"
#include "io/QDPConnection.h"
#include "io/network/ConsoleLibrary.h"
#include "io/network/ForwardingReach.h"
#include "io/network/SocketConnection.h"

namespace velmora {

namespace {

namespace po = boost::program_options;

enum Command : size_t {
  kOpen = 0,
  kClose = 1,
  kUse = 2,
  kStart = 3,
  kStop = 4,
  kGet = 5,
  kSet = 6,
  kDefault = 7,
  kHelp = 8,
  kCmd = 9,
  kUnnamed = 10,
  kDebug = 11,
  kTcpStart = 12,
  kTcpStop = 13,
};

constexpr uint32_t kBroadcast = 65535;

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring widen(const std::exception& e) { return utils::str2wstr(e.what()); }

// A peer's text made fit for a diagnostics line.
std::wstring forLog(const std::wstring& text) { return utils::textForLog(text); }

// A leading decimal number as the C library reads it; 0 when there is none.
long leadingNumber(const std::wstring& text) { return std::wcstol(text.c_str(), nullptr, 10); }

// A port number of "tcp-stop": its leading decimal number, 0 when there is
// none (the idle link of port 0). Throws when the number is no port, which
// would otherwise be cut to another link's port.
uint32_t portNumber(const std::wstring& text) {
  errno = 0;
  const long number = leadingNumber(text);
  if (errno == ERANGE || number < 0 || number > static_cast<long>(ForwardingReach::kMaxPort)) {
    throw std::runtime_error("tcp-stop: port=" + utils::wstr2str(text) +
                             " is no TCP port (1 to 65535)");
  }
  return static_cast<uint32_t>(number);
}

// The first argument names a device unless it is an option.
bool namesDevice(const std::wstring& first) { return !first.empty() && first[0] != L'-'; }

// Settings without link settings that carry only the peer's address as their
// name.
ConnectionSettings NamedSettings(const std::wstring& name) {
  ConnectionSettings settings;
  settings.name = name;
  return settings;
}

}  // namespace

// One line cut into its parts.
struct StreamReader::Line {
  std::wstring keyword;
  std::wstring arguments;  // after the blanks behind the keyword, to the end
  std::wstring first;      // the arguments up to the first blank
  std::wstring remainder;  // after that blank

  explicit Line(const std::wstring& text) {
    size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    size_t end = start;
    while (end < text.size() && !isBlank(text[end])) ++end;
    keyword = text.substr(start, end - start);
    size_t args = end;
    while (args < text.size() && isBlank(text[args])) ++args;
    arguments = text.substr(args);
    size_t blank = 0;
    while (blank < arguments.size() && !isBlank(arguments[blank])) ++blank;
    first = arguments.substr(0, blank);
    if (blank < arguments.size()) remainder = arguments.substr(blank + 1);
  }
};

const std::vector<std::wstring>& StreamReader::Keywords() {
  static const std::vector<std::wstring> keywords = {
      L"open",    L"close", L"use", L"start", L"stop",  L"get",       L"set",
      L"default", L"help",  L"cmd", L"",      L"debug", L"tcp-start", L"tcp-stop"};
  return keywords;
}

const std::vector<std::wstring>& StreamReader::SamplingNames() {
  static const std::vector<std::wstring> names = {L"none", L"all",      L"rizozezu",
                                                  L"ADC",  L"activity", L"VEL+ADC"};
  return names;
}

StreamReader::StreamReader(std::weak_ptr<SocketConnection> owner,
                           std::shared_ptr<AsyncStream> peerStream, const std::wstring& port)
    : SocketPeer(std::move(owner), peerStream, port),
      settings(NamedSettings(peerStream ? peerStream->GetRemoteName() : std::wstring())),
      nodeID(QDPConnection::kAllNodes) {}

StreamReader::~StreamReader() = default;

void StreamReader::ParseLine(const std::wstring& text) {
  VM_LOG(1, "Remote input line: " << forLog(text));
  const Line line(text);
  if (line.keyword.empty()) return;
  const auto& keywords = Keywords();
  size_t command = 0;
  while (command < keywords.size() && (command == kUnnamed || keywords[command] != line.keyword)) {
    ++command;
  }
  switch (command) {
    case kOpen: RunOpen(line); break;
    case kClose: RunClose(line); break;
    case kUse: RunUse(line); break;
    case kStart: RunStartStop(line, true); break;
    case kStop: RunStartStop(line, false); break;
    case kGet:
    case kSet:
    case kDefault: RunConfig(line, command); break;
    case kHelp: RunHelp(line); break;
    case kCmd: RunCmd(line); break;
    case kDebug: RunDebug(line); break;
    case kTcpStart: RunTcpStart(line); break;
    case kTcpStop: RunTcpStop(line); break;
    default: break;  // not a command: ignored without an answer
  }
}

// ---- connections ----

void StreamReader::RunOpen(const Line& line) {
  std::wstring arguments = line.arguments;
  if (namesDevice(line.first)) {
    arguments = L"--device " + arguments;
    SetPortName(line.first);
  }
  try {
    // Checked so the peer hears of a mistake, but never applied: a log file
    // path from a peer would let it write wherever the library may.
    const LogWriterSettings unused(arguments);
    (void)unused;
  } catch (const std::exception& e) {
    VM_LOG(1, "open: log settings: " << forLog(widen(e)));
    Reply(widen(e) + L"\n");
  }
  try {
    ConnectionSettings connection;
    connection.link = SerialSettings(arguments);
    const std::wstring device = connection.GetName();
    const auto library = ConsoleLibrary::Get();
    // Only a port the discovery lists: any other name could make the serial
    // link open an arbitrary file.
    const auto ports = library->GetSerialPortList();
    if (device.empty() || ports.find(device) == ports.end()) {
      VM_LOG(0, "open: not a listed serial port: " << forLog(device));
      Reply(L"Could not open serial=" + GetPortName() + L"\n");
    } else if (!library->ConnectionUpdate(connection)) {
      Reply(L"Could not open serial=" + GetPortName() + L"\n");
    }
    if (auto owner = Link()) library->ConnectionAddListener(owner, connection.GetName());
  } catch (const std::exception& e) {
    VM_LOG(1, "open: " << forLog(widen(e)));
    Reply(L"Could not open serial: " + widen(e) + L"\n");
  }
}

void StreamReader::RunClose(const Line& line) {
  if (namesDevice(line.first)) SetPortName(line.first);
  try {
    ConsoleLibrary::Get()->ConnectionRemove(GetPortName());
  } catch (const std::exception& e) {
    // The command goes on choosing port and node all the same.
    VM_LOG(0, "close: " << forLog(widen(e)));
  }
  RunUse(line);
}

void StreamReader::RunUse(const Line& line) {
  std::wstring arguments = line.arguments;
  if (namesDevice(line.first)) arguments = L"--device " + arguments;
  const std::wstring answer = ParseUseSettings(arguments);
  if (!answer.empty()) Reply(answer + L"\n");
}

std::wstring StreamReader::ParseUseSettings(const std::wstring& arguments) {
  try {
    const std::wstring port = GetPortName();
    po::options_description options("Allowed usage options", 80, 40);
    auto* nodeOption = new text::ClassicValue<uint32_t>();
    nodeOption->default_value(kBroadcast, "65535");
    options.add_options()("help,h", "produce help message")("show,s", "show current settings")(
        "device,d", po::wvalue<std::wstring>()->default_value(port, utils::wstr2str(port)),
        "serial device name (e.g. com1 or /dev/ttyUSB0)")(
        "nodeID", nodeOption,
        "the identifier used as destination for command and configuration messages");
    const text::ParsedText parsed = text::Parse(arguments, options);
    if (parsed.Given("help")) {
      std::ostringstream out;
      out << options;
      return utils::str2wstr(out.str());
    }
    if (parsed.Given("show")) {
      return L"Current serial=" + port + L"\n" + L"Current nodeID=" + std::to_wstring(nodeID) +
             L"\n";
    }
    const std::wstring device = parsed.Get<std::wstring>("device");
    const uint32_t node = parsed.Get<uint32_t>("nodeID");
    SetPortName(device);
    nodeID = node;
    return device.empty() ? L"Please add device to use as argument\n" : L"";
  } catch (const std::exception& e) {
    VM_LOG(0, "UseSettings exception: " << forLog(widen(e)));
    return L"UseSettings exception: " + widen(e);
  }
}

// ---- what the link forwards ----

void StreamReader::RunStartStop(const Line& line, bool start) {
  const auto owner = Link();
  if (!owner) return;
  if (line.first == L"samples") {
    if (!start) {
      owner->SetForwardSamples(SamplingType::None);
    } else if (line.remainder.empty()) {
      owner->SetForwardSamples(SamplingType::All);
    } else {
      const auto& names = SamplingNames();
      for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == line.remainder) {
          owner->SetForwardSamples(static_cast<SamplingType>(i));
          break;
        }
      }
    }
  } else if (line.first == L"state") {
    owner->SetForwardState(start);
  } else if (line.first == L"config") {
    owner->SetForwardConfig(start);
  } else if (line.first == L"command") {
    owner->SetForwardCommand(start);
  } else if (line.first == L"progress") {
    owner->SetForwardProgress(start);
  }
}

// ---- node configurations and commands ----

void StreamReader::RunConfig(const Line& line, size_t command) {
  const std::wstring port = GetPortName();
  VM_LOG(1, Keywords()[command] << " " << forLog(line.first) << " on " << forLog(port));
  if (command != kSet && !line.remainder.empty()) {
    Reply(L"Commands \"get\" and \"default\" do not support arguments\n");
    return;
  }
  const std::wstring failed = L"Writing configuration to serial port=\"" + port + L"\" failed";
  try {
    VelmoraConfig config(line.remainder);
    config.SetIsRequest(command == kGet);
    config.SetIsDefault(command == kDefault);
    if (!ConsoleLibrary::Get()->SendConfiguration(port, config, nodeID)) {
      VM_LOG(0, forLog(failed));
      Reply(failed + L"\n");
    }
  } catch (const std::exception& e) {
    VM_LOG(0, forLog(failed) << ", exception=" << forLog(widen(e)));
    Reply(failed + L", exception=" + widen(e) + L"\n");
  }
}

void StreamReader::RunCmd(const Line& line) {
  const std::wstring port = GetPortName();
  VM_LOG(1, "cmd " << forLog(line.first) << " on " << forLog(port));
  const std::wstring failed = L"Writing command to serial port=\"" + port + L"\" failed";
  try {
    const VelmoraCommands commands(line.remainder);
    if (!ConsoleLibrary::Get()->SendCommand(port, commands, nodeID)) {
      VM_LOG(1, forLog(failed));
      Reply(failed + L"\n");
    }
  } catch (const std::exception& e) {
    VM_LOG(1, forLog(failed) << ", exception=" << forLog(widen(e)));
    Reply(failed + L", exception=" + widen(e) + L"\n");
  }
}

// ---- the library ----

void StreamReader::RunDebug(const Line& line) {
  VM_LOG(1, "Debug command, args=" << forLog(line.arguments));
  try {
    debug::SetLevel(static_cast<int32_t>(leadingNumber(line.arguments)));
  } catch (const std::exception& e) {
    VM_LOG(0, "debug: " << forLog(widen(e)));
  }
}

void StreamReader::RunTcpStart(const Line& line) {
  VM_LOG(1, "tcp-start command, args=" << forLog(line.arguments));
  StreamFilter filter;
  try {
    filter = StreamFilter(line.arguments);
  } catch (const std::exception& e) {
    VM_LOG(0, "tcp-start: " << forLog(widen(e)));
    Reply(widen(e) + L"\n");
    return;
  }
  try {
    const SocketSettings socket(line.arguments);
    // Refused before any socket is made: a peer may not widen what the
    // host program allowed this console's link.
    const auto owner = Link();
    ForwardingReach::CheckConsoleStart(owner ? owner->GetSettings() : SocketSettings(), socket);
    ConsoleLibrary::Get()->StartForwarding(socket, filter);
  } catch (const std::exception& e) {
    VM_LOG(0, "tcp-start: " << forLog(widen(e)));
    Reply(widen(e) + L"\n");
  }
}

void StreamReader::RunTcpStop(const Line& line) {
  VM_LOG(1, "tcp-stop command, args=" << forLog(line.arguments));
  if (line.first.empty()) return;
  try {
    ConsoleLibrary::Get()->StopForwarding(line.remainder, portNumber(line.first));
  } catch (const std::exception& e) {
    VM_LOG(0, "tcp-stop: " << forLog(widen(e)));
    Reply(widen(e) + L"\n");
  }
}

// ---- help ----

void StreamReader::RunHelp(const Line& line) {
  std::wstring answer;
  const auto& keywords = Keywords();
  if (line.arguments.empty()) {
    answer = L"Available commands (use \"help\", \"help <command>\" for more help):\n";
    for (const auto& keyword : keywords) answer += L" " + keyword;
    answer += L"\n";
  }
  bool known = false;
  for (size_t command = 0; command < keywords.size(); ++command) {
    if (keywords[command] != line.arguments) continue;
    known = true;
    answer += HelpFor(command);
  }
  if (!line.arguments.empty() && !known) {
    answer += L"Unknown command=\"" + line.arguments +
              L"\", use help without argument to see available ones\n";
  }
  Reply(answer + L"\n");
}

std::wstring StreamReader::HelpFor(size_t command) {
  static const std::wstring types = L" type can be: state, config, command, progress or samples\n";
  switch (command) {
    case kOpen:
      return L"open <serial> [<options>] for opening serial connection and logging, use -h or "
             L"--help option for help\n";
    case kClose: return L"close <serial> for closing serial connection\n";
    case kUse:
      return L"use <serial> for using specific serial connection for next "
             L"commands/configurations\n" +
             ParseUseSettings(L"--help");
    case kStart: {
      std::wstring text =
          L"start <type> [<SamplingType>] for starting/stopping messages of a "
          L"certain type\n" +
          types + L" SamplingType can be: ";
      for (const auto& name : SamplingNames()) text += L" " + name;
      return text + L"\n";
    }
    case kStop: return L"stop <type> for starting/stopping messages of a certain type\n" + types;
    case kGet:
    case kSet:
    case kDefault: {
      std::wstring text =
          L"get <config> or set <config> for getting/setting configuration\n"
          L" default <config> for resetting configuration to default\n"
          L" Available configurations (use \"get/set/default <config> -h\" for additional "
          L"help):\n";
      for (uint32_t type = 0; type < kConfigTypeCount; ++type) {
        text += L" " + VelmoraConfig::GetName(static_cast<ConfigType>(type));
      }
      return text + L"\n";
    }
    case kHelp: return L"Use \"help\", or \"help <command>\" for more help:\n";
    case kCmd: {
      std::wstring text = L"Available Velmora commands (use \"cmd <command> -h\" for help):";
      text += L"\nService Commands:";
      for (uint32_t type = 1; type <= 15; ++type) text += L" " + ServiceCommand::GetName(type);
      text += L"\nFlash commands:";
      for (uint32_t type = 1; type <= 13; ++type) text += L" " + FlashCommand::GetName(type);
      text += L"\nLogging commands:";
      for (uint32_t type = 1; type <= 7; ++type) text += L" " + LoggingCommand::GetName(type);
      text += L"\nRemoteIO commands:";
      for (uint32_t type = 1; type <= 4; ++type) text += L" " + RemoteIOCommand::GetName(type);
      return text + L"\n";
    }
    case kDebug: return L"debug <level> for changing debug level to stdout\n";
    case kTcpStart:
      return L"tcp-start <options> for starting TCP connection, use --help option for more info\n";
    case kTcpStop:
      return L"tcp-stop <port> [<hostname>] for stopping TCP connection, when hostname is omitted "
             L"a local TCP server is stopped\n";
    default: return L"";
  }
}

}  // namespace velmora
