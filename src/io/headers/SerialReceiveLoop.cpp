#include "io/headers/SerialReceiveLoop.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "dll/DebugLog.h"
#include "io/headers/SerialHeader.h"

namespace velmora {

namespace {
// Fewer bytes cannot hold a frame worth examining.
constexpr size_t kMinimumBuffered = 5;
}  // namespace

SerialReceiveLoop::SerialReceiveLoop(MessageHandler onMessage) : onMessage_(std::move(onMessage)) {}

void SerialReceiveLoop::Receive(std::span<const uint8_t> chunk) {
  if (receiving_) {
    // The buffer is being walked: appending now would move it under the walk.
    throw std::logic_error("SerialReceiveLoop: Receive called from its own message handler");
  }
  buffer_.insert(buffer_.end(), chunk.begin(), chunk.end());
  if (buffer_.size() < kMinimumBuffered) return;

  receiving_ = true;
  size_t pos = 0;
  // Whatever leaves the walk, the consumed bytes go and the loop is usable again.
  struct Finish {
    SerialReceiveLoop& loop;
    const size_t& pos;
    ~Finish() {
      loop.receiving_ = false;
      loop.buffer_.erase(
          loop.buffer_.begin(),
          loop.buffer_.begin() + static_cast<std::ptrdiff_t>(std::min(pos, loop.buffer_.size())));
    }
  } finish{*this, pos};
  walk(buffer_, pos, clears_);
}

void SerialReceiveLoop::Receive(const std::vector<uint8_t>& chunk) {
  if (receiving_ || !buffer_.empty() || chunk.size() < kMinimumBuffered) {
    Receive(std::span<const uint8_t>(chunk));
    return;
  }
  receiving_ = true;
  size_t pos = 0;
  const uint64_t clears = clears_;
  // Whatever leaves the walk, what the chunk holds beyond the used bytes is
  // kept (unless the handler cleared the loop) and the loop is usable again.
  struct Finish {
    SerialReceiveLoop& loop;
    const std::vector<uint8_t>& chunk;
    const size_t& pos;
    const uint64_t clears;
    ~Finish() {
      loop.receiving_ = false;
      if (loop.clears_ != clears) return;
      loop.buffer_.assign(chunk.begin() + static_cast<std::ptrdiff_t>(std::min(pos, chunk.size())),
                          chunk.end());
    }
  } finish{*this, chunk, pos, clears};
  walk(chunk, pos, clears);
}

void SerialReceiveLoop::walk(const std::vector<uint8_t>& frames, size_t& pos, uint64_t clears) {
  while (pos < frames.size() && clears_ == clears) {
    size_t start = 0;
    size_t end = 0;
    int32_t version = 0;
    const size_t next = SerialHeader::Parse(frames, pos, start, end, version);
    if (next == pos) break;  // incomplete frame: wait for more bytes
    if (end != 0 && onMessage_) {
      try {
        onMessage_(frames, start, end, version);
      } catch (const std::exception& e) {
        // One message that cannot be handled must not stall the link.
        VM_LOG(0,
               "Receive: message handling failed: " << e << ", start=" << start << ", end=" << end);
      }
    }
    pos = next;
  }
}

}  // namespace velmora
