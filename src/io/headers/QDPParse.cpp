// The data decoder of DataProtocolHeader: one message's payload into a node's
// samples, configurations and commands, and the work done on the message as a
// whole afterwards.

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include "calc/orientation/OrientationFilter.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/VelmoraSamples.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/CommandResponseHandlers.h"
#include "io/headers/DataPayload.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/OrientationSensorChoice.h"
#include "io/headers/QDPHeader.h"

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

// The frame an input read belongs to: the next frame boundary after the
// highest last sequence number over the source's nodes (a number on a
// boundary goes one whole frame on). A node without slots has no frames and
// is left out. 0 with no node to go by. Beyond 32 bits the counter wraps, as
// the nodes' own counters do.
uint32_t nextFrameOfSource(TransformSample& transform) {
  uint64_t frame = 0;
  for (const uint32_t node : transform.getNodeIDs()) {
    const uint32_t slots = transform.getTimingInfo(node).nSlots;
    if (slots == 0) continue;
    const uint64_t last = transform.getLastSn(node);
    frame = std::max(frame, (last / slots + 1) * slots);
  }
  return static_cast<uint32_t>(frame);
}

struct IoEvent {
  uint32_t frame = 0;
  double value = 0.0;
  float offset = 0.0F;
};

// What an I/O configuration response reports as an I/O sample, if anything.
std::optional<IoEvent> ioEventOf(const VelmoraCommand& command, TransformSample& transform) {
  const auto* specific = dynamic_cast<const IOConfigSpecificCommand*>(&command);
  if (specific == nullptr) return std::nullopt;
  if (specific->modeID == IOModeID::TriggerOutput && specific->messageID == IOMessageID::Command) {
    if (const auto* r = dynamic_cast<const IOConfigTriggerOutputForceResponse*>(specific)) {
      return IoEvent{r->frameNumber, 1.0, 0.0F};
    }
  } else if (specific->modeID == IOModeID::TriggerInput &&
             specific->messageID == IOMessageID::Event) {
    if (const auto* e = dynamic_cast<const IOConfigTriggerInputEvent*>(specific)) {
      return IoEvent{e->frameNumber, 1.0, e->phaseShift};
    }
  } else if (specific->modeID == IOModeID::Input && specific->messageID == IOMessageID::Command) {
    if (const auto* r = dynamic_cast<const IOConfigInputReadResponse*>(specific)) {
      const double value = r->error ? 255.0 : (r->state ? 1.0 : 0.0);
      return IoEvent{nextFrameOfSource(transform), value, 0.0F};
    }
  }
  return std::nullopt;
}

void routeResponse(const VelmoraCommands& container, uint32_t node, TransformSample& transform,
                   std::vector<Sample>& samples) {
  const std::shared_ptr<VelmoraCommand> command = container.GetCommand();
  if (!command || !command->IsResponse()) return;
  switch (command->GetGroup()) {
    case VelmoraCommandGroups::Flash:
      if (const auto handler = getFlashResponseHandler()) {
        handler->OnFlashResponse(transform.getName(), node, container);
      }
      break;
    case VelmoraCommandGroups::Logging:
      if (const auto handler = getLoggingResponseHandler()) {
        handler->OnLoggingResponse(transform.getName(), node, container);
      }
      break;
    case VelmoraCommandGroups::IOConfig: {
      if (command->GetType() != 0) break;
      const std::optional<IoEvent> event = ioEventOf(*command, transform);
      if (!event || event->frame == 0) break;
      const auto* specific = static_cast<const IOConfigSpecificCommand*>(command.get());
      Sample sample;
      sample.SetSeqNrSlotIndex(event->frame, 0, 0);
      sample.SetIoValue(specific->ioID, event->value);
      transform.setTime(node, sample, event->frame, event->offset);
      samples.push_back(std::move(sample));
      break;
    }
    case VelmoraCommandGroups::Service: {
      const auto* status = dynamic_cast<const ServiceStatusResponse*>(command.get());
      if (status == nullptr || !status->IsValid()) break;
      // The transformer writes its battery estimate into the map it is given;
      // the response itself is shared and stays as received.
      StatusMap values = status->status;
      transform.updateNodeStatus(node, values);
      break;
    }
    default: break;
  }
}

}  // namespace

size_t DataProtocolHeader::parse(const std::vector<uint8_t>& payload, size_t start, size_t end,
                                 uint32_t node, uint32_t sn, TransformSample& transform,
                                 std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs,
                                 std::vector<VelmoraCommands>& commands) {
  if (start > end || end > payload.size()) return end;
  const TimingInfo timing = transform.getTimingInfo(node);
  if (samples.capacity() < timing.frameSize) samples.reserve(timing.frameSize);

  uint32_t sampleIndex = 0;  // samples produced so far in this payload
  uint32_t emptyCount = 0;   // empty sample messages that produced no sample
  const auto onSample = [&](size_t pos, size_t len) {
    VelmoraSamples decoder(sn, sampleIndex, node, transform, timing);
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
  const size_t pos = DataPayload::Walk(payload, start, end, node, onSample, configs, commands,
                                       std::source_location::current(), &sampleIndex);

  // The node's orientation engine follows the sensors its configuration
  // switches on and off.
  std::shared_ptr<OrientationAlgorithmImpl> engine;
  try {
    engine = getOrientationAlgorithm(transform.getName(), node, false);
    if (engine) {
      for (const VelmoraConfig& config : configs) {
        const OrientationSensorChoice c = OrientationSensorChoice::Of(config);
        engine->setSensorStates(c.accelerometer, c.compass, c.gyroscope);
      }
    }
  } catch (const std::exception& e) {
    // A configuration whose descriptors cannot be read leaves the engine's
    // choice as it was; the samples are still decoded.
    VM_LOG(0, "Node " << node << ", orientation sensors not set: " << e);
  }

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

  if (!samples.empty()) {
    const auto received = static_cast<uint32_t>(emptyCount + samples.size());
    const TimingSettings settings = transform.getTimingSettings(node, received, sn, timing);
    if (settings.valid && received != settings.nodeSPM && !statusMessage) {
      VM_LOG(-1, "NodeID " << node << " (sn " << sn << "), sampleCount mismatch: received="
                           << received << ", expected=" << settings.nodeSPM);
    }
    // Status values a status-only message left behind go to the message's
    // first sample: taken once, not looked up again for every sample.
    const StatusMap waiting = transform.takeStatusValues(node);
    for (const auto& [key, value] : waiting) {
      if (!samples.front().status.contains(key)) samples.front().SetStatusValue(key, value);
    }
    transform.setTimeAndLost(node, samples, settings, true);
    if (statusMessage) {
      for (Sample& sample : samples) sample.lostSamples = 0;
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

    for (Sample& sample : samples) {
      if (!sample.hasQuaternion) {
        if (engine && (sample.hasAccelerometer || sample.hasCompass || sample.hasGyroscope)) {
          sample.SetQuaternion(engine->update(sample));
        }
      } else if (!sample.hasEuler) {
        sample.UpdateEuler();  // the node sent its orientation
      }
    }
    transform.updateNodeStatus(node, samples);
  }

  // Command responses; the containers stay in `commands` either way. I/O
  // samples go after the decoded ones and are not timed as part of the
  // message.
  for (const VelmoraCommands& container : commands) {
    try {
      routeResponse(container, node, transform, samples);
    } catch (const std::exception& e) {
      // One response a handler could not take costs neither the others nor
      // the samples of the message.
      VM_LOG(0, "Node " << node << ", command response not handled: " << e);
    }
  }
  return pos;
}

size_t DataProtocolHeader::parse(const std::vector<uint8_t>& payload, size_t start, size_t end,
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
  const size_t pos = parse(payload, start, end, node, sn, transform, samples, configs, commands);
  // Only the message's first sample carries its signal strength.
  if (!samples.empty() && framing && framing->hasRSSI) {
    transform.setRssi(node, framing->rssi, samples.front());
  }
  return pos;
}

}  // namespace velmora
