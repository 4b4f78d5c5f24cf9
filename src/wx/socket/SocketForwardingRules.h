// The socket dialog's rules: what forwarding a command line or the dialog's
// inputs ask for, and how its inputs and button stand.
//
// A port outside 1 to 65535 starts nothing: the library refuses port 0 and
// would cut a larger one to 16 bits. A server started from the dialog
// listens on the library's default address (this computer only); only the
// command line's "bind" lets it listen further.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <boost/program_options/variables_map.hpp>

#include <cstdint>
#include <optional>

#include "dll/SocketSettings.h"

inline constexpr uint32_t kMaxTcpPort = 65535;

struct SocketForwarding {
  velmora::SocketSettings settings;
  velmora::StreamFilter filter;
};

// What the command line asks for: its host and port as given, and the
// forwarding to start (none without a port or with one above 65535).
struct CommandLineForwarding {
  wxString host;
  uint32_t port = 0;
  bool invalidPort = false;  // a port above 65535: "Invalid TCP port %u."
  std::optional<SocketForwarding> start;
};
CommandLineForwarding ForwardingFromOptions(const boost::program_options::variables_map& options);

// What Start does with the inputs: text messages, all samples, nothing else,
// no reconnect; none unless the port text reads 1 to 65535 and a client has
// a host.
std::optional<SocketForwarding> ForwardingFromInputs(bool server, const wxString& host,
                                                     const wxString& portText);

struct SocketInputState {
  bool inputsEnabled = true;  // the radio box and both texts
  bool buttonEnabled = false;
  wxString buttonLabel;  // "Start" or "Stop"
};
// Locked while the forwarding runs; Start offered once the port text is not
// empty and a server is chosen or a host given.
SocketInputState SocketInputsFor(bool running, bool server, const wxString& host,
                                 const wxString& portText);
