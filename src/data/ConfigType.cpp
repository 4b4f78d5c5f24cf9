/*
 * Translates between configuration types and their names through one table, so both directions
 * agree for types 0 to 22.
 */
#include "data/ConfigType.h"

#include <array>

namespace velmora {

namespace {
// A name's position is its type's number, so the order must follow the enum. With too few names
// the last entries would be null pointers, which the lookups below cannot take.
constexpr std::array<const wchar_t*, kConfigTypeCount> kNames = {
    L"RadioConfig",       L"GlobalSamplingConfig", L"AccelConfig",     L"CompassConfig",
    L"TripleAxisConfig",  L"StatusConfig",         L"HeartBeatConfig", L"TemperatureConfig",
    L"CorrelationConfig", L"LoggingConfig",        L"IMAConfig",       L"RTCConfig",
    L"SingleAxisConfig",  L"GyroConfig",           L"QuadAxisConfig",  L"ADCConfig",
    L"DetectionConfig",   L"ADC2Config",           L"AccelConfigExt",  L"CompassConfigExt",
    L"DualAxisConfig",    L"KrynBoardConfig",      L"OtherAxisConfig"};
}  // namespace

std::wstring ConfigTypeName(ConfigType type) {
  const auto v = static_cast<uint32_t>(type);
  if (v < kNames.size()) {
    return kNames[v];
  }
  if (type == ConfigType::None) {
    return L"0xFF";
  }
  return {};
}

// The match is exact and case-sensitive. "0xFF" is not in the table, so it gives Unknown rather
// than None.
ConfigType ConfigTypeFromName(const std::wstring& name) {
  for (uint32_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) {
      return static_cast<ConfigType>(i);
    }
  }
  return ConfigType::Unknown;
}

}  // namespace velmora
