#include "io/TransportInputHandler.h"

#include <algorithm>
#include <chrono>

#include "dll/DebugLog.h"
#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/RTFPHeader.h"

namespace velmora {

namespace {

constexpr int64_t kForgetCompletedMillis = 2000;
constexpr int64_t kDropStalledMillis = 10000;
constexpr auto kPendingWindowAck = std::chrono::milliseconds(250);

uint32_t fragmentIndex(const TransportProtocolHeader& t) {
  return static_cast<uint32_t>(t.wnd) * WindowInfo::kFrames + t.frm;
}

}  // namespace

TransportInputHandler::TransportInputHandler(TransportHandler& owner) : owner_(owner) {}

bool TransportInputHandler::fits(const TransportProtocolHeader& t, size_t byteCount) const {
  // The message this frame belongs to: the one being received, or the one
  // the frame would start (sized from the frame itself).
  const size_t frmSize = current_ ? current_->frmSize : byteCount;
  const uint32_t fCount = current_ ? current_->fCount : t.fCount;
  const size_t bufferSize =
      current_ ? current_->payload.size() : std::max<size_t>(frmSize * fCount, t.packetSize);

  if (byteCount > 0xFFFF) {
    VM_LOG(0, "Dropped frame: " << byteCount
                                << " bytes do not fit a fragment size, seqID=" << t.seqID);
    return false;
  }
  if (!t.fragmented) {
    if (byteCount > bufferSize) {
      VM_LOG(0, "Dropped frame: unfragmented frame of " << byteCount
                                                        << " bytes is longer than the message "
                                                           "buffer of "
                                                        << bufferSize << ", seqID=" << t.seqID);
      return false;
    }
    return true;
  }
  const uint32_t index = fragmentIndex(t);
  if (t.wnd >= MessageInfo::kWindows || t.frm >= WindowInfo::kFrames || index >= fCount) {
    VM_LOG(0, "Dropped frame: fragment index " << index << " (wnd=" << t.wnd << ", frm=" << t.frm
                                               << ") is not below fCount=" << fCount
                                               << ", seqID=" << t.seqID);
    return false;
  }
  if (byteCount > frmSize || index * frmSize + byteCount > bufferSize) {
    VM_LOG(0, "Dropped frame: fragment of " << byteCount << " bytes is longer than frmSize="
                                            << frmSize << ", seqID=" << t.seqID);
    return false;
  }
  return true;
}

std::optional<TransportInputHandler::Completed> TransportInputHandler::process(
    const std::shared_ptr<HeaderMap>& headers, const std::vector<uint8_t>& bytes) {
  if (!headers) {
    VM_LOG(0, "HeaderMap=nullptr");
    return std::nullopt;
  }
  const auto t = TransportProtocolHeader::getHeader(*headers);
  const auto a = AddressingProtocolHeader::getHeader(*headers);
  if (!t || !a || t->msgType != TransportProtocolHeader::Data) {
    VM_LOG(0, "No transport or addressing header, or incorrect msgType");
    return std::nullopt;
  }
  const auto now = owner_.clock()->Now();
  // Checked here as well as by the periodic work, which does not run while
  // nothing is pending.
  forgetCompleted(now);

  if (!current_) {
    if (t->seqID == prevSeqID_) {
      VM_LOG(0, "received old seqID: headerSeqID=" << t->seqID << ", prevSeqID=" << prevSeqID_);
      owner_.SendReply(
          TransportProtocolHeader::MakeError(t->seqID, TransportProtocolHeader::SeqIDCompleted),
          *a);
      return std::nullopt;
    }
    // A frame that cannot belong to the message it would start is dropped
    // before it starts one: no reply, nothing kept.
    if (!fits(*t, bytes.size())) return std::nullopt;
    current_ = std::make_shared<MessageInfo>(headers, std::vector<uint8_t>());
    current_->frmSize = static_cast<uint16_t>(bytes.size());
    current_->fCount = t->fCount;
    current_->state = 1;
    size_t size = static_cast<size_t>(current_->frmSize) * current_->fCount;
    if (size < t->packetSize) {
      VM_LOG(0, "Inconsistent transport: fCount*frmSize=" << size << ", transport packetSize="
                                                          << t->packetSize);
      size = t->packetSize;
    }
    current_->payload.assign(size, 0);
  } else {
    const auto s = FindHeader<TransportProtocolHeader>(*current_->headers, VelmoraProtocol::RTFP);
    if (t->seqID != s->seqID) {
      VM_LOG(0, "Incorrect seqID: header=" << t->seqID << ", inMsg=" << s->seqID);
      owner_.SendReply(
          TransportProtocolHeader::MakeError(t->seqID, TransportProtocolHeader::ServiceUnavailable),
          *a);
      return std::nullopt;
    }
    // Every copy below stays inside the buffer sized by the first frame.
    if (!fits(*t, bytes.size())) return std::nullopt;
  }

  MessageInfo& m = *current_;
  m.lastReceived = now;
  if (!t->fragmented) {
    std::copy(bytes.begin(), bytes.end(), m.payload.begin());
    m.state = 2;
    if (t->reliable) owner_.SendReply(TransportProtocolHeader::MakeAck(t->seqID), *a);
  } else {
    const uint32_t w = t->wnd;
    WindowInfo& window = m.windows[w];
    if (window.state == 0) window.state = 1;
    FrameInfo& frame = window.frames[t->frm];
    frame.timestamp = now;
    if (frame.state == 0) {
      // A repeated fragment is not copied again.
      const size_t offset = static_cast<size_t>(fragmentIndex(*t)) * m.frmSize;
      std::copy(bytes.begin(), bytes.end(),
                m.payload.begin() + static_cast<std::ptrdiff_t>(offset));
      frame.state = 1;
    }
    const uint32_t n = MessageInfo::FramesInWindow(w, m.fCount);
    uint8_t bits = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (window.frames[i].state >= 1) bits = static_cast<uint8_t>(bits | (1u << i));
    }
    if (bits == (1u << n) - 1) window.state = 2;
    // Every fragment of a complete window is answered, repeats included: the
    // sender may have missed the first acknowledgement.
    if (t->reliable && window.state == 2) {
      owner_.SendReply(
          TransportProtocolHeader::MakeWindowAck(t->seqID, static_cast<uint8_t>(w), bits), *a);
    }
    const uint32_t needed = MessageInfo::WindowsNeeded(t->fCount);
    bool complete = true;
    for (uint32_t i = 0; i < needed && i < MessageInfo::kWindows; ++i) {
      if (m.windows[i].state != 2) complete = false;
    }
    if (complete) m.state = 2;
  }

  if (m.state != 2) return std::nullopt;
  const auto first = FindHeader<TransportProtocolHeader>(*m.headers, VelmoraProtocol::RTFP);
  if (first->fragmented) m.payload.resize(t->packetSize, 0);
  Completed done{a, std::move(m.payload)};
  prevSeqID_ = first->seqID;
  prevTime_ = now;
  current_.reset();
  return done;
}

void TransportInputHandler::forgetCompleted(Clock::TimePoint now) {
  if (ElapsedMillis(prevTime_, now) > kForgetCompletedMillis) prevSeqID_ = 0xFF;
}

void TransportInputHandler::ackCheck() {
  const auto now = owner_.clock()->Now();
  forgetCompleted(now);

  if (!current_ || !current_->headers) {
    current_.reset();
    return;
  }
  // Quiet lookups: this runs every tick.
  const auto s = FindHeader<TransportProtocolHeader>(*current_->headers, VelmoraProtocol::RTFP);
  const auto a = FindHeader<AddressingProtocolHeader>(*current_->headers, VelmoraProtocol::AP);
  if (!s || !a || !s->fragmented || s->seqID == owner_.abortSeqID_) {
    current_.reset();
    return;
  }

  MessageInfo& m = *current_;
  const uint32_t needed = MessageInfo::WindowsNeeded(s->fCount);
  for (uint32_t w = 0; w < needed && w < MessageInfo::kWindows; ++w) {
    WindowInfo& window = m.windows[w];
    if (window.state != 1) continue;
    const uint32_t n = MessageInfo::FramesInWindow(w, m.fCount);
    uint8_t bits = 0;
    auto oldest = Clock::TimePoint::max();
    for (uint32_t i = 0; i < n; ++i) {
      if (window.frames[i].state >= 1) {
        bits = static_cast<uint8_t>(bits | (1u << i));
        oldest = std::min(oldest, window.frames[i].timestamp);
      }
    }
    if (bits == 0 || now - oldest < kPendingWindowAck) continue;
    // The next acknowledgement of this window comes 250 ms later at the
    // earliest.
    for (uint32_t i = 0; i < n; ++i) window.frames[i].timestamp = now;
    if (s->reliable) {
      VM_LOG(1, "SendAck for pending window.");
      owner_.SendReply(
          TransportProtocolHeader::MakeWindowAck(s->seqID, static_cast<uint8_t>(w), bits), *a);
    }
  }

  if (ElapsedMillis(m.lastReceived, now) > kDropStalledMillis) current_.reset();
}

}  // namespace velmora
