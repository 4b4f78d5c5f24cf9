#pragma once
// What the receive road needs of the connection that carries a node's
// traffic: the node's reliable-transport handler, the request that a service
// answer belongs to, the way typed service and reprogramming answers go to the
// listeners, and for the reliable transport the link's writer, the data path
// of a reassembled message and the port name. The node connection implements
// it; the receive stages (io/ReceivePipeline.h) and the transport handler
// call it. The header parsers never do: they only parse.
//
// The stages call these on the thread that delivers the message and hold no
// lock of their own while they do.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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

  // Frames and sends one message: the chain of `headers` followed by
  // `payload`. False when the link cannot carry it. A transport handler calls
  // it with one of its own locks held, and its two sides may call it from two
  // threads at once, so it must neither block on the handler nor call back
  // into it.
  virtual bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                            const std::vector<uint8_t>& payload) = 0;
  // The data path of one message whose header chain is already in `headers`:
  // its payload is bytes[start, end). Called by the transport handler for
  // each reassembled message, holding none of its locks. True when handled;
  // may throw (the exception reaches the caller of the receive road).
  virtual bool ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers,
                                    const std::vector<uint8_t>& bytes, size_t start,
                                    size_t end) = 0;
  // The port name: part of a transport handler's thread name and log lines.
  virtual std::wstring GetName() const = 0;
};

}  // namespace velmora
