/*
 * Turns the settings of a TCP link, and the filter of what it forwards, into text and back. Each
 * record has one static field table, and the macros at the end build the text constructor, the
 * option description and ToString on it. Reading parses the text first and then fills the record
 * from the parsed values. Out-of-range numbers are clamped, except the port, which is refused with
 * an exception.
 */
#include "dll/SocketSettings.h"

#include <stdexcept>
#include <string>

#include "dll/DebugLog.h"
#include "dll/SettingsText.h"

namespace velmora {

namespace {
// A port the network can carry. Port 0 reads back: a link made with it
// stays idle.
uint32_t checkedPort(uint32_t port) {
  // 65535 is the largest 16-bit port number. A clamp would turn 70000 into 65535, a different but
  // valid port, so larger values throw instead.
  if (port <= 65535) return port;
  const std::string message =
      "SocketSettings exception: port=" + std::to_string(port) + " is no TCP port (1 to 65535)";
  // Logged here because the text constructor's own logging covers parser errors; the message
  // carries the same prefix as those.
  VM_LOG(0, message);
  throw std::runtime_error(message);
}

const text::RecordText<SocketSettings>& socketFields() {
  using R = SocketSettings;
  // A function-local static is initialised once, even when several threads arrive together, and
  // later calls return the same table.
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed SocketSettings options");
    f.AddText("hostname", &R::hostname, L"",
              "hostname for remote communication, \"\" for listening socket)");
    f.AddAdjusted<uint32_t>("port", &R::port, 0, checkedPort,
                            "port for communication, either local listening port when "
                            "hostname=\"\", else remote host port");
    // Clamped to 0..1, the two MessageType values, so 7 reads as 1 (Binary).
    f.AddClamped<uint32_t>("messageType", &R::messageType, 0, 0, 1,
                           "type of messaging, 0:TEXT, 1:Binary");
    f.Add<uint32_t>("reconnectDelay", &R::reconnectDelay, 0,
                    "seconds after which to automatically reconnect client connection, don't "
                    "reconnect when 0");
    // Written only when given, so the text of a loopback server stays as it
    // always was.
    f.AddCustom(
        [](text::OptionSet& o) {
          o.Add("bind", std::wstring(),
                "address a listening socket binds to (default 127.0.0.1; :: for every "
                "interface, IPv4 and IPv6)");
        },
        [](const text::ParsedText& p, R& r) { r.bind = p.Get<std::wstring>("bind"); },
        [](text::TextBuilder& b, const R& r) {
          // Leaving out an empty address loses nothing: the option's default is also empty, so the
          // text reads back to the same record.
          if (!r.bind.empty()) b.Add("bind", r.bind);
        });
    // Written only when set, like "bind".
    f.AddCustom(
        [](text::OptionSet& o) {
          o.Add("consoleRemote", false,
                "let the consoles of this link start links that listen beyond loopback or "
                "connect to other hosts (default: loopback only)");
        },
        [](const text::ParsedText& p, R& r) { r.consoleRemote = p.Get<bool>("consoleRemote"); },
        [](text::TextBuilder& b, const R& r) {
          // Only true is ever written; a missing key reads back as the default, false.
          if (r.consoleRemote) b.Add("consoleRemote", true);
        });
    return f;
  }();
  return f;
}

const text::RecordText<StreamFilter>& filterFields() {
  using R = StreamFilter;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed StreamFilter options");
    // The upper bound is the last SamplingType value, so 9 reads as 5. A new sampling type needs
    // this bound raised, or its number is read as 5.
    f.AddClamped<uint32_t>("forwardSamples", &R::forwardSamples, 0, 0, 5,
                           "forward samples over TCP connection: 0:none, 1:all, 2:velmoral, "
                           "3:ADC, 4:activity, 5:velmoral+ADC");
    f.Add<bool>("forwardConfig", &R::forwardConfig, true, "forward configs over connection)");
    f.Add<bool>("forwardCommand", &R::forwardCommand, true, "forward commands over connection)");
    f.Add<bool>("forwardState", &R::forwardState, true, "forward state over connection)");
    f.Add<bool>("forwardProgress", &R::forwardProgress, false, "forward progress over connection)");
    return f;
  }();
  return f;
}
}  // namespace

// Leaves bind empty and consoleRemote false, their member initialisers; a caller that wants other
// values sets them afterwards. The port is not checked on this path.
SocketSettings::SocketSettings(const std::wstring& hostname_, uint32_t port_,
                               MessageType messageType_, uint32_t reconnectDelay_)
    : hostname(hostname_),
      port(port_),
      messageType(messageType_),
      reconnectDelay(reconnectDelay_) {}

StreamFilter::StreamFilter(SamplingType forwardSamples_, bool forwardConfig_, bool forwardCommand_,
                           bool forwardState_, bool forwardProgress_)
    : forwardConfig(forwardConfig_),
      forwardCommand(forwardCommand_),
      forwardState(forwardState_),
      forwardProgress(forwardProgress_),
      forwardSamples(forwardSamples_) {}

VM_SETTINGS_TEXT_FACES(SocketSettings, socketFields, 0)
VM_SETTINGS_TEXT_FACES(StreamFilter, filterFields, 0)

}  // namespace velmora
