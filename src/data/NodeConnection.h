#pragma once
// What a data source's node validator and transformer need of the live link
// that carries the source's traffic: its port name, the three ways to write
// to a node, and the event loop its request timers run on. The node
// connection implements it; a source without a link (log replay, conversion)
// has none.

#include <cstdint>
#include <string>

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace velmora {

class VelmoraConfig;
struct VelmoraCommands;
struct ServiceRequest;

class NodeConnection {
public:
  virtual ~NodeConnection() = default;

  // The link's port name (the name of its connection settings).
  virtual std::wstring GetName() const = 0;
  // Writes a configuration set (requests included) to a node (0xFFFF:
  // broadcast); true when it went to the link. An empty set is refused.
  virtual bool WriteConfig(const VelmoraConfig& config, uint32_t nodeID) = 0;
  // Writes a command container to a node; true when it went to the link.
  virtual bool WriteCommand(const VelmoraCommands& commands, uint32_t nodeID) = 0;
  // Writes a service-access request to a node under a fresh request ID; true
  // when it went to the link.
  virtual bool WriteServiceRequest(const ServiceRequest& request, uint32_t nodeID) = 0;
  // The event loop of the "Serial" I/O thread, on which the validator's
  // timers are made. It must outlive every timer made on it.
  virtual boost::asio::io_context& GetTimerContext() = 0;

protected:
  NodeConnection() = default;
  NodeConnection(const NodeConnection&) = default;
  NodeConnection& operator=(const NodeConnection&) = default;
};

}  // namespace velmora
