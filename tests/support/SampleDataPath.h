#pragma once
// The steps the data path takes for one sample message of a node, for tests
// and benchmarks that drive the decoder, the timing and the node status the
// way received traffic does: size by the timing, decode every sample, time
// them, stand in for one lost sample, track the battery, stamp the signal
// strength. Header-only and free of the test framework.

#include <cstdint>
#include <vector>

#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraSamples.h"

namespace velmora::test {

// Appends the message's samples to `samples` (cleared first); returns them.
inline std::vector<Sample>& DecodeMessage(TransformSample& transformer, uint32_t node, uint32_t sn,
                                          const uint8_t* message, uint32_t length, int16_t rssi,
                                          std::vector<Sample>& samples) {
  samples.clear();
  const TimingInfo timing = transformer.getTimingInfo(node);
  VelmoraSamples decoder(sn, 0, node, transformer, timing);
  decoder.parse(message, length);
  samples.reserve(decoder.count + (timing.zeroPackets ? 1 : 0));
  for (uint32_t k = 0; k < decoder.count; ++k) decoder.getSample(transformer, k, samples);

  const TimingSettings settings =
      transformer.getTimingSettings(node, static_cast<uint32_t>(samples.size()), sn, timing);
  transformer.setTimeAndLost(node, samples, settings, true);
  if (!samples.empty() && samples.front().lostSamples == 1) {
    Sample missing;
    if (transformer.interpolate(node, missing, samples.front())) {
      const TimingSettings before = transformer.getTimingSettings(node, 0, missing.seqNr);
      transformer.setTimeAndLost(node, missing, before, false);
      samples.insert(samples.begin(), missing);
    }
  }
  if (!samples.empty() && transformer.isInterpolationEnabled()) {
    transformer.setLastSample(node, samples.back());
  }
  transformer.updateNodeStatus(node, samples);
  if (!samples.empty()) transformer.setRssi(node, rssi, samples.front());
  return samples;
}

}  // namespace velmora::test
