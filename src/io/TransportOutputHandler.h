#pragma once
// The sending side of a node's reliable transport: queues the host's messages,
// cuts each into a plan of fragments, hands out sequence IDs, sends windows of
// four fragments (at most two windows outstanding), resends what is not
// acknowledged in time, gives a message up after too many sendings, and
// applies the node's acknowledgements and transport errors.
//
// One message is in transfer at a time; the others wait in order. Every
// operation runs under the owner's lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "io/TransportMessage.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class TransportHandler;
class TransportProtocolHeader;

class TransportOutputHandler {
public:
  // Resend time-out of an unacknowledged fragment.
  static constexpr int64_t kResendMillis = 350;
  // Longest resend interval while the node reports itself busy.
  static constexpr int32_t kMaxBusyInterval = 250;
  // Sendings allowed per fragment beyond the first; five times as many for a
  // message that carries a reprogramming header.
  static constexpr uint32_t kMaxRetries = 5;
  static constexpr uint32_t kReprogrammingRetryFactor = 5;
  // Messages up to this size travel as a single frame.
  static constexpr size_t kWholeFrameMax = 120;

  struct Plan {
    uint8_t fCount = 0;
    uint16_t frmSize = 0;
  };
  // The fragment plan of a message of `n` bytes (n at most 2047): one frame
  // up to 120 bytes, else ceil(n / 120) fragments of ceil(n / fCount) bytes.
  static Plan PlanFragments(size_t n);

  explicit TransportOutputHandler(TransportHandler& owner);

  // Queues one message; false (logged) without an addressing header or when
  // the message bytes exceed 2047.
  bool process(const std::shared_ptr<HeaderMap>& headers, const std::vector<uint8_t>& payload,
               bool reliable);
  // Applies a received acknowledgement or error to the message in transfer.
  void process(const TransportProtocolHeader& received);
  // One sending pass.
  void retry();
  // Nothing for a sending pass to do: no message queued, none in transfer
  // (a finished one is only waiting for the next pass to let it go).
  bool Idle() const { return queue_.empty() && (!current_ || current_->state == 2); }
  // Builds `message` for `headers` and `payload`: its own map (the addressing
  // header only), the message bytes (the other headers' chain, then the
  // payload) and the fragment plan. The caller's map is not changed. False
  // when the message bytes exceed 2047.
  bool fragment(const HeaderMap& headers, const std::vector<uint8_t>& payload,
                std::shared_ptr<MessageInfo>& message) const;
  // The next sequence ID (1, 2, ..., 15, 0, 1, ...).
  uint8_t nextSeqID();

private:
  void send(MessageInfo& message, const TransportProtocolHeader& t, uint32_t index);

  TransportHandler& owner_;
  uint8_t seqCounter_ = 0;
  std::shared_ptr<MessageInfo> current_;
  std::deque<MessageInfo> queue_;
  // Sequence ID of the last message the node finished (-1: none yet). The
  // node answers every late copy of that message's fragments with error 2;
  // such an answer says nothing about the message now in transfer.
  int finishedSeqID_ = -1;
};

}  // namespace velmora
