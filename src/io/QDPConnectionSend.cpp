// The sending half of the node connection: the header chain of every
// configuration, command, service request and firmware-update message, and
// the choice between a direct write and the node's reliable transport.

#include <array>
#include <exception>
#include <stdexcept>

#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "io/QDPConnection.h"
#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/SACPHeader.h"

namespace velmora {

namespace {

// Group and type of a flash write command, whose text is long and frequent.
constexpr VelmoraCommandGroups kFlashCommandGroup = VelmoraCommandGroups::Flash;
constexpr uint32_t kFlashWrite = 13;

}  // namespace

std::shared_ptr<HeaderMap> QDPConnection::addressedTo(uint32_t nodeID, const Options& o) const {
  auto headers = std::make_shared<HeaderMap>();
  (*headers)[VelmoraProtocol::AP] =
      std::make_shared<AddressingProtocolHeader>(o.sourceID, nodeID, false);
  return headers;
}

bool QDPConnection::reliableTo(uint32_t nodeID, const Options& o) const {
  return o.reliableUnrouted || transformer->isRouted(nodeID);
}

std::shared_ptr<TransportHandler> QDPConnection::makeHandler(uint32_t key) {
  VM_LOG(1, "getTransportHandler: creating new transportHandler for nodeID=" << key);
  std::shared_ptr<ProtocolConnection> connection = self();
  return TransportHandler::Make(std::move(connection), key, transportStrand);
}

std::shared_ptr<TransportHandler> QDPConnection::handlerFor(uint32_t nodeID) {
  // Keyed by the destination, whatever the connection's own address: the
  // node's answers come from the node and find this same handler.
  std::lock_guard<std::mutex> lock(stateMutex);
  const auto it = transportHandlers.find(nodeID);
  if (it != transportHandlers.end()) return it->second;
  if (closing) return nullptr;  // see getTransportHandler
  auto handler = makeHandler(nodeID);
  transportHandlers.emplace(nodeID, handler);
  return handler;
}

std::shared_ptr<TransportReceiver> QDPConnection::getTransportHandler(
    const AddressingProtocolHeader& addressing) {
  const uint32_t key = addressing.source != 0 ? addressing.source : addressing.dest;
  std::lock_guard<std::mutex> lock(stateMutex);
  const auto it = transportHandlers.find(key);
  if (it != transportHandlers.end()) return it->second;
  if (closing) {
    // A link closed for good has run its last Teardown: a handler made now
    // would hold the link (and its thread) for ever. Checked under the lock
    // that Teardown empties the map under, after `closing` was set.
    VM_LOG(1,
           "getTransportHandler: " << name << " is closing, frame of nodeID=" << key << " dropped");
    return nullptr;
  }
  if (receivedHandlers >= kMaxReceivedHandlers) {
    // Each handler has its state and its ticks: addresses heard on the link
    // must not make them without bound.
    VM_LOG(0, "getTransportHandler: " << kMaxReceivedHandlers
                                      << " transport handlers made for received traffic, frame "
                                         "of nodeID="
                                      << key << " dropped");
    return nullptr;
  }
  auto handler = makeHandler(key);
  transportHandlers.emplace(key, handler);
  ++receivedHandlers;
  return handler;
}

void QDPConnection::AbortTransmission(uint32_t nodeID) {
  if (const auto handler = handlerFor(nodeID)) handler->AbortTransmission();
}

bool QDPConnection::WritePayload(const std::vector<uint8_t>& payload, uint32_t nodeID) {
  const Options o = options();
  auto headers = addressedTo(nodeID, o);
  (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  const bool reliable = reliableTo(nodeID, o);
  const bool fitsOneFrame = payload.size() <= kDirectPayloadMax;
  if (nodeID == kAllNodes || (!reliable && fitsOneFrame)) {
    if (!fitsOneFrame) return false;  // a broadcast has no transport to cut it
    return WriteMessage(headers, payload);
  }
  // A longer unreliable payload goes too: the transport cuts it into
  // fragments and sends them once.
  const auto handler = handlerFor(nodeID);
  return handler && handler->Write(headers, payload, reliable);
}

bool QDPConnection::WriteConfig(const VelmoraConfig& config, uint32_t nodeID) {
  if (!config.GetIsRequest()) {
    VM_LOG(0, "nodeID=" << nodeID << ", config=" << config.ToString());
  }
  // Every listener learns of each set sent, whatever becomes of the write.
  postListen([owner = self(), nodeID, copy = std::make_shared<VelmoraConfig>(config)] {
    owner->SendConfig(owner->name, nodeID, copy);
  });
  std::array<uint8_t, VelmoraConfig::kMessageRoom> buffer{};
  uint32_t n = 0;
  try {
    n = config.GetBytes(buffer.data());
  } catch (const std::exception& e) {
    // A set that needs more than one message buffer is not sent at all.
    VM_LOG(0, "configuration not written, connection=" << name << ": " << e.what());
    return false;
  }
  return WritePayload(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n), nodeID);
}

bool QDPConnection::WriteCommand(const VelmoraCommands& commands, uint32_t nodeID) {
  const bool flashWrite =
      commands.GetGroup() == kFlashCommandGroup && commands.GetType() == kFlashWrite;
  VM_LOG(flashWrite ? 1 : 0, "nodeID=" << nodeID << ", command=" << commands.ToString());
  postListen([owner = self(), nodeID, copy = std::make_shared<VelmoraCommands>(commands)] {
    owner->SendCommand(owner->name, nodeID, copy);
  });
  if (!commands.GetCommand()) {
    VM_LOG(0, "WriteCommand: command is empty, connection=" << name);
    return false;
  }
  std::array<uint8_t, VelmoraCommands::kMaxMessageSize> buffer{};
  // 0 for a command that is too long or cannot be written; the container
  // has logged which.
  const uint32_t n = commands.GetBytes(buffer.data());
  if (n == 0) return false;
  return WritePayload(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n), nodeID);
}

bool QDPConnection::WriteServiceRequest(const ServiceRequest& request, uint32_t nodeID) {
  uint8_t requestID = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    // 255 marks unsolicited messages and is never handed out.
    ++serviceRequestID;
    if (serviceRequestID == ServiceProtocolHeader::kUnsolicited) serviceRequestID = 0;
    requestID = serviceRequestID;
    serviceRequests[requestID] = {request.GetGroup(), request.GetType()};
  }
  const Options o = options();
  auto headers = addressedTo(nodeID, o);
  (*headers)[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
      request.GetGroup(), request.GetType(), request.payload, requestID, request.version);
  // The request travels inside the service header; no payload follows it.
  if (nodeID != kAllNodes && reliableTo(nodeID, o)) {
    const auto handler = handlerFor(nodeID);
    return handler && handler->Write(headers, {}, true);
  }
  return WriteMessage(headers, {});
}

std::pair<ServiceGroup, uint8_t> QDPConnection::getServiceRequest(uint8_t requestID) {
  std::lock_guard<std::mutex> lock(stateMutex);
  const auto it = serviceRequests.find(requestID);
  if (it == serviceRequests.end()) {
    throw std::runtime_error("QDPConnection: ServiceRequestID not found");
  }
  return it->second;
}

bool QDPConnection::WriteRRP(const RemoteReprogrammingProtocolHeader& header,
                             const std::vector<uint8_t>& payload, uint32_t nodeID) {
  if (nodeID == kAllNodes) {
    VM_LOG(0, "WriteRRP: Broadcasting RRP not supported");
    return false;
  }
  auto headers = addressedTo(nodeID, options());
  (*headers)[VelmoraProtocol::RRP] = std::make_shared<RemoteReprogrammingProtocolHeader>(header);
  // Firmware-update messages always travel reliably.
  const auto handler = handlerFor(nodeID);
  return handler && handler->Write(headers, payload, true);
}

void QDPConnection::PostServiceResponse(uint32_t nodeID,
                                        std::shared_ptr<ServiceResponse> response) {
  if (response && response->GetGroup() == ServiceGroup::General && response->GetType() == 0) {
    // Any echo answers the keep-alive, from whichever node of the link.
    keepAliveSent = 0;
    keepAliveMissed = 0;
  }
  postListen([owner = self(), nodeID, response = std::move(response)] {
    owner->ReceivedServiceResponse(owner->name, nodeID, response);
  });
}

}  // namespace velmora
