// Which configuration of a node paces a spectrum plot's channel, so that its
// sampling frequency gives the frequency axis its scale. Window-free.
#pragma once

#include <cstdint>
#include <functional>

#include "data/ConfigType.h"
#include "dll/ChannelSelection.h"

namespace velmora {
class VelmoraConfig;
}

struct SpectrumPacing {
  velmora::ConfigType type = velmora::ConfigType::GlobalSamplingConfig;
  uint32_t instance = 0;  // the sensor ID the library's rate lookup takes
  int32_t channel = -1;   // its instance; -1 any
};

// The configuration for the channel of a graph of this value type and index;
// `has(type, instance)` tells whether the node's received configuration holds
// that record, `adc2Instance()` gives the ADC2Config group of the index.
SpectrumPacing PacingConfiguration(velmora::ValueType type, uint32_t index,
                                   const std::function<bool(velmora::ConfigType, uint32_t)>& has,
                                   const std::function<uint32_t()>& adc2Instance);

// The position in the ADC2Config's group list of the group that samples
// analogue input `adcIndex` (its first input descriptor whose sampling
// channel has a group); 0 when none does or there is no ADC2Config.
uint32_t ADC2ConfigInstance(const velmora::VelmoraConfig& config, uint32_t adcIndex);

// The rate a spectrum plots against: the node's own when above 0, else the
// replay setting for a replayed log, else 200 samples per second.
double SpectrumSamplingRate(double nodeRate, bool replayPort, int32_t replayRate);
