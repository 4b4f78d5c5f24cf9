#pragma once
// One peer of a TCP forwarding link: it receives the peer stream's reads and
// the failures of writes to it, cuts the peer's input into lines and keeps
// the port the peer selected (its traffic is restricted to that port). The
// text command console derives from it and answers the lines; this base
// reads and drops them, so a peer can be detected going away.
//
// A peer holds no shared self of its own (the console is also a node
// connection, which brings one): Start binds it to the pointer that owns it.
//
// Threads: HandleIncoming runs on the "Network" loop (stream completions).
// The selected port is the console's, changed by its lines on the "Network"
// loop and read there; the link's writes, on the threads that deliver
// traffic, read it with the peers under the link's `mutex`, which a change
// takes. The closing mark is an atomic.

#include <atomic>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/network/LineBuffer.h"

namespace velmora {

class AsyncStream;
class SocketConnection;

class SocketPeer {
public:
  // Reads are requested this many bytes at a time.
  static constexpr size_t kReadSize = 1024;
  // What a peer that sent an overlong line is answered.
  static constexpr const wchar_t* kLineTooLong = L"Line too long (more than 4096 characters)\n";

  SocketPeer(std::weak_ptr<SocketConnection> link, std::shared_ptr<AsyncStream> stream,
             const std::wstring& portName);
  virtual ~SocketPeer();
  SocketPeer(const SocketPeer&) = delete;
  SocketPeer& operator=(const SocketPeer&) = delete;

  // Binds `peer` to its owning pointer and starts its first read of the
  // peer stream into HandleIncoming. Throws what the stream's read throws.
  static void Start(const std::shared_ptr<SocketPeer>& peer);
  // The completion of reads and of failed writes. On an error: logs it,
  // closes the stream and, unless SetOwnerClosing was called, hands the
  // stream back to the link's OnConnection; false. Else runs every complete
  // line and starts the next read; true.
  bool HandleIncoming(const std::vector<uint8_t>& bytes, const boost::system::error_code& error);

  // The port whose traffic this peer takes; empty: every port. Read on the
  // "Network" loop or under the link's `mutex`; changed there (the link's
  // `mutex` is taken here, so never with it held).
  std::wstring GetPortName() const;
  void SetPortName(const std::wstring& port);
  // The link is stopping: no failure is handed back to it any more.
  void SetOwnerClosing();
  bool IsOwnerClosing() const { return ownerClosing.load(); }

  const std::shared_ptr<AsyncStream>& GetStream() const { return stream; }

protected:
  // One console line (without its terminator). The base logs and drops it.
  virtual void HandleLine(const std::wstring& line);
  // Sends a console answer through the link to the peers of this peer's
  // port, in text mode only.
  void Reply(const std::wstring& text);
  std::shared_ptr<SocketConnection> Link() const { return link.lock(); }

private:
  // The next read; nothing when the peer has no owner any more.
  void StartRead();

  std::weak_ptr<SocketPeer> self;  // set once by Start, before the first read
  const std::weak_ptr<SocketConnection> link;
  const std::shared_ptr<AsyncStream> stream;
  std::wstring portName;  // see GetPortName
  std::atomic<bool> ownerClosing{false};
  LineBuffer lines;  // the Network loop only
};

}  // namespace velmora
