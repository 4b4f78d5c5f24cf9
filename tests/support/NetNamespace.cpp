/*
 * Drives the ip tool to make a network namespace and veth links, moves the calling thread in and
 * out with setns, and exchanges raw frames through a packet socket. VethPairInNamespace::Open
 * chains the pieces, and their order matters: the namespace must exist before links are added, and
 * the thread must be inside before the socket is opened or link state is read, because interface
 * names and new sockets belong to the thread's current namespace. Failures come back as text built
 * from errno or from what ip printed.
 */
#include "support/NetNamespace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace velmora::test {

int RunProgram(const std::vector<std::string>& argv, std::string& output) {
  output.clear();
  int pipeFds[2];
  // Close-on-exec keeps the two original pipe ends out of the child; its dup2 copies on stdout and
  // stderr survive the exec.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  std::vector<char*> args;
  // The pointers borrow from the strings in argv, which outlive the spawn call. argv needs at
  // least one entry, since args[0] names the program.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so the message below is made from that value and
  // not from errno.
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    output = std::string(argv[0]) + ": " + std::strerror(spawned);
    return -1;
  }
  char buffer[512];
  ssize_t n;
  // End of file comes only once the child's copies and the parent's own write end are closed.
  // Reading everything before waitpid matters: a child that filled the pipe would block and never
  // exit.
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and gives -1 as well, so -1 alone does not prove
  // that the start failed.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// Leaves error untouched on success. On failure, args of netns, add, x give "ip netns add x: "
// followed by the captured output, or by the exit status when nothing was printed.
bool runIp(const std::vector<std::string>& args, std::string& error) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  const int status = RunProgram(argv, output);
  if (status == 0) return true;
  error = "ip";
  for (const auto& a : args) error += " " + a;
  error += ": " + (output.empty() ? "exit status " + std::to_string(status) : output);
  while (!error.empty() && error.back() == '\n') error.pop_back();
  return false;
}
}  // namespace

TestNetNamespace::TestNetNamespace(const std::string& tag)
    : name_("vm" + tag + std::to_string(::getpid())) {
  std::string error;
  // This fails whenever no such namespace exists, so its message goes to a local and stays out of
  // problem_.
  runIp({"netns", "del", name_}, error);  // a leftover of a killed run
  ready_ = runIp({"netns", "add", name_}, problem_);
}

TestNetNamespace::~TestNetNamespace() {
  if (!ready_) return;
  std::string error;
  runIp({"netns", "del", name_}, error);
}

bool TestNetNamespace::AddVethPair(const std::string& a, const std::string& macA,
                                   const std::string& b, const std::string& macB,
                                   std::string& error) {
  // The chain stops at the first failing step, so error describes that step. A veth end has
  // carrier only while its peer is up too, so both ends must be raised before either can count as
  // running.
  return runIp({"-n", name_, "link", "add", a, "address", macA, "type", "veth", "peer", "name", b,
                "address", macB},
               error) &&
         SetLinkUp(a, true, error) && SetLinkUp(b, true, error);
}

bool TestNetNamespace::SetLinkUp(const std::string& link, bool up, std::string& error) {
  return runIp({"-n", name_, "link", "set", link, up ? "up" : "down"}, error);
}

TestNetNamespace::Inside::Inside(const TestNetNamespace& ns) {
  // The path names thread-self because setns moves a single thread, while /proc/self would show
  // the main thread's namespace. The open descriptor is the way back for the destructor.
  original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (original_ < 0) {
    problem_ = std::string("/proc/thread-self/ns/net: ") + std::strerror(errno);
    return;
  }
  const std::string path = "/run/netns/" + ns.Name();
  const int target = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (target < 0) {
    problem_ = path + ": " + std::strerror(errno);
    return;
  }
  ok_ = ::setns(target, CLONE_NEWNET) == 0;
  // errno is turned into text before close gets a chance to overwrite it.
  if (!ok_) problem_ = std::string("setns: ") + std::strerror(errno);
  ::close(target);
}

// Has to run on the thread that built the object, since setns moves its caller. If entering
// failed, the thread never left and only the descriptor is closed.
TestNetNamespace::Inside::~Inside() {
  if (original_ < 0) return;
  if (ok_) ::setns(original_, CLONE_NEWNET);
  ::close(original_);
}

namespace {
// The link's IFF_UP and IFF_RUNNING both set, read through an ioctl (not the
// interface list the library builds).
std::optional<bool> linkRunning(int probe, const std::string& name) {
  ifreq request{};
  // The request starts zeroed and the copy stops at IFNAMSIZ - 1, so the name stays terminated.
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  if (::ioctl(probe, SIOCGIFFLAGS, &request) != 0) return std::nullopt;
  const int needed = IFF_UP | IFF_RUNNING;
  return (request.ifr_flags & needed) == needed;
}
}  // namespace

bool WaitForLinks(const std::vector<std::string>& names, bool running,
                  std::chrono::milliseconds guard, std::string& problem) {
  // Subscribed before the first look, so no change between look and wait is missed.
  const int events = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  // SIOCGIFFLAGS needs a socket merely as a handle; no traffic passes through this one.
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK;
  if (events < 0 || probe < 0 ||
      ::bind(events, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    problem = std::string("link notifications: ") + std::strerror(errno);
    if (events >= 0) ::close(events);
    if (probe >= 0) ::close(probe);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + guard;
  bool done = false;
  while (!done) {
    // Each pass starts from true and reads every flag again, so links have to match in the same
    // pass. A link that cannot be queried is retried until the deadline, as it may still appear.
    // problem can keep text from an earlier pass even when the result is true, so callers go by
    // the return value.
    done = true;
    for (const auto& name : names) {
      const auto state = linkRunning(probe, name);
      if (!state) {
        problem = name + ": " + std::strerror(errno);
        done = false;
        break;
      }
      if (*state != running) {
        problem = name + (running ? " is not running" : " is still running");
        done = false;
      }
    }
    if (done) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The deadline is tested after the links, so a guard of zero still gets one look.
    if (left.count() <= 0) break;
    pollfd p{events, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
      char buffer[8192];
      // Empties the queue without blocking, as leftover messages would wake the next poll at once.
      // Their content is not needed: they only prompt another look at the flags.
      while (::recv(events, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
      }
    }
  }
  ::close(events);
  ::close(probe);
  return done;
}

RawEthernetSocket::RawEthernetSocket(const std::string& interfaceName, uint16_t protocol) {
  ifindex_ = static_cast<int>(::if_nametoindex(interfaceName.c_str()));
  if (ifindex_ == 0) {
    problem_ = interfaceName + ": " + std::strerror(errno);
    return;
  }
  const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(protocol));
  if (fd < 0) {
    problem_ = std::string("packet socket: ") + std::strerror(errno);
    return;
  }
  sockaddr_ll address{};
  // Until bind names an interface, a packet socket takes matching frames from all of them.
  address.sll_family = AF_PACKET;
  address.sll_protocol = htons(protocol);
  address.sll_ifindex = ifindex_;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    problem_ = std::string("bind: ") + std::strerror(errno);
    ::close(fd);
    return;
  }
  // Set only after bind has succeeded, so Ok() means a bound socket, and the earlier returns leave
  // -1 for the destructor to skip.
  fd_ = fd;
}

RawEthernetSocket::~RawEthernetSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawEthernetSocket::Send(const std::vector<uint8_t>& frame) {
  sockaddr_ll address{};
  address.sll_family = AF_PACKET;
  address.sll_ifindex = ifindex_;
  address.sll_halen = ETH_ALEN;
  // The destination address is the first six bytes of the frame, so callers must pass a frame that
  // holds at least those.
  std::memcpy(address.sll_addr, frame.data(), ETH_ALEN);
  const ssize_t n = ::sendto(fd_, frame.data(), frame.size(), 0,
                             reinterpret_cast<sockaddr*>(&address), sizeof address);
  return n == static_cast<ssize_t>(frame.size());
}

std::optional<std::vector<uint8_t>> RawEthernetSocket::Receive(std::chrono::milliseconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (true) {
    // The remaining time is worked out anew each round, so interrupted polls and skipped outgoing
    // frames do not stretch the guard.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    std::vector<uint8_t> frame(65536);
    sockaddr_ll from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd_, frame.data(), frame.size(), 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) return std::nullopt;
    if (from.sll_pkttype == PACKET_OUTGOING) continue;
    frame.resize(static_cast<size_t>(n));
    return frame;
  }
}

VethPairInNamespace::Outcome VethPairInNamespace::Open(const std::string& tag, uint16_t protocol,
                                                       std::string& why) {
  using namespace std::chrono_literals;
  ns = std::make_unique<TestNetNamespace>(tag);
  if (!ns->Ready()) {
    why = "network namespaces unavailable: " + ns->Problem();
    return Outcome::Unavailable;
  }
  std::string error;
  if (!ns->AddVethPair("vmhost", "02:56:4d:00:00:01", "vmgw", "00:11:22:33:01:02", error)) {
    why = "veth pairs unavailable: " + error;
    return Outcome::Unavailable;
  }
  // From here the calling thread is inside the namespace, and it stays there even when a later
  // step fails, until this member is destroyed.
  inside = std::make_unique<TestNetNamespace::Inside>(*ns);
  if (!inside->Ok()) {
    why = "cannot enter the namespace: " + inside->Problem();
    return Outcome::Unavailable;
  }
  socket = std::make_unique<RawEthernetSocket>("vmgw", protocol);
  if (!socket->Ok()) {
    why = "raw sockets unavailable: " + socket->Problem();
    return Outcome::Unavailable;
  }
  if (!WaitForLinks({"vmhost", "vmgw"}, true, 5s, error)) {
    why = error;
    return Outcome::Failed;
  }
  return Outcome::Ready;
}

}  // namespace velmora::test
