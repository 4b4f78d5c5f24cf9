#include "io/ReceivePipeline.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "calc/orientation/OrientationFilter.h"
#include "data/AlwaysInline.h"
#include "data/Fields.h"
#include "data/MessageOrigin.h"
#include "data/NodeDecodingState.h"
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/OrientationSensorChoice.h"
#include "io/headers/ProtocolConnection.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"

namespace velmora {

namespace {

// The part of the road a stage belongs to.
enum class ReceivePart { Chain, Data };

// What the chain stages of one message share.
struct ReceivedChain {
  ProtocolConnection* connection = nullptr;
  std::span<const uint8_t> buffer;   // the whole receive buffer (for log lines)
  std::span<const uint8_t> message;  // buffer[0, end)
  std::shared_ptr<HeaderMap> headers;
  GeneralProtocolHeader::Chain chain;
  // The map's own header, held by the map for as long as the stages run.
  const AddressingProtocolHeader* addressing = nullptr;
};

// What the data stages of one message share: a record of its own, so a
// stored message's decoding fills in nothing of the chain's.
struct ReceivedData {
  std::span<const uint8_t> payload;
  size_t start = 0;
  size_t end = 0;
  uint32_t node = 0;
  uint32_t sn = 0;
  TransformSample* transform = nullptr;
  // What the stages read of the node's stores, taken once for the message
  // (this thread's cached decoding states hold it while the stages run).
  const NodeDecodingState* state = nullptr;
  std::vector<Sample>* samples = nullptr;
  std::vector<VelmoraConfig>* configs = nullptr;
  std::vector<VelmoraCommands>* commands = nullptr;
  // The node's timing for the message, set by the decoding: the state's own
  // (which never changes once taken), or one derived into `derived`.
  const TimingInfo* timing = nullptr;
  std::optional<TimingInfo> derived;
  uint32_t emptyCount = 0;     // empty sample messages that produced no sample
  bool statusMessage = false;  // the message is one status-only sample
  size_t decodedTo = 0;        // where the decoder stopped
};

// A row runs one of the two records: a chain stage or a data stage.
struct ReceiveStageRow {
  std::string_view name;
  ReceivePart part;
  void (*chain)(ReceivedChain&);
  void (*data)(ReceivedData&);
};

// ---- chain stages ----

void transportStage(ReceivedChain& m) {
  if (m.chain.owner != VelmoraProtocol::RTFP || !m.connection || !m.addressing) return;
  const auto handler = m.connection->getTransportHandler(*m.addressing);
  if (!handler) return;
  const size_t dataStart = m.chain.body;
  std::vector<uint8_t> bytes(m.message.begin() + static_cast<std::ptrdiff_t>(dataStart),
                             m.message.end());
  if (!handler->Receive(m.headers, std::move(bytes))) {
    VM_LOG(0, "transportHandler->Receive, dataStart=" << dataStart << ", buffer="
                                                      << utils::toHexString(m.buffer, 0));
  }
}

void serviceStage(ReceivedChain& m) {
  if (m.chain.owner != VelmoraProtocol::SACP || !m.connection || !m.addressing) return;
  const auto& service =
      static_cast<const ServiceProtocolHeader&>(*m.headers->at(VelmoraProtocol::SACP));
  // An unsolicited message (request ID 255) answers nothing: it is only
  // recorded in the map.
  if (service.requestID == ServiceProtocolHeader::kUnsolicited) return;
  try {
    const auto request = m.connection->getServiceRequest(service.requestID);
    auto response =
        service.GetServiceResponse(m.message.subspan(m.chain.body), request.first, request.second);
    if (response) m.connection->PostServiceResponse(m.addressing->source, std::move(response));
  } catch (const std::exception& e) {
    // An answer to a request that was never sent, or one that cannot be
    // decoded, is dropped; the link goes on with the next message.
    VM_LOG(0, "Exception parsing ServiceProtocol (requestID=" << service.requestID << "): " << e
                                                              << ", buffer "
                                                              << utils::toHexString(m.buffer, 0));
  }
}

void reprogrammingStage(ReceivedChain& m) {
  if (m.chain.owner != VelmoraProtocol::RRP || !m.connection || !m.addressing) return;
  const auto& rrp =
      static_cast<const RemoteReprogrammingProtocolHeader&>(*m.headers->at(VelmoraProtocol::RRP));
  if (!rrp.CarriesResult()) return;
  // The parse refused an answer without its result byte.
  const uint8_t b = m.message[m.chain.body];
  std::shared_ptr<ServiceResponse> response;
  if (rrp.msgType == RemoteReprogrammingProtocolHeader::RETURN) {
    response = std::make_shared<RRPResponse>(b != 0, -1);
  } else {
    response = std::make_shared<RRPResponse>(b < 2, static_cast<int32_t>(b));
  }
  m.connection->PostServiceResponse(m.addressing->source, std::move(response));
}

// ---- data stages ----
// Inlined into the one function that runs them (RunData): every message
// passes them all (bench_convert BM_Convert/type:2/compressed:0/log:0).

VM_ALWAYS_INLINE void decodeStage(ReceivedData& m) {
  // A valid timing stays cached until something drops it; an invalid one is
  // derived again.
  if (m.state->timing) {
    m.timing = &*m.state->timing;
  } else {
    m.timing = &m.derived.emplace(m.transform->getTimingInfo(m.node));
  }
  m.decodedTo =
      DataProtocolHeader::parse(m.payload, m.start, m.end, m.node, m.sn, *m.timing, *m.transform,
                                *m.state, *m.samples, m.emptyCount, *m.configs, *m.commands);
}

// A sample that holds status values and nothing else: what a status
// sub-message decodes to. A sample with measured values beside its status
// (a motion node sends its battery voltage in every sample) is data.
bool carriesOnlyStatus(const Sample& s) {
  return !s.status.empty() && !s.hasAccelerometer && !s.hasCompass && !s.hasGyroscope &&
         !s.hasAccelerometerHighG && !s.hasPressure && !s.hasTemperature && !s.hasRssi &&
         !s.hasRtc && !s.hasQuaternion && !s.hasEuler && s.ima.empty() && s.adc.empty() &&
         s.io.empty() && s.custom.empty() && !s.gps;
}

VM_ALWAYS_INLINE void timingStage(ReceivedData& m) {
  std::vector<Sample>& samples = *m.samples;
  TransformSample& transform = *m.transform;
  const uint32_t node = m.node;

  // A trailing sample of status values only.
  if (!samples.empty() && carriesOnlyStatus(samples.back())) {
    if (samples.size() >= 2) {
      const StatusMap status = std::move(samples.back().status);
      samples.pop_back();
      for (const auto& [key, value] : status) samples.back().SetStatusValue(key, value);
    } else if (m.state->statusToNextSample) {
      // A node that samples and transmits sends its status values in a
      // sample of their own; they belong to its next data sample.
      transform.storeStatusValues(node, samples.back().status);
      samples.clear();
    } else {
      m.statusMessage = true;
    }
  }
  if (samples.empty()) return;

  const auto received = static_cast<uint32_t>(m.emptyCount + samples.size());
  // The node's last sequence number and times are written together, in one
  // lock for the message, once its timing is known.
  const TimingSettings settings = transform.messageTiming(*m.state, received, m.sn, *m.timing);
  if (settings.valid && received != settings.nodeSPM && !m.statusMessage) {
    VM_LOG(-1, "NodeID " << node << " (sn " << m.sn << "), sampleCount mismatch: received="
                         << received << ", expected=" << settings.nodeSPM);
  }
  // Status values a status-only message left behind go to the message's
  // first sample: taken once, not looked up again for every sample (nor at
  // all while no node has any waiting).
  if (transform.statusValuesWaiting()) {
    const StatusMap waiting = transform.takeStatusValues(node);
    for (const auto& [key, value] : waiting) {
      if (!samples.front().status.contains(key)) samples.front().SetStatusValue(key, value);
    }
  }
  transform.stampMessage(*m.state, m.sn, samples, settings);
  if (m.statusMessage) {
    for (Sample& sample : samples) sample.lostSamples = 0;
  }
}

VM_ALWAYS_INLINE void lostSampleStage(ReceivedData& m) {
  std::vector<Sample>& samples = *m.samples;
  TransformSample& transform = *m.transform;
  if (samples.empty()) return;
  // One lost sample is filled in; a longer gap is only counted.
  if (samples.front().lostSamples == 1) {
    Sample filled;
    if (transform.interpolate(m.node, filled, samples.front())) {
      const TimingSettings own = transform.getTimingSettings(m.node, 0, filled.seqNr);
      transform.setTimeAndLost(m.node, filled, own, false);
      VM_LOG(-1, "Node " << m.node << ", sample interpolated (sn=" << filled.seqNr
                         << ", ts=" << filled.timestamp << ")");
      samples.front().lostSamples = 0;
      samples.insert(samples.begin(), std::move(filled));
    }
  }
  if (m.state->interpolation) transform.setLastSample(m.node, samples.back());
}

VM_ALWAYS_INLINE void orientationStage(ReceivedData& m) {
  // The node's orientation engine (kept by this thread from message to
  // message while the registry stays as it was) follows the sensors its
  // configuration switches on and off.
  OrientationAlgorithmImpl* engine = nullptr;
  try {
    // Cached under the state's serial, which stands for the state's source
    // name and node: no name is compared once a message.
    engine = cachedOrientationAlgorithm(m.state->serial, m.state->sourceName, m.node);
    if (engine) {
      for (const VelmoraConfig& config : *m.configs) {
        const OrientationSensorChoice c = OrientationSensorChoice::Of(config);
        engine->setSensorStates(c.accelerometer, c.compass, c.gyroscope);
      }
    }
  } catch (const std::exception& e) {
    // A configuration whose descriptors cannot be read leaves the engine's
    // choice as it was; the samples are still decoded.
    VM_LOG(0, "Node " << m.node << ", orientation sensors not set: " << e);
  }
  // The orientation the node sent; the engine's steps read none of it.
  const bool euler = m.state->eulerAngles;
  if (euler) {
    for (Sample& sample : *m.samples) {
      if (sample.hasQuaternion && !sample.hasEuler) sample.UpdateEuler();
    }
  }
  // One hold of the registry's lock for the message's steps.
  if (engine) engine->updateSamples(*m.samples, euler);
}

VM_ALWAYS_INLINE void nodeStatusStage(ReceivedData& m) {
  if (!m.samples->empty()) m.transform->updateNodeStatus(*m.state, *m.samples);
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

struct ReceivedIoEvent {
  uint32_t frame = 0;
  double value = 0.0;
  float offset = 0.0F;
};

// What an I/O configuration response reports as an I/O sample, if anything.
std::optional<ReceivedIoEvent> ioEventOf(const VelmoraCommand& command,
                                         TransformSample& transform) {
  const auto* specific = dynamic_cast<const IOConfigSpecificCommand*>(&command);
  if (specific == nullptr) return std::nullopt;
  if (specific->modeID == IOModeID::TriggerOutput && specific->messageID == IOMessageID::Command) {
    if (const auto* r = dynamic_cast<const IOConfigTriggerOutputForceResponse*>(specific)) {
      return ReceivedIoEvent{r->frameNumber, 1.0, 0.0F};
    }
  } else if (specific->modeID == IOModeID::TriggerInput &&
             specific->messageID == IOMessageID::Event) {
    if (const auto* e = dynamic_cast<const IOConfigTriggerInputEvent*>(specific)) {
      return ReceivedIoEvent{e->frameNumber, 1.0, e->phaseShift};
    }
  } else if (specific->modeID == IOModeID::Input && specific->messageID == IOMessageID::Command) {
    if (const auto* r = dynamic_cast<const IOConfigInputReadResponse*>(specific)) {
      const double value = r->error ? 255.0 : (r->state ? 1.0 : 0.0);
      return ReceivedIoEvent{nextFrameOfSource(transform), value, 0.0F};
    }
  }
  return std::nullopt;
}

void routeResponse(VelmoraCommands& container, uint32_t node, TransformSample& transform,
                   std::vector<Sample>& samples) {
  const std::shared_ptr<VelmoraCommand> command = container.GetCommand();
  if (!command || !command->IsResponse()) return;
  switch (command->GetGroup()) {
    case VelmoraCommandGroups::IOConfig: {
      if (command->GetType() != 0) break;
      const std::optional<ReceivedIoEvent> event = ioEventOf(*command, transform);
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
      // The transformer writes its battery estimate (key 9) into the map it
      // is given. The listeners get it with the readings, in a response of
      // their own: the one received stays as it came for whoever holds it.
      StatusMap values = status->status;
      transform.updateNodeStatus(node, values);
      if (values.size() != status->status.size()) {
        auto stamped = std::make_shared<ServiceStatusResponse>(*status);
        stamped->status = std::move(values);
        container = VelmoraCommands(std::move(stamped));
      }
      break;
    }
    default: break;
  }
}

VM_ALWAYS_INLINE void commandAnswerStage(ReceivedData& m) {
  // The containers stay in `commands` either way: flash and logging answers
  // reach those who asked through the source's listeners. I/O samples go
  // after the decoded ones and are not timed as part of the message.
  for (VelmoraCommands& container : *m.commands) {
    try {
      routeResponse(container, m.node, *m.transform, *m.samples);
    } catch (const std::exception& e) {
      // One response a handler could not take costs neither the others nor
      // the samples of the message.
      VM_LOG(0, "Node " << m.node << ", command response not handled: " << e);
    }
  }
}

// The one list of stages, in the order a message passes them.
constexpr ReceiveStageRow kReceiveStages[] = {
    {"transport", ReceivePart::Chain, &transportStage, nullptr},
    {"service", ReceivePart::Chain, &serviceStage, nullptr},
    {"reprogramming", ReceivePart::Chain, &reprogrammingStage, nullptr},
    {"data decode", ReceivePart::Data, nullptr, &decodeStage},
    {"timing and status merge", ReceivePart::Data, nullptr, &timingStage},
    {"lost-sample fill", ReceivePart::Data, nullptr, &lostSampleStage},
    {"orientation", ReceivePart::Data, nullptr, &orientationStage},
    {"node status", ReceivePart::Data, nullptr, &nodeStatusStage},
    {"command answers", ReceivePart::Data, nullptr, &commandAnswerStage},
};

// The stages of one part, in the table's order, picked out when compiled:
// every message runs them, and a walk of the whole table with a test and an
// indirect call per row cost more than some of the stages (bench_convert
// BM_Convert/type:2/compressed:0/log:0).
template <size_t... Row>
void runChainStagesOf(ReceivedChain& m, std::index_sequence<Row...>) {
  ((kReceiveStages[Row].part == ReceivePart::Chain ? kReceiveStages[Row].chain(m) : void()), ...);
}

template <size_t... Row>
VM_ALWAYS_INLINE void runDataStagesOf(ReceivedData& m, std::index_sequence<Row...>) {
  ((kReceiveStages[Row].part == ReceivePart::Data ? kReceiveStages[Row].data(m) : void()), ...);
}

constexpr auto kReceiveRows = std::make_index_sequence<std::size(kReceiveStages)>();

}  // namespace

namespace {

// The chain stages over a parsed chain.
GeneralProtocolHeader::Chain runChainStages(ProtocolConnection* connection,
                                            std::span<const uint8_t> buffer, size_t end,
                                            const std::shared_ptr<HeaderMap>& headers,
                                            const GeneralProtocolHeader::Chain& chain) {
  if (!connection || chain.owner == VelmoraProtocol::Invalid) return chain;
  ReceivedChain m;
  m.chain = chain;
  m.connection = connection;
  m.buffer = buffer;
  m.message = buffer.first(end);
  m.headers = headers;
  // A message without addressing is not acted on; looked up quietly.
  m.addressing = PeekHeader<AddressingProtocolHeader>(*headers, VelmoraProtocol::AP);
  runChainStagesOf(m, kReceiveRows);
  return m.chain;
}

}  // namespace

GeneralProtocolHeader::Chain ReceivePipeline::RunChain(ProtocolConnection* connection,
                                                       std::span<const uint8_t> buffer,
                                                       size_t start, size_t end,
                                                       std::shared_ptr<HeaderMap>& headers,
                                                       GeneralProtocolHeader::ChainSource source) {
  const GeneralProtocolHeader::Chain chain =
      GeneralProtocolHeader::parse(buffer, start, end, headers, source);
  return runChainStages(connection, buffer, end, headers, chain);
}

GeneralProtocolHeader::Chain ReceivePipeline::RunChainInto(ProtocolConnection* connection,
                                                           std::span<const uint8_t> buffer,
                                                           size_t start, size_t end,
                                                           CachedHeaders& kept) {
  const GeneralProtocolHeader::Chain chain =
      GeneralProtocolHeader::parseInto(buffer, start, end, kept);
  return runChainStages(connection, buffer, end, kept.Shared(), chain);
}

size_t ReceivePipeline::RunData(std::span<const uint8_t> payload, size_t start, size_t end,
                                const MessageOrigin& origin, TransformSample& transform,
                                std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs,
                                std::vector<VelmoraCommands>& commands) {
  if (origin.received && !origin.addressed) {
    VM_LOG(0, "Parsing DataProtocol: no addressing available");
    return 0;
  }
  if (start > end || end > payload.size()) return end;
  ReceivedData m;
  m.payload = payload;
  m.start = start;
  m.end = end;
  m.node = origin.node;
  m.sn = origin.sn;
  m.transform = &transform;
  m.samples = &samples;
  m.configs = &configs;
  m.commands = &commands;
  // Held by this thread's cached states for the message: its stages ask for
  // no other.
  m.state = &transform.messageDecodingState(m.node);
  if (origin.hasRoute && m.state->routed != origin.routed) {
    // Only a new node or a new route changes the store (and the state).
    transform.setRouted(m.node, origin.routed);
    m.state = &transform.messageDecodingState(m.node);
  }
  // The stages inlined here, over the one record of the message.
  runDataStagesOf(m, kReceiveRows);
  const size_t pos = m.decodedTo;
  // Only the message's first sample carries its signal strength.
  if (origin.hasRssi && !samples.empty()) transform.setRssi(*m.state, origin.rssi, samples.front());
  return pos;
}

}  // namespace velmora
