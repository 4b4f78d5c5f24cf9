#include "data/LogDecoding.h"

#include "data/TransformSample.h"
#include "data/VelmoraLogDecoding.h"

namespace velmora {

namespace {

// No lock: the slot is a seam of the current context (io/Context.h), written
// only as a context becomes current or ends, when the conversions, merges,
// fills and replays that read it are stopped and no other call into the
// library is in flight; unchanged in between.
std::shared_ptr<const LogDecoding>& currentSlot() {
  static std::shared_ptr<const LogDecoding> slot;
  return slot;
}

}  // namespace

size_t LogDecoding::parseData(TransformSample&, std::span<const uint8_t>, size_t start, size_t,
                              const MessageOrigin&, std::vector<Sample>&,
                              std::vector<VelmoraConfig>&, std::vector<VelmoraCommands>&) const {
  return start;
}

void LogDecoding::enableInterpolation(TransformSample&) const {}

uint32_t LogDecoding::getLastSn(TransformSample&, uint32_t) const { return 0; }

TimingInfo LogDecoding::getTimingInfo(TransformSample& transformer, uint32_t node) const {
  if (const auto cached = transformer.getCachedTimingInfo(node)) return *cached;
  TimingInfo info;
  info.valid = false;
  return info;
}

uint32_t LogDecoding::getSamplesPerMessage(TransformSample&, uint32_t) const { return 0; }

uint32_t LogDecoding::sampleIndexToSn(int64_t index, uint8_t, const TimingInfo&) const {
  return static_cast<uint32_t>(index);
}

void LogDecoding::SetCurrent(std::shared_ptr<const LogDecoding> decoding) {
  currentSlot() = std::move(decoding);
}

std::shared_ptr<const LogDecoding> LogDecoding::GetCurrent() {
  // The sample decoding, so that conversions need no set-up of their own.
  static const std::shared_ptr<const LogDecoding> fallback =
      std::make_shared<const VelmoraLogDecoding>();
  return currentSlot() ? currentSlot() : fallback;
}

}  // namespace velmora
