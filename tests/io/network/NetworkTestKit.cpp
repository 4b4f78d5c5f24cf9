#include "NetworkTestKit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <cerrno>
#include <stdexcept>

#include "dll/DebugLog.h"
#include "io/AsyncThread.h"

namespace velmora::test {

namespace {
constexpr int kWaitMs = 10000;

void setReceiveTimeout(int fd) {
  timeval tv{};
  tv.tv_sec = kWaitMs / 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}
}  // namespace

LoopbackPeer::LoopbackPeer(uint16_t port, bool v6, int receiveBuffer) {
  fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  if (receiveBuffer > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  setReceiveTimeout(fd_);
  int rc = -1;
  if (v6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    a.sin6_addr = in6addr_loopback;
    rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

LoopbackPeer::LoopbackPeer(int fd) : fd_(fd) { setReceiveTimeout(fd_); }

LoopbackPeer::~LoopbackPeer() { Close(); }

void LoopbackPeer::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LoopbackPeer::Fill() {
  char chunk[65536];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

std::optional<std::string> LoopbackPeer::ReadLine() {
  for (;;) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (fd_ < 0 || !Fill()) return std::nullopt;
  }
}

std::string LoopbackPeer::ReadBytes(size_t n) {
  while (buffer_.size() < n && fd_ >= 0 && Fill()) {
  }
  std::string out = buffer_.substr(0, std::min(n, buffer_.size()));
  buffer_.erase(0, out.size());
  return out;
}

bool LoopbackPeer::WaitClosed() {
  char c = 0;
  for (;;) {
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
    buffer_ += c;
  }
}

void LoopbackPeer::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    done += static_cast<size_t>(n);
  }
}

namespace {
std::string nameOf(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}
}  // namespace

std::string LoopbackPeer::RemoteName() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  return nameOf(a);
}

std::string LoopbackPeer::LocalName() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  return nameOf(a);
}

LoopbackListener::LoopbackListener(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) {
    throw std::runtime_error("listen failed");
  }
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

LoopbackListener::~LoopbackListener() { Close(); }

void LoopbackListener::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::unique_ptr<LoopbackPeer> LoopbackListener::Accept() {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, kWaitMs) != 1) return nullptr;
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<LoopbackPeer>(fd);
}

uint16_t FreePort() {
  LoopbackListener once;
  return once.Port();
}

LogWaiter::LogWaiter(int level) : oldLevel_(debug::GetLevel()) {
  debug::SetSink([this](debug::Destination destination, const std::string& line) {
    if (destination != debug::Destination::Console) return;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      lines_.push_back(line);
      // Notified under the lock: the waiter may end and destroy this at once.
      changed_.notify_all();
    }
  });
  debug::SetLevel(level);
}

LogWaiter::~LogWaiter() {
  debug::SetLevel(oldLevel_);
  debug::SetSink({});
}

size_t LogWaiter::Count(const std::string& part) const {
  std::lock_guard<std::mutex> guard(mutex_);
  size_t n = 0;
  for (const auto& line : lines_) {
    if (line.find(part) != std::string::npos) ++n;
  }
  return n;
}

std::vector<std::string> LogWaiter::Lines() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return lines_;
}

bool LogWaiter::WaitFor(const std::string& part, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
    size_t n = 0;
    for (const auto& line : lines_) {
      if (line.find(part) != std::string::npos) ++n;
    }
    return n >= count;
  });
}

PeerTracker::PeerTracker() {
  old_ = SocketConnection::SetPeerFactory([this](const std::shared_ptr<SocketConnection>& link,
                                                 const std::shared_ptr<AsyncStream>& stream,
                                                 const std::wstring& port) {
    auto peer = std::make_shared<RecordingPeer>(link, stream, port);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      peers_.push_back(peer);
      // Notified under the lock: the waiter may end and destroy this at once.
      changed_.notify_all();
    }
    return peer;
  });
}

PeerTracker::~PeerTracker() { SocketConnection::SetPeerFactory(old_); }

std::shared_ptr<RecordingPeer> PeerTracker::WaitForPeer(size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return peers_.size() > index; })) {
    return nullptr;
  }
  return peers_[index];
}

void RecordingPeer::HandleLine(const std::wstring& line) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    lines_.push_back(line);
    // Notified under the lock: the waiter may end and destroy this at once.
    changed_.notify_all();
  }
}

std::vector<std::wstring> RecordingPeer::WaitForLines(size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(20), [&] { return lines_.size() >= n; });
  return lines_;
}

void RunOnIoThread(int32_t type, const std::function<void()>& fn) {
  std::promise<void> done;
  boost::asio::post(AsyncThread::GetIOContext(type), [&] {
    fn();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace velmora::test
