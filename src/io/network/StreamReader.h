#pragma once
// The text command console of one peer of a TCP forwarding link: the peer
// drives the library with lines of text (open, close and address serial
// connections, send node commands and configurations, choose what the link
// forwards, change the diagnostics level, start and stop further links), and
// gets its answers back through the link.
//
// It is named by the peer's address and carries settings of no link kind; it
// is no connection of its own and never in the connection registry. The
// line handling (at most 4096 characters a line), the stream's reads and the
// peer's current port come from SocketPeer.
//
// Safe forms: "open" opens only a device the serial port discovery lists,
// and no command applies a file path a peer sends ("open" checks its log
// settings' text but applies none of it). "tcp-start" listens on loopback
// and connects to loopback hosts only, unless the settings of this
// console's link allow more (ForwardingReach); "tcp-stop" takes port
// numbers only.
//
// Threads: every line runs on the "Network" loop, one read at a time; the
// library calls of a command run there synchronously. The node ID belongs
// to that thread; the current port is read by the link's writes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dll/ConnectionSettings.h"
#include "io/network/SocketPeer.h"

namespace velmora {

class StreamReader : public SocketPeer {
public:
  // Keywords of the commands, by number (10 is never matched).
  static const std::vector<std::wstring>& Keywords();
  // Names of the sampling types "start samples" takes, by value.
  static const std::vector<std::wstring>& SamplingNames();

  StreamReader(std::weak_ptr<SocketConnection> owner, std::shared_ptr<AsyncStream> stream,
               const std::wstring& port);
  ~StreamReader() override;

  // The current port (the one the commands address).
  std::wstring GetPort() const { return GetPortName(); }
  // The owner is dropping this console: an ended stream is not handed back.
  void Stop() { SetOwnerClosing(); }
  // The current destination node (the Network thread only).
  uint32_t GetNodeID() const { return nodeID; }

  // The peer's address.
  std::wstring GetName() const { return settings.GetName(); }
  // Settings of no link kind, named by the peer's address.
  ConnectionSettings GetSettings() const { return settings; }

  // Runs one line (without its terminator).
  void ParseLine(const std::wstring& line);
  // Options of "use" and "close": the answer (empty when there is none).
  std::wstring ParseUseSettings(const std::wstring& arguments);

protected:
  void HandleLine(const std::wstring& line) override { ParseLine(line); }

private:
  struct Line;
  void RunOpen(const Line& line);
  void RunClose(const Line& line);
  void RunUse(const Line& line);
  void RunStartStop(const Line& line, bool start);
  void RunConfig(const Line& line, size_t command);
  void RunCmd(const Line& line);
  void RunDebug(const Line& line);
  void RunTcpStart(const Line& line);
  void RunTcpStop(const Line& line);
  void RunHelp(const Line& line);
  std::wstring HelpFor(size_t command);

  const ConnectionSettings settings;
  uint32_t nodeID;
};

}  // namespace velmora
