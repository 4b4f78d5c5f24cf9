#pragma once
// Selection of one value (or one value group) of a sample: the group, the
// element within it, a channel number, and whether the group's norm, the
// Euler angles or the spectrum is wanted.

#include <cstdint>
#include <string>

namespace velmora {

struct Sample;

// The value group of a sample; the names are the GUI's tokens for them.
enum class ValueType : uint32_t {
  Disabled = 0,
  Acceleration = 1,
  Compass = 2,
  Gyroscope = 3,
  Temperature = 4,
  AccelerationHighG = 5,
  Pressure = 6,
  IMA = 7,
  ADC = 8,
  Quaternion = 9,  // the orientation quaternion and its Euler angles
  Status = 10,     // status values, RSSI and the lost-sample count
  GPS = 11,
  Custom = 12,
  // 13 is unassigned.
  PDR = 14,  // a dead-reckoning step record, not a sample value
};

enum class GroupFunction : uint32_t {
  None = 0,   // one element
  Norm = 1,   // the Euclidean norm of the group
  Euler = 2,  // Euler angles instead of quaternion components; else as None
};

enum class ValueFunction : uint32_t {
  None = 0,  // the value itself
  FFT = 1,   // its spectrum
};

struct ChannelSpec {
  ChannelSpec() = default;
  // Note the order: groupFunction before valueFunction.
  ChannelSpec(ValueType valueType, uint32_t index, uint32_t channel, GroupFunction groupFunction,
              ValueFunction valueFunction);

  // "valueType:index:channel:valueFunction" in decimal; the group function is
  // not part of it.
  const std::wstring ToString() const;
  // Orders by channel, groupFunction, index, valueType, valueFunction.
  bool operator<(const ChannelSpec& other) const;

  ValueType valueType = ValueType::Disabled;
  // Axis, quaternion component or Euler angle, status or GPS value number,
  // element of a vector.
  uint32_t index = 0;
  // Custom channel number; for status values 0 the converted value, else the raw one.
  uint32_t channel = 0;
  ValueFunction valueFunction = ValueFunction::None;
  GroupFunction groupFunction = GroupFunction::None;
};

// Reads the value that `spec` selects from `sample`: true and `value` set when
// the sample holds it; false otherwise, `value` then being a quiet NaN. Only
// ValueFunction::None is served. Keeps no state.
bool DataGetValue(const Sample& sample, const ChannelSpec& spec, double& value);

}  // namespace velmora
