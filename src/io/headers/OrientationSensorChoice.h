#pragma once
// Which sensor of a node's configuration feeds each input of its orientation
// engine: the first three-axis sensor of each kind that the configuration
// describes, else the node's legacy record of that kind.
//
// Per input the result is
//   - the sensor ID of the first three-axis descriptor found (in the order
//     below) when its sampler both samples and transmits, else 10 (off);
//     later IDs are not tried;
//   - without one, 11 (the legacy sensor) when the legacy record both
//     samples and transmits, else 10;
//   - with neither, 255: the configuration says nothing about it, the
//     engine keeps its present choice.
// Looked for: accelerometer IDs 0, 5, 8, then the accelerometer record and
// its extended form; compass IDs 2, 7, then the compass record; gyroscope
// IDs 1, 6, 9, then the gyroscope record.

#include <cstdint>

namespace velmora {

class VelmoraConfig;

struct OrientationSensorChoice {
  static constexpr uint8_t kOff = 10;
  static constexpr uint8_t kLegacy = 11;
  static constexpr uint8_t kUnchanged = 255;

  uint8_t accelerometer = kUnchanged;
  uint8_t compass = kUnchanged;
  uint8_t gyroscope = kUnchanged;

  static OrientationSensorChoice Of(const VelmoraConfig& config);

  bool operator==(const OrientationSensorChoice&) const = default;
};

}  // namespace velmora
