#include "data/VelmoraLogDecoding.h"

#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "io/ReceivePipeline.h"

namespace velmora {

// The decoder sees a stored record's payload range as a message of its own
// (its positions from 0, its log lines showing the payload alone), as it
// sees a received one; its positions are mapped back.
size_t VelmoraLogDecoding::parseData(TransformSample& transformer, std::span<const uint8_t> record,
                                     size_t start, size_t end, const MessageOrigin& origin,
                                     std::vector<Sample>& samples,
                                     std::vector<VelmoraConfig>& configs,
                                     std::vector<VelmoraCommands>& commands) const {
  if (start > end || end > record.size()) return end;
  const std::span<const uint8_t> payload = record.subspan(start, end - start);
  return start + ReceivePipeline::RunData(payload, 0, payload.size(), origin, transformer, samples,
                                          configs, commands);
}

void VelmoraLogDecoding::enableInterpolation(TransformSample& transformer) const {
  transformer.enableInterpolation();
}

uint32_t VelmoraLogDecoding::getLastSn(TransformSample& transformer, uint32_t node) const {
  return transformer.getLastSn(node);
}

TimingInfo VelmoraLogDecoding::getTimingInfo(TransformSample& transformer, uint32_t node) const {
  return transformer.getTimingInfo(node);
}

uint32_t VelmoraLogDecoding::getSamplesPerMessage(TransformSample& transformer,
                                                  uint32_t node) const {
  return transformer.getTimingInfo(node).frameSize;
}

uint32_t VelmoraLogDecoding::sampleIndexToSn(int64_t index, uint8_t phase,
                                             const TimingInfo& info) const {
  return TransformSample::sampleIndexToSn(index, phase, info);
}

}  // namespace velmora
