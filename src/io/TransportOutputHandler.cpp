#include "io/TransportOutputHandler.h"

#include <algorithm>

#include "dll/DebugLog.h"
#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RTFPHeader.h"

namespace velmora {

namespace {

// The smallest fragment size the plan search goes down to.
constexpr uint32_t kSmallestFragment = 12;

std::shared_ptr<TransportProtocolHeader> transportOf(const MessageInfo& m) {
  return FindHeader<TransportProtocolHeader>(*m.headers, VelmoraProtocol::RTFP);
}

// A new map for the message: its addressing header and `transport`. Each
// frame gets its own map, so a map handed to the link is never changed later.
std::shared_ptr<HeaderMap> withTransport(const MessageInfo& m, TransportProtocolHeader transport) {
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] = m.headers->at(VelmoraProtocol::AP);
  (*map)[VelmoraProtocol::RTFP] = std::make_shared<TransportProtocolHeader>(std::move(transport));
  return map;
}

}  // namespace

TransportOutputHandler::Plan TransportOutputHandler::PlanFragments(size_t n) {
  if (n <= kWholeFrameMax) return {1, static_cast<uint16_t>(n)};
  // Search the fragment size downwards from 120: a size that divides n, or
  // the size above the one where the remainder falls (the last fragment is
  // then never longer than the others).
  uint32_t d = kWholeFrameMax;
  size_t previous = 0;
  while (true) {
    const size_t r = n % d;
    if (r == 0) return {static_cast<uint8_t>(n / d), static_cast<uint16_t>(d)};
    if (r < previous) {
      return {static_cast<uint8_t>(n / (d + 1) + 1), static_cast<uint16_t>(d + 1)};
    }
    previous = r;
    --d;
    if (d <= kSmallestFragment) {
      return {static_cast<uint8_t>(n / kSmallestFragment + 1),
              static_cast<uint16_t>(kSmallestFragment)};
    }
  }
}

TransportOutputHandler::TransportOutputHandler(TransportHandler& owner) : owner_(owner) {}

uint8_t TransportOutputHandler::nextSeqID() {
  seqCounter_ = static_cast<uint8_t>((seqCounter_ + 1) & 0x0F);
  return seqCounter_;
}

bool TransportOutputHandler::fragment(const HeaderMap& headers, const std::vector<uint8_t>& payload,
                                      std::shared_ptr<MessageInfo>& message) const {
  auto addressing = FindHeader<AddressingProtocolHeader>(headers, VelmoraProtocol::AP);
  if (!addressing) return false;
  HeaderMap inner = headers;
  inner.erase(VelmoraProtocol::AP);
  std::vector<uint8_t> bytes = GeneralProtocolHeader::serialize(inner, false);
  if (bytes.size() + payload.size() > MessageInfo::kMaxBytes) return false;
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  const bool reprogramming = FindHeader<SubProtocolHeader>(inner, VelmoraProtocol::RRP) != nullptr;

  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(*addressing);
  message = std::make_shared<MessageInfo>(std::move(map), std::move(bytes));

  const Plan plan = PlanFragments(message->payload.size());
  message->fCount = plan.fCount;
  message->frmSize = plan.frmSize;
  message->state = 1;
  const auto now = owner_.clock()->Now();
  const uint32_t maxRetries = reprogramming ? kMaxRetries * kReprogrammingRetryFactor : kMaxRetries;
  for (uint32_t i = 0; i < message->fCount; ++i) {
    WindowInfo& window = message->windows[i / WindowInfo::kFrames];
    window.state = 1;
    FrameInfo& frame = window.frames[i % WindowInfo::kFrames];
    frame = FrameInfo(now);
    frame.maxRetries = maxRetries;
  }
  return true;
}

bool TransportOutputHandler::process(const std::shared_ptr<HeaderMap>& headers,
                                     const std::vector<uint8_t>& payload, bool reliable) {
  if (!headers || !FindHeader<AddressingProtocolHeader>(*headers, VelmoraProtocol::AP)) {
    VM_LOG(0, "HeaderMap=nullptr or no AddressingProtocolHeader");
    return false;
  }
  std::shared_ptr<MessageInfo> message;
  if (!fragment(*headers, payload, message)) {
    VM_LOG(0, "Payload size too large.");
    return false;
  }
  // Sequence ID 0xFF: handed out when the message goes into transfer.
  (*message->headers)[VelmoraProtocol::RTFP] =
      std::make_shared<TransportProtocolHeader>(TransportProtocolHeader::MakeData(
          message->fCount > 1, reliable, TransportHandler::kNoSeqID,
          static_cast<uint16_t>(message->payload.size()), message->fCount, 0, 0));
  queue_.push_back(std::move(*message));
  return true;
}

void TransportOutputHandler::send(MessageInfo& m, const TransportProtocolHeader& t,
                                  uint32_t index) {
  const size_t begin = static_cast<size_t>(index) * m.frmSize;
  std::vector<uint8_t> bytes(m.frmSize, 0);
  if (begin < m.payload.size()) {
    const size_t end = std::min(begin + m.frmSize, m.payload.size());
    std::copy(m.payload.begin() + static_cast<std::ptrdiff_t>(begin),
              m.payload.begin() + static_cast<std::ptrdiff_t>(end), bytes.begin());
  }
  m.headers = withTransport(m, TransportProtocolHeader::MakeData(
                                   t.fragmented, t.reliable, t.seqID, t.packetSize, t.fCount,
                                   static_cast<uint8_t>(index / WindowInfo::kFrames),
                                   static_cast<uint8_t>(index % WindowInfo::kFrames)));
  owner_.ScheduleMessage(m.headers, bytes);
}

void TransportOutputHandler::retry() {
  const auto now = owner_.clock()->Now();
  if (!current_ || current_->state == 2) {
    current_.reset();
    if (queue_.empty()) return;
    current_ = std::make_shared<MessageInfo>(std::move(queue_.front()));
    queue_.pop_front();
  }
  // Keeps the message alive through the pass even when it is given up.
  const std::shared_ptr<MessageInfo> message = current_;
  MessageInfo& m = *message;

  TransportProtocolHeader t = *transportOf(m);
  if (t.seqID == TransportHandler::kNoSeqID) {
    t.seqID = nextSeqID();
    m.headers = withTransport(m, t);
  }

  bool allAcknowledged = true;
  bool timedOut = false;
  uint32_t i = 0;
  while (i < m.fCount) {
    const uint32_t w = i / WindowInfo::kFrames;
    WindowInfo& window = m.windows[w];
    if (window.state == 3) {
      if (allAcknowledged) m.windowBase = static_cast<uint8_t>(w + 1);
      i = (w + 1) * WindowInfo::kFrames;
      continue;
    }
    allAcknowledged = false;
    FrameInfo& frame = window.frames[i % WindowInfo::kFrames];
    bool sendIt = false;
    if (frame.state == 1) {
      const int64_t timeout = m.busy ? m.busyInterval : kResendMillis;
      if (ElapsedMillis(frame.timestamp, now) >= timeout) {
        if (m.busy) m.busyInterval = std::min(m.busyInterval * 2, kMaxBusyInterval);
        timedOut = true;
        if (frame.retries > frame.maxRetries) {
          // The writer is not told: the loss shows in the log only.
          VM_LOG(0, "Number of retries exceeded for frame=" << frame.ToString(*owner_.clock()));
          m.busy = false;
          current_.reset();
          return;
        }
        sendIt = true;
      }
    } else if (frame.state == 0 && (w <= m.windowBase + 1u || !t.reliable)) {
      frame.retries = 0;
      frame.state = 1;
      sendIt = true;
    }
    if (sendIt) {
      send(m, t, i);
      frame.retries = m.busy ? 0 : frame.retries + 1;
      frame.timestamp = now;
    }
    ++i;
  }
  if (timedOut) m.busy = false;
  // An unreliable message goes out once, in full, and is not kept.
  if (!t.reliable) current_.reset();
}

void TransportOutputHandler::process(const TransportProtocolHeader& r) {
  if (!current_) {
    VM_LOG(1, "No output message: " << r.ToString());
    return;
  }
  MessageInfo& m = *current_;
  const auto t = transportOf(m);
  if (r.seqID != t->seqID) {
    VM_LOG(0, "nodeID=" << owner_.GetNodeID() << ", Wrong seqID: " << r.ToString());
    // A plain error of another sequence: the node keeps its own sequence ID,
    // and the message in transfer goes on under it.
    // A late "completed" for the message finished before is not a reset:
    // taking over that ID would make the node discard this message as done.
    const bool staleCompletion = r.error == TransportProtocolHeader::SeqIDCompleted &&
                                 static_cast<int>(r.seqID) == finishedSeqID_;
    if (r.reliable && r.msgType == TransportProtocolHeader::Error && r.wnd == 0 &&
        r.frameBits == 0 && !staleCompletion) {
      VM_LOG(-1, "Reset seqID to " << r.seqID);
      TransportProtocolHeader renamed = *t;
      renamed.seqID = r.seqID;
      m.headers = withTransport(m, renamed);
    }
    return;
  }

  if (r.msgType == TransportProtocolHeader::Ack) {
    VM_LOG(1, "Received ACK " << r.ToString());
    if (r.fragmented && r.wnd >= MessageInfo::kWindows) {
      VM_LOG(0, "nodeID=" << owner_.GetNodeID() << ", window outside a message: " << r.ToString());
    } else if (r.fragmented) {
      const uint32_t w = r.wnd;
      WindowInfo& window = m.windows[w];
      const uint32_t n = MessageInfo::FramesInWindow(w, m.fCount);
      bool all = true;
      for (uint32_t i = 0; i < n; ++i) {
        FrameInfo& frame = window.frames[i];
        if (r.frameBits & (1u << i)) {
          frame.state = 2;
        } else {
          all = false;
          // Acknowledged before, missing now: sent again with a fresh count.
          if (frame.state == 2) frame.state = 0;
        }
      }
      if (all) {
        window.state = 3;
      } else if (window.state == 3) {
        // Lacks frames it had: the sending pass walks it frame by frame again.
        window.state = 1;
      }
      bool finished = true;
      for (const WindowInfo& each : m.windows) {
        if (each.state == 0) break;
        if (each.state != 3) {
          finished = false;
          break;
        }
      }
      if (finished) m.state = 2;
    } else {
      m.state = 2;
    }
    m.busyInterval = MessageInfo::kFirstBusyInterval;
  } else if (r.msgType == TransportProtocolHeader::Error) {
    VM_LOG(1, "Received error=" << r.ToString());
    if (r.error == TransportProtocolHeader::SeqIDCompleted) {
      m.state = 2;
    } else if (r.error == TransportProtocolHeader::ServiceUnavailable) {
      m.busy = true;
    }
  }
  if (m.state == 2) finishedSeqID_ = t->seqID;
}

}  // namespace velmora
