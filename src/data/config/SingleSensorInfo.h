#pragma once
// What the node's single-value sensors can do, by sensor ID: highest rate,
// resolution (also the width of the offset and scale fields of their
// records) and conversion factor (physical unit per raw count).
//
//   0 barometer (25 Hz)      3 barometer (100 Hz)
//   1, 4, 5 temperature      2 data-acquisition channel
//   6-255 unknown: rate 0, 8 bits, factor 1.0

#include <cstdint>

namespace velmora {

struct SingleSensorInfo {
  uint32_t maxRate = 0;     // Hz
  uint32_t resolution = 8;  // bits
  double factor = 1.0;

  // An unknown sensor ID logs "unknown sensorID= " at threshold 1.
  explicit SingleSensorInfo(uint8_t sensorID);

  static bool IsKnown(uint8_t sensorID) { return sensorID <= 5; }
};

}  // namespace velmora
