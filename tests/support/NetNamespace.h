#pragma once
// A network namespace of the test's own, made with iproute2 ("ip netns"),
// with veth pairs inside it, and a packet socket for the far end of a pair.
// Traffic stays inside the namespace; the destructor deletes the namespace
// and every interface in it, also when the test failed.
//
// A thread enters the namespace with `Enter` (setns affects only the calling
// thread; sockets keep the namespace they were opened in), so a test can
// put the threads that open captures there while the rest of the process
// stays where it was.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// Runs a program (no shell) and returns its exit status; its standard output
// and error end up in `output`. -1 when it cannot be started.
int RunProgram(const std::vector<std::string>& argv, std::string& output);

class TestNetNamespace {
public:
  // "vm" + tag + process ID; Ready() false, with the reason, when the system
  // does not allow namespaces.
  explicit TestNetNamespace(const std::string& tag);
  ~TestNetNamespace();
  TestNetNamespace(const TestNetNamespace&) = delete;
  TestNetNamespace& operator=(const TestNetNamespace&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Problem() const { return problem_; }
  const std::string& Name() const { return name_; }

  // A veth pair with both ends in the namespace, with these MAC addresses
  // ("02:00:00:00:00:01"), both up. False with the reason in `error`.
  bool AddVethPair(const std::string& a, const std::string& macA, const std::string& b,
                   const std::string& macB, std::string& error);
  bool SetLinkUp(const std::string& link, bool up, std::string& error);

  // While it lives, the thread that made it runs in the namespace; its
  // destructor moves the thread back. Check Ok() (the reason in Problem()).
  class Inside {
  public:
    explicit Inside(const TestNetNamespace& ns);
    ~Inside();
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    bool Ok() const { return ok_; }
    const std::string& Problem() const { return problem_; }

  private:
    int original_ = -1;
    bool ok_ = false;
    std::string problem_;
  };

private:
  std::string name_;
  bool ready_ = false;
  std::string problem_;
};

// Waits until every link of `names` in the calling thread's namespace is up
// and running (`running` true) or not (false), woken by the kernel's link
// notifications; false with the reason in `problem` when that does not happen
// within `guard`.
bool WaitForLinks(const std::vector<std::string>& names, bool running,
                  std::chrono::milliseconds guard, std::string& problem);

// A packet socket on one interface for frames of one protocol ID; opened on
// the calling thread's namespace.
class RawEthernetSocket {
public:
  RawEthernetSocket(const std::string& interfaceName, uint16_t protocol);
  ~RawEthernetSocket();
  RawEthernetSocket(const RawEthernetSocket&) = delete;
  RawEthernetSocket& operator=(const RawEthernetSocket&) = delete;

  bool Ok() const { return fd_ >= 0; }
  const std::string& Problem() const { return problem_; }
  bool Send(const std::vector<uint8_t>& frame);
  // The next frame received (not sent by this host) within `guard`.
  std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds guard);

private:
  int fd_ = -1;
  int ifindex_ = 0;
  std::string problem_;
};

// The set-up of the raw Ethernet tests: a namespace of the test's own
// ("vm" + tag) with the pair "vmhost" (02:56:4d:00:00:01) - "vmgw"
// (00:11:22:33:01:02), both running, the calling thread inside it, and a
// packet socket on "vmgw" for `protocol`. The members go in reverse order:
// the socket, then the thread goes back, then the namespace with the pair.
struct VethPairInNamespace {
  enum class Outcome { Ready, Unavailable, Failed };
  // Unavailable: the system lacks namespaces, veth pairs or packet sockets
  // (the test is skipped); Failed: the links did not come up. `why` says it.
  Outcome Open(const std::string& tag, uint16_t protocol, std::string& why);

  std::unique_ptr<TestNetNamespace> ns;
  std::unique_ptr<TestNetNamespace::Inside> inside;
  std::unique_ptr<RawEthernetSocket> socket;
};

}  // namespace velmora::test
