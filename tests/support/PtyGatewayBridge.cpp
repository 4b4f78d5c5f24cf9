#include "support/PtyGatewayBridge.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "io/headers/SerialHeader.h"

namespace velmora::test {

std::vector<uint8_t> FrameMessage(const std::vector<uint8_t>& message, int32_t version) {
  std::vector<uint8_t> frame{SerialHeader::kSoh, SerialHeader::kStx, static_cast<uint8_t>(version)};
  if (version == 3) {
    frame.push_back(static_cast<uint8_t>(message.size()));
  } else {
    frame.push_back(static_cast<uint8_t>(message.size() >> 8));
    frame.push_back(static_cast<uint8_t>(message.size()));
  }
  frame.insert(frame.end(), message.begin(), message.end());
  // Written independently of the library's check: version 3 sums bytes,
  // version 4 sums big-endian words; both send the two's complement.
  if (version == 3) {
    uint8_t sum = 0;
    for (uint8_t b : message) sum = static_cast<uint8_t>(sum + b);
    frame.push_back(static_cast<uint8_t>(-sum));
  } else {
    uint16_t sum = 0;
    for (size_t i = 0; i < message.size(); i += 2) {
      const uint16_t high = static_cast<uint16_t>(message[i] << 8);
      const uint16_t low = i + 1 < message.size() ? message[i + 1] : 0;
      sum = static_cast<uint16_t>(sum + (high | low));
    }
    const uint16_t fcs = static_cast<uint16_t>(-sum);
    frame.push_back(static_cast<uint8_t>(fcs >> 8));
    frame.push_back(static_cast<uint8_t>(fcs));
  }
  frame.push_back(SerialHeader::kEnd);
  return frame;
}

std::vector<FrameSeen> FramesIn(const std::vector<uint8_t>& bytes) {
  std::vector<FrameSeen> frames;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t start = 0, end = 0;
    int32_t version = 0;
    const size_t next = SerialHeader::Parse(bytes, pos, start, end, version);
    if (next == pos) break;
    if (bytes[pos] == SerialHeader::kSoh && version >= 3) {
      FrameSeen seen;
      seen.version = version;
      seen.checked = end != 0;
      if (seen.checked) seen.message.assign(bytes.begin() + start, bytes.begin() + end);
      frames.push_back(std::move(seen));
    }
    pos = next;
  }
  return frames;
}

PtyGatewayBridge::PtyGatewayBridge(PseudoTerminal& pty, SimulatedGateway& gateway, int32_t version)
    : pty_(pty),
      gateway_(gateway),
      version_(version),
      fromGateway_([this](const std::vector<uint8_t>& buffer, size_t start, size_t end, int32_t) {
        pty_.Send(FrameMessage(std::vector<uint8_t>(buffer.begin() + start, buffer.begin() + end),
                               version_));
      }) {}

PtyGatewayBridge::~PtyGatewayBridge() { Stop(); }

void PtyGatewayBridge::Start() {
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (stopFd_ < 0) throw std::system_error(errno, std::system_category(), "eventfd");
  // Watched before the thread starts, so no open after Start goes unseen.
  watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  watchSlave();
  if (pause_) gateway_.SetSilent(true);
  thread_ = std::thread([this] { run(); });
}

void PtyGatewayBridge::Stop() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    if (::write(stopFd_, &one, sizeof one) < 0) {
      // The counter cannot overflow from one write; nothing else can fail here.
    }
    thread_.join();
  }
  for (int* fd : {&stopFd_, &watchFd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  watched_.clear();
}

void PtyGatewayBridge::watchSlave() {
  // A replaced pair has another slave.
  if (watchFd_ < 0 || watched_ == pty_.SlavePath()) return;
  watched_ = pty_.SlavePath();
  ::inotify_add_watch(watchFd_, watched_.c_str(), IN_OPEN);
}

void PtyGatewayBridge::Read(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  fromGateway_.Receive(bytes);
}

namespace {

// Whether nobody has the slave open any more: the master reports a hang-up
// (only after a last close, never before the first open).
bool slaveClosed(int master) {
  pollfd state{master, POLLIN, 0};
  return ::poll(&state, 1, 0) > 0 && (state.revents & POLLHUP) != 0;
}

// Reads away the watch's events (only their arrival matters).
void drainEvents(int fd) {
  alignas(inotify_event) char events[4096];
  while (::read(fd, events, sizeof events) > 0) {
  }
}

}  // namespace

void PtyGatewayBridge::run() {
  const int watch = watchFd_;
  bool open = !pause_;
  for (;;) {
    watchSlave();
    // While the slave is closed the master reports a hang-up on every poll,
    // so the thread waits on the watch instead (or, without one, looks again
    // now and then).
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {open ? pty_.MasterFd() : watch, POLLIN, 0}};
    const int timeout = open || watch >= 0 ? -1 : 200;
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;
    if (!open) {
      if (watch >= 0) drainEvents(watch);
      if (!slaveClosed(pty_.MasterFd())) {
        open = true;
        if (pause_) gateway_.SetSilent(false);
      }
      continue;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP)) == 0) continue;
    uint8_t buffer[4096];
    const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
    if (n > 0) {
      gateway_.Write(std::vector<uint8_t>(buffer, buffer + n));
      continue;
    }
    // Nothing left to read (EIO once hung up): closed, unless opened again
    // meanwhile. The events go before the look, so an open after the look
    // still wakes the wait.
    if (watch >= 0) drainEvents(watch);
    if (slaveClosed(pty_.MasterFd())) {
      open = false;
      if (pause_) gateway_.SetSilent(true);
    }
  }
}

}  // namespace velmora::test
