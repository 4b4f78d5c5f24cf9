#pragma once
// The listener that feeds a data source's traffic to its transformer and,
// through it, to the source's node validator: received configuration sets,
// command responses and service responses, and every configuration set
// written to a node. Samples pass it by (the data path times them directly).
//
// The transformer creates it and owns it; the listener holds a plain pointer
// back, so the owning source keeps the transformer alive while the listener
// can still be called. It keeps no state and takes no lock of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dll/StreamListener.h"

namespace velmora {

class TransformSample;

class TransformListener : public StreamListener {
public:
  explicit TransformListener(TransformSample* owner);

  using StreamListener::Received;
  // Merges every configuration set (and drops the node's cached timing),
  // then handles every command response, then lets the validator ask for
  // what is still unknown about the node. Empty vectors count as empty.
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  // A set was written to the node: its types are asked for again (and the
  // global sampling record with a radio record, unless the node is a gateway).
  void SendConfig(const std::wstring& port, uint32_t node,
                  std::shared_ptr<VelmoraConfig> config) const override;
  void SendCommand(const std::wstring& port, uint32_t node,
                   std::shared_ptr<VelmoraCommands> commands) const override;
  // Version and serial-number responses update the node's identity; every
  // response refreshes the node's derived state and reaches the validator.
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) const override;

private:
  void receivedConfig(uint32_t node, std::shared_ptr<VelmoraConfig> config) const;
  void receivedCommand(uint32_t node, std::shared_ptr<VelmoraCommands> commands) const;

  TransformSample* transformer;
};

}  // namespace velmora
