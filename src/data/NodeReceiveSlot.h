#pragma once
// What the receive road writes for every message of one node: its last
// sequence number, the time of its last sample and its battery state. A
// transformer keeps one per node at a fixed address for its own life:
// forgetting the node empties it and never frees it, so that the node's
// decoding state (NodeDecodingState.h) can carry its address and a message's
// timing and status stages reach it without looking the node up in a map
// per message. Every member is guarded by the transformer's store lock.

#include <cstdint>
#include <optional>

#include "data/BatteryState.h"

namespace velmora {

struct NodeReceiveSlot {
  // The sequence number of the node's last message with samples; 0 before
  // one (a recorded 0 reads the same).
  uint32_t lastSn = 0;
  // The time of the node's last sample kept; empty before one.
  std::optional<double> lastTimestamp;
  // Made on the node's first configuration or status values.
  std::optional<BatteryState> battery;
};

}  // namespace velmora
