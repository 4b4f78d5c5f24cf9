#pragma once
// Helpers of the tests of what forwarding links may reach: the ports this
// process listens on (as the kernel lists them), sockets to and listeners on
// any address of this machine or of a test's network namespace, and a
// console question answered over a peer.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "NetworkTestKit.h"

namespace velmora::test {

// The TCP ports on which sockets of this process listen, in the calling
// thread's network namespace.
std::set<uint16_t> ListeningPorts();

// A socket connected to address:port (an address literal), with the peers'
// receive time-out; none when the connection is refused.
std::unique_ptr<LoopbackPeer> ConnectTo(const std::string& address, uint16_t port);

// A listening socket on an address literal of this machine.
class AddressListener {
public:
  // On `port` (0: one of its own); Ok() false when it cannot bind.
  AddressListener(const std::string& address, uint16_t port = 0);
  ~AddressListener();
  AddressListener(const AddressListener&) = delete;
  AddressListener& operator=(const AddressListener&) = delete;

  bool Ok() const { return fd_ >= 0; }
  uint16_t Port() const { return port_; }
  // The next connection; none after 10 s.
  std::unique_ptr<LoopbackPeer> Accept();
  // Whether a connection waits to be accepted now (no waiting).
  bool Pending() const;

private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Sends a console line and then "use -s"; returns the answer lines that come
// before the answer of "use -s" (the console runs its lines in order, so an
// answer of the line comes first). Fails the test when no answer comes.
std::vector<std::string> AskConsole(LoopbackPeer& peer, const std::string& line);

}  // namespace velmora::test
