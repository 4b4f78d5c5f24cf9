#include "io/headers/DataMessageDecoder.h"

#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/VelmoraSamples.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/DataPayload.h"
#include "io/headers/FEPHeader.h"

namespace velmora {

namespace {

// A node that samples and transmits sends its status values in a sample of
// their own; they belong to its next data sample.
bool statusGoesToNextSample(TransformSample& transform, uint32_t node) {
  const VelmoraConfig config = transform.getConfiguration(node);
  if (!config.HasConfig(ConfigType::GlobalSamplingConfig)) return false;
  const auto& global = config.GetGlobalSamplingConfig();
  return global.transmitEnable && global.globalEnable;
}

}  // namespace

size_t DataMessageDecoder::Decode(const std::vector<uint8_t>& payload, size_t start, size_t end,
                                  uint32_t node, uint32_t sn, TransformSample& transform,
                                  std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs,
                                  std::vector<VelmoraCommands>& commands) {
  if (start > end || end > payload.size()) return end;
  const TimingInfo timing = transform.getTimingInfo(node);
  if (samples.capacity() < timing.frameSize) samples.reserve(timing.frameSize);

  uint32_t sampleIndex = 0;  // samples produced so far in this payload
  uint32_t emptyCount = 0;   // empty sample messages that produced no sample
  const auto onSample = [&](size_t pos, size_t len) {
    VelmoraSamples decoder(sn, sampleIndex, node, transform);
    decoder.parse(payload.data() + pos, static_cast<uint32_t>(len));
    if (decoder.count == 0) {
      // An empty (or refused) message still takes its place on the grid.
      if (timing.zeroPackets) {
        Sample placeholder;
        placeholder.SetSeqNrSlotIndex(decoder.sn, decoder.slot, decoder.index);
        samples.push_back(std::move(placeholder));
      } else {
        ++emptyCount;
      }
      ++sampleIndex;
      return;
    }
    for (uint32_t j = 0; j < decoder.count; ++j) {
      decoder.getSample(transform, j, samples);
      ++sampleIndex;
    }
  };
  const size_t pos = DataPayload::Walk(payload, start, end, node, onSample, configs, commands);

  // A trailing sample of status values only.
  bool statusMessage = false;
  if (!samples.empty() && !samples.back().status.empty()) {
    if (samples.size() >= 2) {
      const StatusMap status = std::move(samples.back().status);
      samples.pop_back();
      for (const auto& [key, value] : status) samples.back().SetStatusValue(key, value);
    } else if (statusGoesToNextSample(transform, node)) {
      transform.storeStatusValues(node, samples.back().status);
      samples.clear();
    } else {
      statusMessage = true;
    }
  }
  if (samples.empty()) return pos;

  const auto received = static_cast<uint32_t>(emptyCount + samples.size());
  const TimingSettings settings = transform.getTimingSettings(node, received, sn);
  if (settings.valid && received != settings.nodeSPM && !statusMessage) {
    VM_LOG(-1, "NodeID " << node << " (sn " << sn << "), sampleCount mismatch: received="
                         << received << ", expected=" << settings.nodeSPM);
  }
  for (Sample& sample : samples) {
    transform.setTimeAndLost(node, sample, settings, true);
    for (const auto& [key, value] : transform.takeStatusValues(node)) {
      if (!sample.status.contains(key)) sample.SetStatusValue(key, value);
    }
    if (statusMessage) sample.lostSamples = 0;
  }

  // One lost sample is filled in; a longer gap is only counted.
  if (samples.front().lostSamples == 1) {
    Sample filled;
    if (transform.interpolate(node, filled, samples.front())) {
      const TimingSettings own = transform.getTimingSettings(node, 0, filled.seqNr);
      transform.setTimeAndLost(node, filled, own, false);
      VM_LOG(-1, "Node " << node << ", sample interpolated (sn=" << filled.seqNr
                         << ", ts=" << filled.timestamp << ")");
      samples.front().lostSamples = 0;
      samples.insert(samples.begin(), std::move(filled));
    }
  }
  if (transform.isInterpolationEnabled()) transform.setLastSample(node, samples.back());
  for (Sample& sample : samples) transform.updateNodeStatus(node, sample.status);
  return pos;
}

size_t DataMessageDecoder::Decode(const std::vector<uint8_t>& payload, size_t start, size_t end,
                                  const HeaderMap& headers, TransformSample& transform,
                                  std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs,
                                  std::vector<VelmoraCommands>& commands) {
  if (headers.find(VelmoraProtocol::AP) == headers.end()) {
    VM_LOG(0, "Parsing DataProtocol: no addressing available");
    return 0;
  }
  const auto addressing = AddressingProtocolHeader::getHeader(headers);
  const auto framing = FrameEncapsulationHeader::getHeader(headers);
  const uint32_t node = addressing ? addressing->source : 0;
  const uint32_t sn = framing ? framing->sn : 0;
  if (addressing) transform.setRouted(node, addressing->routed);
  const size_t pos = Decode(payload, start, end, node, sn, transform, samples, configs, commands);
  if (!samples.empty() && framing && framing->hasRSSI) {
    transform.setRssi(node, framing->rssi, samples.front());
  }
  return pos;
}

}  // namespace velmora
