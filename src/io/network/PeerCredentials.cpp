/*
 * Decides whether the far end of a loopback connection may use the console, by asking the kernel
 * who owns that socket. Admit reads the stream's two endpoints and hands them to OwnerOf swapped,
 * since the peer's own address is this side's remote one. OwnerOf sends one request over a netlink
 * socket opened for that call and reads until an answer to it settles the matter; MayUseConsole
 * then judges the uid and inode. Nothing is kept between calls. Once a lookup is due, a failure or
 * an unknown socket ends in refusal.
 */
#include "io/network/PeerCredentials.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/SocketSettings.h"
#include "io/AsyncStream.h"
#include "io/network/ForwardingReach.h"

namespace velmora {

namespace {

using boost::asio::ip::address;
using boost::asio::ip::tcp;

// An IPv4-mapped IPv6 address as the IPv4 address it stands for: the far
// socket of such a connection is an IPv4 one.
address plain(const address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  }
  return a;
}

// Writes the address in network byte order. An IPv4 address fills only the first of the four
// words, so the caller must pass zeroed storage.
void putAddress(const address& a, __be32 (&out)[4]) {
  if (a.is_v4()) {
    const auto bytes = a.to_v4().to_bytes();
    std::memcpy(out, bytes.data(), bytes.size());
  } else {
    const auto bytes = a.to_v6().to_bytes();
    std::memcpy(out, bytes.data(), bytes.size());
  }
}

// A netlink socket closed on every way out.
struct NetlinkSocket {
  NetlinkSocket() : fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
  ~NetlinkSocket() {
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same descriptor twice.
  NetlinkSocket(const NetlinkSocket&) = delete;
  NetlinkSocket& operator=(const NetlinkSocket&) = delete;
  int fd;
};

// Takes a positive errno value, which callers must read before another call can change it.
[[noreturn]] void fail(const char* what, int error) {
  throw std::runtime_error(std::string("socket owner lookup: ") + what + ": " +
                           std::system_category().message(error));
}

}  // namespace

std::optional<PeerCredentials::Owner> PeerCredentials::OwnerOf(const tcp::endpoint& local,
                                                               const tcp::endpoint& remote) {
  const address own = plain(local.address());
  const address far = plain(remote.address());
  if (own.is_v4() != far.is_v4()) return std::nullopt;  // no such socket can exist

  // Header and body go out as one message; the braces zero it, including the address words an IPv4
  // lookup leaves unwritten.
  struct {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without a dump flag the kernel looks up this one connection instead of listing sockets.
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = 1;
  request.body.sdiag_family = own.is_v4() ? AF_INET : AF_INET6;
  request.body.sdiag_protocol = IPPROTO_TCP;
  // Every TCP state matches, so a peer that is already closing is still found, possibly with inode
  // 0.
  request.body.idiag_states = ~0u;
  // The socket's own end is the "source" of the kernel's lookup.
  request.body.id.idiag_sport = htons(local.port());
  request.body.id.idiag_dport = htons(remote.port());
  putAddress(own, request.body.id.idiag_src);
  putAddress(far, request.body.id.idiag_dst);
  // No cookie is known for a foreign socket, so the addresses and ports alone select it.
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  NetlinkSocket socket;
  if (socket.fd < 0) fail("socket", errno);
  // The kernel answers at once; the bound only keeps the Network loop from
  // waiting for ever should it not.
  timeval wait{};
  wait.tv_sec = 2;
  ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket.fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
    fail("send", errno);
  }
  // Aligned because the received bytes are read in place as message headers.
  alignas(nlmsghdr) char buffer[8192];
  for (;;) {
    const ssize_t received = ::recv(socket.fd, buffer, sizeof buffer, 0);
    if (received < 0) {
      // A signal only restarts the wait; running out of time arrives as EAGAIN and throws below.
      if (errno == EINTR) continue;
      fail("receive", errno);
    }
    auto length = static_cast<unsigned>(received);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
      if (message->nlmsg_seq != request.header.nlmsg_seq) continue;
      if (message->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
        // Netlink carries errors as negative errno values: ENOENT means no such socket, while
        // others throw with the sign turned back.
        if (error->error == -ENOENT) return std::nullopt;
        fail("kernel", -error->error);
      }
      if (message->nlmsg_type == NLMSG_DONE) return std::nullopt;
      // The length is checked before the cast, so a short message is never read as a full socket
      // record.
      if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
          message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        continue;
      }
      const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
      return Owner{found->idiag_uid, found->idiag_inode};
    }
  }
}

bool PeerCredentials::MayUseConsole(const Owner& owner, uint32_t self) {
  // With self 1000, a socket without inode passes for uid 1000 but not for uid 0; with self 0 none
  // passes.
  if (owner.inode == 0) {
    // A peer that connected, sent its lines and went before it was looked
    // at: the kernel may name root for its socket whoever made it.
    return owner.uid == self && self != 0;
  }
  return owner.uid == self || owner.uid == 0;
}

bool PeerCredentials::Admit(const SocketSettings& link,
                            const std::shared_ptr<AsyncStream>& stream) {
  if (!stream || !ForwardingReach::IsLoopbackListener(link) || !stream->isOpen()) return true;
  const uint32_t self = static_cast<uint32_t>(::geteuid());
  std::string why;
  if (const auto socket = std::dynamic_pointer_cast<tcp_AsyncStream>(stream); !socket) {
    why = "not a TCP stream";
  } else {
    boost::system::error_code localError;
    boost::system::error_code remoteError;
    tcp::endpoint local;
    tcp::endpoint remote;
    {
      // The lock covers only the reading of both endpoints, not the kernel query, which may wait
      // for seconds.
      auto lock = socket->lockIo();
      local = socket->socket().local_endpoint(localError);
      remote = socket->socket().remote_endpoint(remoteError);
    }
    if (localError || remoteError) {
      why = "its address is unknown: " + (localError ? localError : remoteError).message();
    } else {
      // A lookup that throws becomes a reason for refusal, so the exception does not reach the
      // caller.
      try {
        // The peer's socket: its own end is this connection's far end.
        const auto owner = OwnerOf(remote, local);
        if (!owner) {
          why = "the kernel knows no socket of it";
        } else if (!MayUseConsole(*owner, self)) {
          why = owner->inode == 0 ? "its socket was closed before its user could be told"
                                  : "its socket belongs to user " + std::to_string(owner->uid);
        } else {
          return true;
        }
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
  }
  // Reached only with a reason set, as an admitted peer has returned above. The name is logged
  // before the stream is stopped.
  VM_LOG(0, "Console peer refused, peer=" << stream->GetRemoteName() << ": " << why
                                          << "; only user " << self << " or root may use it");
  try {
    stream->stop();
  } catch (const std::exception& e) {
    // Only a failing close throws; the stream counts as stopped either way.
    VM_LOG(1, "Console peer refused, stop: " << e);
  }
  return false;
}

}  // namespace velmora
