// Offset verification: the flash log may number its frames differently from
// the streamed log by a constant. A frame read from the flash log is looked
// for, by content, in the streamed log at seven candidate distances.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/BinaryFillerTiming.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace velmora {

namespace {

constexpr int64_t kFrameWaitMs = 5000;
constexpr int64_t kPollMs = 200;
constexpr int kAttempts = 5;
// A node naming next frames again and again would keep the check busy.
constexpr int kMaxWindowMoves = 10;

// Where a record's header chain ends (from its type byte's successor), or
// nothing when the chain does not end within the record.
std::optional<size_t> chainEnd(const std::vector<uint8_t>& record) {
  if (record.size() < 5) return std::nullopt;
  std::shared_ptr<HeaderMap> headers;
  const size_t end =
      GeneralProtocolHeader::parse(std::span<const uint8_t>(record), 5, record.size(), headers).end;
  if (end > record.size()) return std::nullopt;
  return end;
}

// The reference frame read back from the node.
struct OffsetProbe {
  uint32_t sn = 0;
  uint32_t frame = 0;
  std::vector<uint8_t> payload;
  BinaryFiller* filler = nullptr;

  // The frame table holds at sn + offset a frame with the same payload. The
  // caller holds the frames lock.
  bool Matches(int32_t offset) const {
    const uint32_t target = sn + static_cast<uint32_t>(offset);
    const auto it = filler->frames.find(target);
    if (it == filler->frames.end()) return false;
    const std::vector<uint8_t>& record = it->second.record;
    const auto end = chainEnd(record);
    if (!end) return false;
    return std::equal(record.begin() + static_cast<ptrdiff_t>(*end), record.end(), payload.begin(),
                      payload.end());
  }
};

// Whether the record decodes to at least one sample with the job's
// transformer.
bool decodesToSamples(BinaryFiller& job, uint32_t node, const std::vector<uint8_t>& record) {
  if (record.size() < 5 || !job.transformer) return false;
  try {
    LogSourceTransform source(job.transformer, LogDecoding::GetCurrent());
    const FlashFile parsed(record, 4, source, node);
    return parsed.samples && !parsed.samples->empty();
  } catch (const std::exception& e) {
    VM_LOG(1, "Frame of nodeID=" << node << " not decodable: " << e.what());
    return false;
  }
}

}  // namespace

uint32_t BinaryFiller::RequestFirstFrame(uint32_t node) {
  RangeTarget target;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    target = nodeStates[node].target;
  }
  SendReadRange(0, 0, target);
  const int64_t start = NowMs();
  for (;;) {
    SleepFor(kPollMs);
    std::vector<RecoveredPacket> packets;
    const int32_t status = CheckReadResponse(node, packets);
    if (status == 0 || status == 1) return packets.empty() ? 0 : packets.front().sn;
    if (status == 2) return 0;
    if (NowMs() - start > kFrameWaitMs) return 0;
    if (stopRequested.load()) return 0;
  }
}

bool BinaryFiller::RequestFrames(uint32_t node, uint32_t fromSn, uint32_t toSn,
                                 RecoveredPacket& out) {
  RangeTarget target;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    target = nodeStates[node].target;
  }
  SendReadRange(fromSn, toSn, target);
  bool got = false;
  int64_t waitStart = NowMs();
  for (;;) {
    SleepFor(kPollMs);
    std::vector<RecoveredPacket> packets;
    const int32_t status = CheckReadResponse(node, packets);
    if (status == 0) {
      uint32_t last = 0;
      for (const RecoveredPacket& p : packets) {
        got = true;
        last = p.sn;
        out = p;
      }
      waitStart = NowMs();
      if (got && last >= fromSn) return got;
      continue;
    }
    if (status == 1) {
      if (!packets.empty()) out.sn = packets.front().sn;
      return got;
    }
    if (status == 2) return got;
    if (NowMs() - waitStart > kFrameWaitMs) return got;
    if (stopRequested.load()) return got;
  }
}

bool BinaryFiller::VerifyOffset(uint32_t node) {
  bool useCounter = false;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    NodeFillState& s = nodeStates[node];
    s.frameOffset = 0;
    s.counterOffset = 0;
    useCounter = s.useCounter;
  }
  const fill::NodeTiming t = fill::timingOf(*this, node);
  const uint32_t spm = t.spm;
  if (spm > 0 && t.snRate / spm > 0) {
    const double perMessage = t.sampleRate / (t.snRate / spm);
    const double fraction = perMessage - std::floor(perMessage);
    if (fraction != 0.0 && fraction != 0.5) {
      VM_LOG(0, "Implausible timing of nodeID=" << node << ": " << perMessage
                                                << " samples per message");
      return false;
    }
  }
  if (spm == 0) {
    // Without a step between the node's sequence numbers there is no window
    // to move nor a phase to correct.
    VM_LOG(0, "nodeID=" << node << " has no samples per message; offset not verifiable");
    return false;
  }
  const uint32_t first = RequestFirstFrame(node);
  if (first == 0) return false;
  uint32_t from = first + spm;
  uint32_t to = first + 2 * spm;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    const auto it = frames.lower_bound(from);
    if (it != frames.end()) from = it->first;
  }

  std::optional<OffsetProbe> probe;
  bool firstDecodable = true;
  int attempts = 0;
  int moves = 0;
  while (!probe) {
    if (stopRequested.load()) return false;
    RecoveredPacket packet;
    if (!RequestFrames(node, from, to, packet)) {
      if (packet.sn == 0) return false;
      if (++moves > kMaxWindowMoves) {
        VM_LOG(0, "nodeID=" << node << " moved the window " << kMaxWindowMoves
                            << " times; offset not verifiable");
        return false;
      }
      from = packet.sn;
      to = from + spm;
      continue;
    }
    if (decodesToSamples(*this, node, packet.record)) {
      if (firstDecodable) {
        firstDecodable = false;  // the first decodable frame is passed over
      } else if (const auto end = chainEnd(packet.record)) {
        probe =
            OffsetProbe{packet.sn, packet.frame,
                        std::vector<uint8_t>(packet.record.begin() + static_cast<ptrdiff_t>(*end),
                                             packet.record.end()),
                        this};
      }
    }
    from += spm;
    to += spm;
    if (!probe && ++attempts >= kAttempts) return false;
  }

  std::lock_guard<std::mutex> lock(jobMutex);
  uint32_t g = 0;
  for (const auto& [sn, e] : frames) {
    if (sn != 0 && e.node == node) {
      g = sn % spm - probe->sn % spm;
      break;
    }
  }
  const int32_t step = static_cast<int32_t>(spm);
  const int32_t candidates[] = {0, -step, step, -2 * step, 2 * step, -3 * step, 3 * step};
  for (const int32_t c : candidates) {
    const int32_t offset = c + static_cast<int32_t>(g);
    if (!probe->Matches(offset)) continue;
    const uint32_t m = probe->sn + static_cast<uint32_t>(offset);
    NodeFillState& s = nodeStates[node];
    if (!useCounter) {
      s.frameOffset = static_cast<int32_t>(probe->frame - m);
    } else {
      s.counterOffset = static_cast<int32_t>(
          probe->frame - static_cast<uint32_t>(TransformSample::snToSampleIndex(m, t.info)));
      s.frameOffset = 0;
    }
    return true;
  }
  return false;
}

}  // namespace velmora
