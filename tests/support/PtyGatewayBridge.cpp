#include "support/PtyGatewayBridge.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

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
  thread_ = std::thread([this] { run(); });
}

void PtyGatewayBridge::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void PtyGatewayBridge::Read(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  fromGateway_.Receive(bytes);
}

void PtyGatewayBridge::run() {
  while (!stop_) {
    // A short poll, so Stop is noticed; the bytes themselves wake it.
    pollfd ready{pty_.MasterFd(), POLLIN, 0};
    if (::poll(&ready, 1, 20) <= 0 || (ready.revents & POLLIN) == 0) continue;
    uint8_t buffer[4096];
    const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
    if (n > 0) gateway_.Write(std::vector<uint8_t>(buffer, buffer + n));
  }
}

}  // namespace velmora::test
