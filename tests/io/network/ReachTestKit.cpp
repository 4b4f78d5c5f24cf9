/*
 * Lets tests check from outside which addresses and ports a link can be reached on. An address
 * literal is first parsed into a socket address, whose family then decides the kind of socket that
 * is connected or bound. Connections made or accepted here are returned as LoopbackPeer objects,
 * and a null pointer reports failure, so callers test the result before using it. The listening
 * ports are found by matching this process's descriptors with the kernel's TCP tables.
 */
#include "ReachTestKit.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora::test {

namespace {

// An address literal as a socket address; false when it is none.
bool socketAddress(const std::string& address, uint16_t port, sockaddr_storage& out,
                   socklen_t& length) {
  out = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
  if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

}  // namespace

std::set<uint16_t> ListeningPorts() {
  namespace fs = std::filesystem;
  // The TCP tables cover the whole network namespace, so the socket inodes behind this process's
  // own descriptors are gathered first to pick out its rows. A link reads like "socket:[12345]":
  // the number starts at offset 8 and stoul stops at the bracket.
  std::set<unsigned long> inodes;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.rfind("socket:[", 0) == 0) inodes.insert(std::stoul(target.substr(8)));
  }
  std::set<uint16_t> ports;
  // Namespaces belong to threads: thread-self follows a caller that has switched to another one,
  // where /proc/self would show the main thread's.
  for (const char* table : {"/proc/thread-self/net/tcp", "/proc/thread-self/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits;
      unsigned long uid = 0, timeout = 0, inode = 0;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state != "0A" || inodes.count(inode) == 0) continue;  // 0A: listening
      // The local field is hexadecimal address:port, so "0100007F:1F90" yields 8080. A port
      // listening on both IPv4 and IPv6 appears once in the set.
      ports.insert(
          static_cast<uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
    }
  }
  return ports;
}

std::unique_ptr<LoopbackPeer> ConnectTo(const std::string& address, uint16_t port) {
  sockaddr_storage target;
  socklen_t length = 0;
  if (!socketAddress(address, port, target, length)) return nullptr;
  const int fd = ::socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), length) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<LoopbackPeer>(fd);
}

AddressListener::AddressListener(const std::string& address, uint16_t port) {
  sockaddr_storage own;
  socklen_t length = 0;
  if (!socketAddress(address, port, own, length)) return;
  const int fd = ::socket(own.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&own), length) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return;
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length);
  // Read back from the bound socket, since port 0 makes the kernel choose one.
  port_ = ntohs(own.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&own)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&own)->sin6_port);
  // Set last, so every early return leaves -1 and Ok() false.
  fd_ = fd;
}

AddressListener::~AddressListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<LoopbackPeer> AddressListener::Accept() {
  // poll ignores a negative descriptor, so a listener that failed to bind waits out the 10 s and
  // gives null.
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 10000) != 1) return nullptr;
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<LoopbackPeer>(fd);
}

bool AddressListener::Pending() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

std::vector<std::string> AskConsole(LoopbackPeer& peer, const std::string& line) {
  peer.Write(line + "\n" + "use -s\n");
  std::vector<std::string> answer;
  for (;;) {
    const auto next = peer.ReadLine();
    if (!next) {
      ADD_FAILURE() << "no answer to " << line;
      return answer;
    }
    if (next->rfind("Current serial=", 0) == 0) {
      // The end mark spans three lines; reading the node and blank lines too leaves the peer ready
      // for the next question.
      const auto node = peer.ReadLine();
      EXPECT_TRUE(node && node->rfind("Current nodeID=", 0) == 0);
      EXPECT_EQ(peer.ReadLine(), "");
      return answer;
    }
    answer.push_back(*next);
  }
}

}  // namespace velmora::test
