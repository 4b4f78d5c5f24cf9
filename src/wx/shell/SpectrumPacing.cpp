/*
 * Chooses the record that sets a plot channel's rate by asking the caller's `has` for candidates
 * in a fixed order of preference. Most sensor types are answered from a table, the rest from a
 * switch. For ADC the caller's `adc2Instance` supplies the group, a number that ADC2ConfigInstance
 * can work out from the received configuration. The functions keep no state, so the order of the
 * candidates is all that decides.
 */
#include "wx/shell/SpectrumPacing.h"

#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"

namespace {

using velmora::ConfigType;

struct PacingRow {
  velmora::ValueType type;
  // The instances of the first record tried, each when present.
  ConfigType first;
  // Order is preference: the first instance present wins. The list only refers to its array, which
  // lives as long as the row because the table is initialised in place at namespace scope.
  std::initializer_list<uint32_t> instances;
  // Tried next when present (None: no such step).
  ConfigType second;
  // When nothing else is present.
  ConfigType fallback;
  // Returned without asking `has`, so the caller may get a record the node never sent.
  uint32_t fallbackInstance;
};

// One row per value type whose channel a sensor record paces; ADC, pressure
// and high-g acceleration have rules of their own below.
const PacingRow kPacingRows[] = {
    {velmora::ValueType::Acceleration,
     ConfigType::TripleAxisConfig,
     {0, 5, 8},
     ConfigType::AccelConfigExt,
     ConfigType::AccelConfig,
     0},
    {velmora::ValueType::Compass,
     ConfigType::TripleAxisConfig,
     {2, 7},
     ConfigType::None,
     ConfigType::CompassConfig,
     0},
    {velmora::ValueType::Gyroscope,
     ConfigType::TripleAxisConfig,
     {1, 6, 9},
     ConfigType::None,
     ConfigType::GyroConfig,
     0},
    {velmora::ValueType::Temperature,
     ConfigType::SingleAxisConfig,
     {1, 4, 5},
     ConfigType::None,
     ConfigType::TemperatureConfig,
     0},
};

}  // namespace

SpectrumPacing PacingConfiguration(velmora::ValueType type, uint32_t index,
                                   const std::function<bool(ConfigType, uint32_t)>& has,
                                   const std::function<uint32_t()>& adc2Instance) {
  for (const PacingRow& row : kPacingRows) {
    if (row.type != type) continue;
    // With only instances 5 and 8 of TripleAxisConfig present, acceleration gets instance 5 and
    // AccelConfigExt is not asked for.
    for (const uint32_t instance : row.instances) {
      if (has(row.first, instance)) return {row.first, instance, -1};
    }
    if (row.second != ConfigType::None && has(row.second, 0)) return {row.second, 0, -1};
    return {row.fallback, row.fallbackInstance, -1};
  }
  switch (type) {
    case velmora::ValueType::AccelerationHighG: return {ConfigType::TripleAxisConfig, 3, -1};
    case velmora::ValueType::Pressure:
      // Instance 0 is the answer when 3 is missing, whether or not 0 is present.
      return {ConfigType::SingleAxisConfig, has(ConfigType::SingleAxisConfig, 3) ? 3u : 0u, -1};
    case velmora::ValueType::ADC:
      // `adc2Instance` is called only once the record is known to be present.
      if (has(ConfigType::ADC2Config, 0)) return {ConfigType::ADC2Config, adc2Instance(), -1};
      // Channels count from 1 here, so graph index 0 gives channel 1; -1 would mean any.
      if (has(ConfigType::SingleAxisConfig, 2))
        return {ConfigType::SingleAxisConfig, 2, static_cast<int32_t>(index + 1)};
      if (has(ConfigType::ADCConfig, 0)) return {ConfigType::ADCConfig, 0, -1};
      return {};
    default: return {};
  }
}

uint32_t ADC2ConfigInstance(const velmora::VelmoraConfig& config, uint32_t adcIndex) {
  const auto adc2 =
      std::dynamic_pointer_cast<velmora::ADC2Config>(config.GetConfig(ConfigType::ADC2Config));
  // The cast gives null both for a missing record and for one of another type.
  if (!adc2) return 0;
  for (const velmora::ADCInputDescriptor& input : adc2->inputs) {
    if (input.inputADCIndex != adcIndex) continue;
    for (size_t g = 0; g < adc2->groups.size(); ++g) {
      // Groups sampling channels 3 and 7 and an input on channel 7 give 1. Without a match the
      // search goes on with the next descriptor of the same input. The result 0 means either the
      // first group or none.
      if (adc2->groups[g].samplingChannel == input.samplingChannel) return static_cast<uint32_t>(g);
    }
  }
  return 0;
}

double SpectrumSamplingRate(double nodeRate, bool replayPort, int32_t replayRate) {
  // A NaN rate fails this test too and takes the fallback.
  if (nodeRate > 0) return nodeRate;
  return replayPort ? replayRate : 200.0;
}
