#pragma once
// What the node's three-axis sensors can do, by sensor ID: highest rate,
// resolution, and the measuring range a requested range snaps to with its
// conversion factor (physical unit per raw count).
//
//   0, 5, 8 accelerometers (g)      1, 6, 9 gyroscopes (deg/s)
//   2, 7 compasses (gauss)          3 high-g accelerometer (g)
//   4 and 10-255 unknown: rate 0, 8 bits, factor 1.0, the range as requested

#include <cstdint>

namespace velmora {

struct TripleSensorInfo {
  uint32_t maxRate = 0;     // Hz
  uint32_t resolution = 8;  // bits
  double factor = 1.0;
  uint16_t range = 0;

  // A requested range of 0 gives range 0 with the factor of the lowest range.
  // An unknown sensor ID logs "unknown sensorID= " at threshold 1.
  TripleSensorInfo(uint8_t sensorID, uint16_t requestedRange);

  static bool IsKnown(uint8_t sensorID) { return sensorID <= 9 && sensorID != 4; }
};

}  // namespace velmora
