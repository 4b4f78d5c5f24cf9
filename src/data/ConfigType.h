#pragma once
// Configuration types: a record's type is also its bit in the type field of a
// configuration message and its key in a configuration set.

#include <cstdint>
#include <string>

namespace velmora {

enum class ConfigType : uint32_t {
  RadioConfig = 0,
  GlobalSamplingConfig = 1,
  AccelConfig = 2,
  CompassConfig = 3,
  TripleAxisConfig = 4,
  StatusConfig = 5,
  HeartBeatConfig = 6,
  TemperatureConfig = 7,
  CorrelationConfig = 8,
  LoggingConfig = 9,
  IMAConfig = 10,
  RTCConfig = 11,
  SingleAxisConfig = 12,
  GyroConfig = 13,
  QuadAxisConfig = 14,
  ADCConfig = 15,
  DetectionConfig = 16,
  ADC2Config = 17,
  AccelConfigExt = 18,
  CompassConfigExt = 19,  // named, but no record class
  DualAxisConfig = 20,
  KrynBoardConfig = 21,
  OtherAxisConfig = 22,
  Unknown = 23,  // GetConfigType of a name that is not in the table
  Custom = 24,   // marks a custom channel in a channel layout
  None = 255,
};

constexpr uint32_t kConfigTypeCount = 23;  // types 0..22

// The name of a type ("RadioConfig" ... "OtherAxisConfig"), "0xFF" for None,
// "" for any other value.
std::wstring ConfigTypeName(ConfigType type);
// The type of a name; ConfigType::Unknown for a name that is not a type's.
ConfigType ConfigTypeFromName(const std::wstring& name);

}  // namespace velmora
