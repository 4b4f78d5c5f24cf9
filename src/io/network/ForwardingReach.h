#pragma once
// How far a forwarding link may reach: which port numbers make a link at
// all, and what a console peer may start. A console peer is anyone who can
// open a socket to a listening link, so the links it starts stay on this
// machine (loopback listeners, clients of loopback hosts) unless the host
// program's own settings for the console's link allow more
// (SocketSettings::consoleRemote). The host program itself, through the
// facade, may make any link it likes.

#include <cstdint>
#include <string>

namespace velmora {

struct SocketSettings;

class ForwardingReach {
public:
  // The highest TCP port.
  static constexpr uint32_t kMaxPort = 65535;

  // Throws std::invalid_argument (logged) for a port above 65535, which the
  // network would cut to another port. Port 0 passes: a link made with it
  // stays idle.
  static void CheckPort(uint32_t port);

  // An address literal of the loopback network (127.0.0.0/8, ::1, or an
  // IPv4-mapped 127.x.y.z); a name or anything unparsable is not.
  static bool IsLoopbackAddress(const std::wstring& literal);
  // A loopback address literal, or the name "localhost".
  static bool IsLoopbackHost(const std::wstring& host);
  // A server whose listening address is loopback (the default bind).
  static bool IsLoopbackListener(const SocketSettings& settings);

  // Throws std::runtime_error, with the answer for the peer, when a console
  // of a link with settings `host` may not start a link with `wanted`: a
  // listener beyond loopback, a client of another host, or a link whose own
  // consoles could reach further. Nothing is logged here.
  static void CheckConsoleStart(const SocketSettings& host, const SocketSettings& wanted);
};

}  // namespace velmora
