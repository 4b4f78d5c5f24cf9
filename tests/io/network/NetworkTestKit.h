#pragma once
// Helpers of the TCP tests: a plain blocking loopback peer (POSIX sockets,
// each wait bounded by a receive time-out so a missing line fails the test
// instead of hanging it), a plain listener, a log sink a test can wait on,
// and a peer factory that tells the test when a link has taken a peer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io/network/SocketConnection.h"
#include "io/network/SocketPeer.h"

namespace velmora::test {

// A connected client socket of the test.
class LoopbackPeer {
public:
  // Connects to 127.0.0.1:port (or ::1 with `v6`); `receiveBuffer` > 0 sets
  // SO_RCVBUF before connecting.
  explicit LoopbackPeer(uint16_t port, bool v6 = false, int receiveBuffer = 0);
  // Adopts an accepted socket.
  explicit LoopbackPeer(int fd);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // The next line without its line feed; none when the wait (10 s) runs out
  // or the far end closes first.
  std::optional<std::string> ReadLine();
  // Exactly n bytes; fewer when the wait runs out or the far end closes.
  std::string ReadBytes(size_t n);
  // True when the far end closed (end of file within the wait).
  bool WaitClosed();
  void Write(const std::string& bytes);
  void Close();
  // "127.0.0.1:port" of this end.
  std::string LocalName() const;
  // "address:port" of the far end.
  std::string RemoteName() const;

private:
  bool Fill();
  int fd_ = -1;
  std::string buffer_;
};

// A listening socket of the test on 127.0.0.1 with a port of its own.
class LoopbackListener {
public:
  // On `port` (0: one of its own), with address reuse.
  explicit LoopbackListener(uint16_t port = 0);
  ~LoopbackListener();
  uint16_t Port() const { return port_; }
  // The next connection; none after 10 s.
  std::unique_ptr<LoopbackPeer> Accept();
  void Close();

private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then freed).
uint16_t FreePort();

// Routes the diagnostics log to memory at `level` and lets a test wait for a
// line; restores the log when it goes.
class LogWaiter {
public:
  explicit LogWaiter(int level = 2);
  ~LogWaiter();
  LogWaiter(const LogWaiter&) = delete;
  LogWaiter& operator=(const LogWaiter&) = delete;
  // Waits (at most 20 s) until `count` lines contain `part`.
  bool WaitFor(const std::string& part, size_t count = 1);
  size_t Count(const std::string& part) const;
  // Every line so far.
  std::vector<std::string> Lines() const;

private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  int32_t oldLevel_;
};

// A peer that keeps the console lines it is given.
class RecordingPeer : public SocketPeer {
public:
  using SocketPeer::SocketPeer;
  // Waits (at most 20 s) for n lines.
  std::vector<std::wstring> WaitForLines(size_t n);

protected:
  void HandleLine(const std::wstring& line) override;

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::wstring> lines_;
};

// Installs a peer factory for the lifetime of the object: every peer a link
// takes is kept here (in order), and a test can wait for the n-th.
class PeerTracker {
public:
  PeerTracker();
  ~PeerTracker();
  std::shared_ptr<RecordingPeer> WaitForPeer(size_t index);

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<RecordingPeer>> peers_;
  SocketConnection::PeerFactory old_;
};

// Runs `fn` on the I/O thread of `type` and waits for it.
void RunOnIoThread(int32_t type, const std::function<void()>& fn);

}  // namespace velmora::test
