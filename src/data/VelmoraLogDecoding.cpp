#include "data/VelmoraLogDecoding.h"

#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "io/ReceivePipeline.h"

namespace velmora {

namespace {

// The decoder works on a whole byte vector; a stored record's payload range
// is copied into one (records are small), and its positions are mapped back.
template <typename Key>
size_t decodeRange(std::span<const uint8_t> record, size_t start, size_t end, const Key& key,
                   TransformSample& transformer, std::vector<Sample>& samples,
                   std::vector<VelmoraConfig>& configs, std::vector<VelmoraCommands>& commands) {
  if (start > end || end > record.size()) return end;
  const std::vector<uint8_t> payload(record.begin() + static_cast<std::ptrdiff_t>(start),
                                     record.begin() + static_cast<std::ptrdiff_t>(end));
  return start + key(payload, transformer, samples, configs, commands);
}

}  // namespace

size_t VelmoraLogDecoding::parseData(TransformSample& transformer, std::span<const uint8_t> record,
                                     size_t start, size_t end, uint32_t node, uint32_t sn,
                                     std::vector<Sample>& samples,
                                     std::vector<VelmoraConfig>& configs,
                                     std::vector<VelmoraCommands>& commands) const {
  return decodeRange(
      record, start, end,
      [&](const std::vector<uint8_t>& payload, TransformSample& t, std::vector<Sample>& s,
          std::vector<VelmoraConfig>& c, std::vector<VelmoraCommands>& m) {
        return ReceivePipeline::RunData(payload, 0, payload.size(), node, sn, t, s, c, m);
      },
      transformer, samples, configs, commands);
}

size_t VelmoraLogDecoding::parseData(TransformSample& transformer, std::span<const uint8_t> record,
                                     size_t start, size_t end, const HeaderMap& headers,
                                     std::vector<Sample>& samples,
                                     std::vector<VelmoraConfig>& configs,
                                     std::vector<VelmoraCommands>& commands) const {
  return decodeRange(
      record, start, end,
      [&](const std::vector<uint8_t>& payload, TransformSample& t, std::vector<Sample>& s,
          std::vector<VelmoraConfig>& c, std::vector<VelmoraCommands>& m) {
        return ReceivePipeline::RunData(payload, 0, payload.size(), headers, t, s, c, m);
      },
      transformer, samples, configs, commands);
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
