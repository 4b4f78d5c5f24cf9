#pragma once
// What the header chain parser needs of the connection that received a
// message: the node's reliable-transport handler, the request that a service
// answer belongs to, and the way typed service and reprogramming answers go
// to the listeners. The node connection implements it; the chain parser only
// calls it, so the protocol stack does not depend on the connection layer.
//
// The parser calls these on the thread that delivers the message and holds no
// lock of its own while it does.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "data/ServiceMessage.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class AddressingProtocolHeader;

// The receiving entry of one node's reliable transport.
class TransportReceiver {
public:
  virtual ~TransportReceiver() = default;
  // `headers` is the message's map (addressing and transport header among
  // them), `bytes` the bytes behind the transport header. True when the frame
  // was taken, false when it was refused.
  virtual bool Receive(const std::shared_ptr<HeaderMap>& headers, std::vector<uint8_t> bytes) = 0;
};

class ProtocolConnection {
public:
  virtual ~ProtocolConnection() = default;

  // The transport handler of the node that `addressing` names (its source, or
  // its destination when the source is 0), created on first use. May be empty.
  virtual std::shared_ptr<TransportReceiver> getTransportHandler(
      const AddressingProtocolHeader& addressing) = 0;
  // The (group, type) of the request sent under `requestID`; throws
  // std::runtime_error for an ID that was never handed out.
  virtual std::pair<ServiceGroup, uint8_t> getServiceRequest(uint8_t requestID) = 0;
  // Hands a service or reprogramming answer of node `nodeID` to the
  // listeners; returns at once (the listeners run on their own thread).
  virtual void PostServiceResponse(uint32_t nodeID, std::shared_ptr<ServiceResponse> response) = 0;
};

}  // namespace velmora
