#pragma once
// One status measurement of a node (battery, temperatures, power input,
// consumption, charge current) as it sits in a sample's status map.

#include <cstdint>
#include <map>

namespace velmora {

struct StatusValue {
  // 0: decoded from the fixed 3-byte legacy layout; 1: from the 2-byte
  // measurement-id layout.
  uint8_t statusVersion = 0;
  // The scaled value.
  double value = 0.0;
  // The value's field as transmitted.
  uint32_t raw = 0;
};

// Keyed by status key: 0, 2, 4 for the legacy layout, the measurement id
// (0 to 7) for the measurement-id layout, 9 for the battery percentage.
using StatusMap = std::map<int32_t, StatusValue>;

}  // namespace velmora
