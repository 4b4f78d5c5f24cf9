#pragma once
// The process's decoding of stored node messages for log processing: the same
// data message decoding the node connection uses (VelmoraSamples cut by the
// source's transformer, then timed and scaled), and the transformer's own
// timing for frame counters. LogDecoding::GetCurrent hands it out unless the
// current context's seam set another decoding.

#include "data/LogDecoding.h"

namespace velmora {

class VelmoraLogDecoding : public LogDecoding {
public:
  size_t parseData(TransformSample& transformer, std::span<const uint8_t> record, size_t start,
                   size_t end, const MessageOrigin& origin, std::vector<Sample>& samples,
                   std::vector<VelmoraConfig>& configs,
                   std::vector<VelmoraCommands>& commands) const override;
  void enableInterpolation(TransformSample& transformer) const override;
  uint32_t getLastSn(TransformSample& transformer, uint32_t node) const override;
  TimingInfo getTimingInfo(TransformSample& transformer, uint32_t node) const override;
  // The frame size of the node's timing.
  uint32_t getSamplesPerMessage(TransformSample& transformer, uint32_t node) const override;
  uint32_t sampleIndexToSn(int64_t index, uint8_t phase, const TimingInfo& info) const override;
};

}  // namespace velmora
