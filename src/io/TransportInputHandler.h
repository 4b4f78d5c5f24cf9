#pragma once
// The receiving side of a node's reliable transport: reassembles the messages
// that the node sends, acknowledges whole messages and complete windows,
// answers out-of-order traffic with transport errors, acknowledges a window
// that stays incomplete every 250 ms, and drops a message that gets no
// fragment for 10 s.
//
// Every operation runs under the owner's lock. A completed message is
// not handed on from here: `process` returns it, and the owner hands it on
// once the lock is released (the data path it runs may send and may look up
// handlers).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/Clock.h"
#include "io/TransportMessage.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class AddressingProtocolHeader;
class TransportHandler;
class TransportProtocolHeader;

class TransportInputHandler {
public:
  // A reassembled message: the addressing header of the frame that completed
  // it and the message bytes (inner header chain, then the payload).
  struct Completed {
    std::shared_ptr<AddressingProtocolHeader> addressing;
    std::vector<uint8_t> bytes;
  };

  explicit TransportInputHandler(TransportHandler& owner);

  // Takes one received data frame (`bytes` follow its transport header).
  // Returns the message that this frame completed, if any.
  std::optional<Completed> process(const std::shared_ptr<HeaderMap>& headers,
                                   const std::vector<uint8_t>& bytes);
  // Periodic work: forgets the completed sequence after 2 s, acknowledges
  // pending windows, drops a stalled or aborted message.
  void ackCheck();
  // Nothing for the periodic work to act on: no partial message. The
  // completed sequence is forgotten without it (the next frame checks its
  // age), so it calls for no ticks.
  bool Idle() const { return !current_; }

private:
  // True when the frame fits the message being received (or, with no message
  // yet, the one it would start); otherwise logs why (threshold 0).
  bool fits(const TransportProtocolHeader& t, size_t byteCount) const;
  // Forgets the completed sequence once it is more than 2 s old.
  void forgetCompleted(Clock::TimePoint now);

  TransportHandler& owner_;
  std::shared_ptr<MessageInfo> current_;
  uint8_t prevSeqID_ = 0xFF;
  Clock::TimePoint prevTime_{};
};

}  // namespace velmora
