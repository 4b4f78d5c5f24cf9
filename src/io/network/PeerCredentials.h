#pragma once
// Who is at the far end of a loopback console. A loopback listener is
// reachable by every user of this machine, and the console carries no
// password, so a peer is served only when the kernel says its socket
// belongs to this process's own user or to root. The kernel is asked
// through its socket diagnostics (sock_diag), by the connection's four-tuple.

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class AsyncStream;
struct SocketSettings;

class PeerCredentials {
public:
  // What the kernel tells of a socket: its owner, and its inode (0 when no
  // process holds the socket any more: it was closed, or is in TIME_WAIT).
  struct Owner {
    uint32_t uid = 0;
    uint32_t inode = 0;
  };

  // The owner of the TCP socket whose own address is `local` and whose far
  // end is `remote`, in the calling thread's network namespace; none when
  // the kernel knows no such socket. Throws std::runtime_error when the
  // kernel cannot be asked.
  static std::optional<Owner> OwnerOf(const boost::asio::ip::tcp::endpoint& local,
                                      const boost::asio::ip::tcp::endpoint& remote);

  // Whether a peer socket of `owner` may use a console of a process running
  // as `self`: the same user, or root. A socket no process holds any more
  // proves nothing for root (the kernel reports such sockets as root's), so
  // it is admitted only as a non-root process's own.
  static bool MayUseConsole(const Owner& owner, uint32_t self);

  // For a loopback listener's freshly accepted stream: true when its peer
  // may use the console. Otherwise the stream is closed at once, a
  // diagnostics line says why, and false. Other links' streams, and streams
  // no longer open, pass.
  static bool Admit(const SocketSettings& link, const std::shared_ptr<AsyncStream>& stream);
};

}  // namespace velmora
