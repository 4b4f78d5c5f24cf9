#pragma once
// The receive loop of the byte-stream links (serial port, Bluetooth LE,
// external byte pipe): each received chunk is appended to the link's receive
// buffer, every complete, checked serial frame in it is handed to the link's
// message handling, and the consumed bytes are removed from the front of the
// buffer once per chunk. Bytes that start no frame (noise, padding) are
// skipped; an incomplete frame stays buffered for the next chunk.
//
// The handler gets the version of each frame that passed its check (3 or
// 4), never that of a rejected frame start, so a link that answers in the
// version it last received cannot be talked into a version no node accepts.
//
// One loop belongs to one link and is driven by the link's receiving thread
// only; it is not locked. The handler must not call Receive of its own loop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velmora {

class SerialReceiveLoop {
public:
  // One checked frame: its message is buffer[start, end), framed in `version`.
  // The buffer is valid only during the call.
  using MessageHandler = std::function<void(const std::vector<uint8_t>& buffer, size_t start,
                                            size_t end, int32_t version)>;

  explicit SerialReceiveLoop(MessageHandler onMessage);

  // Appends `chunk` and hands on every complete frame. A handler that throws
  // a std::exception is logged (threshold 0) and the loop goes on.
  void Receive(std::span<const uint8_t> chunk);
  // The same for a chunk the caller holds as a vector: with nothing kept
  // from before, its frames are cut from `chunk` itself (the handler gets it
  // as the buffer, as it would get the kept buffer holding just these
  // bytes) and only its unused end is kept, so the bytes of a link that
  // reads whole frames are not first copied.
  void Receive(const std::vector<uint8_t>& chunk);

  // Bytes kept for the next chunk.
  size_t Buffered() const { return buffer_.size(); }
  // Drops the kept bytes (a link that reopens starts afresh); a handler
  // clearing its loop ends the walk of the chunk it is in.
  void Clear() {
    buffer_.clear();
    ++clears_;
  }

private:
  // Hands on the frames of `frames` from `pos` on, until they run out, one
  // is incomplete, or the loop is cleared (its count of clears no longer
  // `clears`); `pos` is then the first byte not used.
  void walk(const std::vector<uint8_t>& frames, size_t& pos, uint64_t clears);

  MessageHandler onMessage_;
  std::vector<uint8_t> buffer_;
  bool receiving_ = false;
  uint64_t clears_ = 0;
};

}  // namespace velmora
