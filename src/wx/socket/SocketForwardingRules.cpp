/*
 * Turns command line options or dialog texts into the settings and filter of a socket forwarding.
 * Both ways check the port before building anything, and an empty host in the settings stands for
 * a server. SocketInputsFor decides only what the dialog offers; ForwardingFromInputs makes the
 * full check when forwarding is to start.
 */
#include "wx/socket/SocketForwardingRules.h"

#include <algorithm>
#include <string>

#include "wx/common/DecimalField.h"

namespace {

// T must be the exact type the option was registered with, as `as<T>` throws on any other. Callers
// therefore name it explicitly and do not leave it to the default's type.
template <class T>
T SocketOption(const boost::program_options::variables_map& options, const char* name,
               T otherwise) {
  return options.count(name) ? options[name].as<T>() : otherwise;
}

}  // namespace

CommandLineForwarding ForwardingFromOptions(const boost::program_options::variables_map& options) {
  CommandLineForwarding forwarding;
  const std::wstring server = SocketOption<std::wstring>(options, "server", L"");
  // Host and port are filled in before the checks, so the caller has them even when nothing is
  // started.
  forwarding.host = server;
  forwarding.port = SocketOption<unsigned>(options, "port", 0);
  // Port 0, given or by default, is no error: `start` stays empty and `invalidPort` false, whereas
  // 70000 sets it.
  if (forwarding.port == 0) return forwarding;
  if (forwarding.port > kMaxTcpPort) {
    forwarding.invalidPort = true;
    return forwarding;
  }
  // Numbers beyond the lists are read as the settings' own text form reads
  // them: any type but text is binary, samples beyond the kinds the last
  // kind (and none below 0).
  const auto type = SocketOption<unsigned>(options, "messageType", 0) == 0
                        ? velmora::MessageType::Text
                        : velmora::MessageType::Binary;
  // Clamped as a signed number before the enum cast, so -3 becomes 0 and a large value becomes
  // MotionADC.
  const int samples = std::clamp(SocketOption<int>(options, "forwardSamples", 0), 0,
                                 static_cast<int>(velmora::SamplingType::MotionADC));
  SocketForwarding start;
  start.settings = velmora::SocketSettings(server, forwarding.port, type,
                                           SocketOption<unsigned>(options, "reconnectDelay", 0));
  // A server listens beyond this computer only when the command line says
  // where.
  if (server.empty()) start.settings.bind = SocketOption<std::wstring>(options, "bind", L"");
  start.filter = velmora::StreamFilter(static_cast<velmora::SamplingType>(samples),
                                       SocketOption<bool>(options, "forwardConfig", true),
                                       SocketOption<bool>(options, "forwardCommand", true),
                                       SocketOption<bool>(options, "forwardState", true),
                                       SocketOption<bool>(options, "forwardProgress", false));
  forwarding.start = start;
  return forwarding;
}

std::optional<SocketForwarding> ForwardingFromInputs(bool server, const wxString& host,
                                                     const wxString& portText) {
  const int64_t port = ReadDecimalField(portText.ToStdWstring());
  // Checked in 64 bits, so the later cast to 32 bits cannot change the number. The host matters
  // only for a client.
  if (port < 1 || port > kMaxTcpPort || (!server && host.empty())) return std::nullopt;
  SocketForwarding start;
  start.settings =
      velmora::SocketSettings(server ? std::wstring() : host.ToStdWstring(),
                              static_cast<uint32_t>(port), velmora::MessageType::Text, 0);
  start.filter = velmora::StreamFilter(velmora::SamplingType::All, false, false, false, false);
  return start;
}

SocketInputState SocketInputsFor(bool running, bool server, const wxString& host,
                                 const wxString& portText) {
  // Tests only for empty texts: port text "70000" enables Start, but ForwardingFromInputs then
  // returns nothing.
  const bool ready = !portText.empty() && (server || !host.empty());
  // While running, the button stays enabled whatever the texts hold, so that Stop can be pressed.
  return {!running, running || ready, running ? "Stop" : "Start"};
}
