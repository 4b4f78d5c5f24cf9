#pragma once
// A TCP forwarding connection: where to connect or listen and in which
// message form (SocketSettings), and which traffic it forwards (StreamFilter).

#include <cstdint>
#include <string>

namespace boost::program_options {
class options_description;
}

namespace velmora {

enum class MessageType : uint32_t { Text = 0, Binary = 1 };

// Which samples are forwarded.
enum class SamplingType : uint32_t {
  None = 0,
  All = 1,
  Motion = 2,
  ADC = 3,
  Activity = 4,
  MotionADC = 5,
};

struct SocketSettings {
  SocketSettings() = default;
  SocketSettings(const std::wstring& hostname, uint32_t port, MessageType messageType,
                 uint32_t reconnectDelay);
  // A message type other than 0 or 1 becomes 1; a port above 65535 is
  // refused (std::runtime_error).
  explicit SocketSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  // Empty: a server listening on `port`; otherwise a client of hostname:port.
  std::wstring hostname;
  uint32_t port = 0;
  MessageType messageType = MessageType::Text;
  uint32_t reconnectDelay = 0;  // seconds before a client reconnects; 0 never
  // Address literal a server listens on; empty means 127.0.0.1 (loopback
  // only). "::" listens on every interface, IPv4 and IPv6.
  std::wstring bind;
  // Whether the consoles of this link's peers may start links that listen
  // beyond loopback or connect to other hosts. Off: they reach this machine
  // only. Only the host program can set it; a console cannot.
  bool consoleRemote = false;
};

struct StreamFilter {
  StreamFilter() = default;
  StreamFilter(SamplingType forwardSamples, bool forwardConfig, bool forwardCommand,
               bool forwardState, bool forwardProgress);
  // forwardSamples above 5 becomes 5.
  explicit StreamFilter(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  bool forwardConfig = true;
  bool forwardCommand = true;
  bool forwardState = true;
  bool forwardProgress = false;
  SamplingType forwardSamples = SamplingType::None;
};

}  // namespace velmora
