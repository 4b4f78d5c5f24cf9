// The configuration set's axis blocks (generic blocks of axis descriptors),
// its other generic blocks and the readable listings built from them.

#include <algorithm>
#include <stdexcept>

#include "data/ConfigRecordTable.h"
#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora {
namespace {

// Looks up the stored record of `type` and views it as a block of axis descriptors. The result is
// null when the type is absent, when its pointer is null and when the record is of another class,
// so a single null test in the callers covers these cases. The pointer is borrowed from the record
// and must not outlive it.
const GenericSensorConfig* Block(const VelmoraConfigData& data, ConfigType type) {
  const auto it = data.configs.find(type);
  return it == data.configs.end() ? nullptr
                                  : dynamic_cast<const GenericSensorConfig*>(it->second.get());
}

// The first descriptor of `kind` for `sensorID` in the block of `type`, as R.
template <class R>
const R& AxisDescriptor(const VelmoraConfigData& data, ConfigType type,
                        AxisConfigDescriptorType kind, uint32_t sensorID, const char* name) {
  // A missing block and a block without a matching descriptor both end in std::runtime_error, with
  // different texts, so callers never have to test the returned reference.
  const GenericSensorConfig* block = Block(data, type);
  if (block == nullptr) {
    throw std::runtime_error(std::string(name) + " not found");
  }
  for (const auto& d : block->axisConfigs) {
    if (d && d->GetDescriptorType() == kind && d->GetSensorID() == sensorID) {
      // The first match decides: if its class is not R, the reference cast throws std::bad_cast
      // and later descriptors are not tried.
      return dynamic_cast<const R&>(*d);
    }
  }
  throw std::runtime_error(std::string(name) + " for sensorID not found");
}

// The single-axis lookups narrow the choice by instance: -1 any, n > 0 the
// descriptors whose mask has bit n-1.
template <class R>
const R& SingleAxisDescriptor(const VelmoraConfigData& data, AxisConfigDescriptorType kind,
                              uint32_t sensorID, int32_t instance, const char* name) {
  const GenericSensorConfig* block = Block(data, ConfigType::SingleAxisConfig);
  if (block == nullptr) {
    throw std::runtime_error(std::string(name) + " not found");
  }
  // Remembers that the sensor was there under another instance, so that the error text can tell an
  // unmatched instance from an unknown sensor.
  bool sensorSeen = false;
  for (const auto& d : block->axisConfigs) {
    if (!d || d->GetDescriptorType() != kind || d->GetSensorID() != sensorID) continue;
    sensorSeen = true;
    // The range test has to come before the shift, because shifting a 32-bit value by a negative
    // count or by 32 and more is undefined. Instance 3 tests 1 << 2 = 4: a mask of 5 (bits 0 and
    // 2) fits, a mask of 2 does not. Instance 0 and values below -1 fit nothing.
    const bool fits = instance == -1 || (instance > 0 && instance <= 32 &&
                                         (d->GetInstanceMask() & (1u << (instance - 1))) != 0);
    if (fits) {
      return dynamic_cast<const R&>(*d);
    }
  }
  throw std::runtime_error(std::string(name) + " " + (sensorSeen ? "instance" : "sensorID") +
                           "type not found");
}

// Feeds one sampler into both derived values. Its channel enters the channel map whenever it
// samples; its modulo counts only if it also transmits and `globalOn` is set.
void AddSamplerChannel(VelmoraConfigData& data, const SamplerConfig& s, bool globalOn,
                       uint32_t& lowest) {
  if (s.enableSampling) {
    const ChannelPair c = s.GetChannel();
    data.MergeChannelMap(c.first, c.second);
  }
  // A `lowest` of 0 means that no modulo has been taken yet, so the first one is accepted as it
  // is: modulos 4, 2, 8 in turn leave 4, 2, 2.
  if (globalOn && s.enableSampling && s.enableTransmit && (lowest == 0 || s.mod < lowest)) {
    lowest = s.mod;
  }
}

}  // namespace

// Gives one ID per Configuration descriptor, so a sensor with two such descriptors appears twice.
// Null entries and other kinds are passed over, and a record that is not an axis block yields an
// empty list.
std::vector<uint32_t> VelmoraConfigData::ConfigurationSensorIDs(const AbstractConfig& record) {
  std::vector<uint32_t> ids;
  if (const auto* block = dynamic_cast<const GenericSensorConfig*>(&record)) {
    for (const auto& d : block->axisConfigs) {
      if (d && d->GetDescriptorType() == AxisConfigDescriptorType::Configuration) {
        ids.push_back(d->GetSensorID());
      }
    }
  }
  return ids;
}

// Adds to `channelMap` and `lowestModulo` without clearing them, so values left by an earlier step
// take part in the minimum. OtherAxisConfig needs its own pass because its sampler is not the
// descriptor itself but sits in the descriptor's specific settings.
void VelmoraConfigData::BuildAxisChannels(bool globalOn) {
  for (ConfigType t : {ConfigType::SingleAxisConfig, ConfigType::DualAxisConfig,
                       ConfigType::TripleAxisConfig, ConfigType::QuadAxisConfig}) {
    const GenericSensorConfig* block = Block(*this, t);
    if (block == nullptr) continue;
    for (const auto& d : block->axisConfigs) {
      if (!d || d->GetDescriptorType() != AxisConfigDescriptorType::Configuration) continue;
      if (const auto* s = dynamic_cast<const SamplerConfig*>(d.get())) {
        AddSamplerChannel(*this, *s, globalOn, lowestModulo);
      }
    }
  }
  if (const GenericSensorConfig* block = Block(*this, ConfigType::OtherAxisConfig)) {
    for (const auto& d : block->axisConfigs) {
      const auto* other = dynamic_cast<const OtherAxisConfig*>(d.get());
      // The cast of a null entry is null too, so this first test covers empty entries as well as
      // descriptors of another class.
      if (other == nullptr ||
          other->GetDescriptorType() != AxisConfigDescriptorType::Configuration ||
          other->GetSensorID() != 2) {
        continue;
      }
      // Sensor ID 2 alone is not enough: settings that are absent or of another class add no
      // channel.
      if (const auto* gps =
              dynamic_cast<const GPSConfiguration*>(other->specificSensorSettings.get())) {
        AddSamplerChannel(*this, *gps, globalOn, lowestModulo);
      }
    }
  }
}

// The record supplies its own channel map, which is merged whatever `globalOn` says; the flag only
// governs the modulo search over the groups, which follows the same rule as for the axis samplers.
void VelmoraConfigData::BuildADC2Channels(bool globalOn) {
  const auto it = configs.find(ConfigType::ADC2Config);
  const auto* adc2 =
      it == configs.end() ? nullptr : dynamic_cast<const ADC2Config*>(it->second.get());
  if (adc2 == nullptr) return;
  for (const auto& [number, channel] : adc2->GetChannelMap()) {
    MergeChannelMap(number, channel);
  }
  for (const ADCGroupDescriptor& g : adc2->groups) {
    if (globalOn && g.enableSampling && g.enableTransmit &&
        (lowestModulo == 0 || g.mod < lowestModulo)) {
      lowestModulo = g.mod;
    }
  }
}

bool VelmoraConfig::HasConfig(ConfigType type, int32_t sensorID,
                              AxisConfigDescriptorType kind) const {
  // For other types `sensorID` and `kind` play no part; a stored record is enough. An axis type,
  // by contrast, needs at least one descriptor of the wanted kind, so an empty block counts as
  // absent.
  if (!IsAxisConfigType(type)) {
    return data_->configs.count(type) > 0;
  }
  const auto it = data_->configs.find(type);
  // The bounds protect the narrowing cast below: without them a sensorID of 258 would become 2 and
  // match the wrong sensor.
  if (it == data_->configs.end() || sensorID < -1 || sensorID > 255) {
    return false;
  }
  const auto* block = dynamic_cast<const GenericSensorConfig*>(it->second.get());
  if (block == nullptr) {
    return false;
  }
  return std::any_of(block->axisConfigs.begin(), block->axisConfigs.end(), [&](const auto& d) {
    return d && d->GetDescriptorType() == kind &&
           (sensorID == -1 || d->GetSensorID() == static_cast<uint8_t>(sensorID));
  });
}

std::vector<uint32_t> VelmoraConfig::GetInstances(ConfigType type, uint32_t sensorID,
                                                  AxisConfigDescriptorType kind) const {
  std::vector<uint32_t> instances;
  const GenericSensorConfig* block = IsAxisConfigType(type) ? Block(*data_, type) : nullptr;
  if (block == nullptr || sensorID > 255) {
    return instances;
  }
  for (const auto& d : block->axisConfigs) {
    if (!d || d->GetDescriptorType() != kind || d->GetSensorID() != sensorID) continue;
    const uint32_t mask = d->GetInstanceMask();
    // Turns bits 0 to 7 into instance numbers from 1, skipping those already listed. Masks 5 and
    // then 6 give 1, 3 and then only 2, so the result is in order of discovery, not sorted.
    for (uint32_t i = 0; i < 8; ++i) {
      if ((mask & (1u << i)) != 0 &&
          std::find(instances.begin(), instances.end(), i + 1) == instances.end()) {
        instances.push_back(i + 1);
      }
    }
  }
  return instances;
}

// Expects an axis block. For another type that is already stored, HasConfig ignores the kind and
// returns true, and the reference casts below then throw std::bad_cast.
void VelmoraConfig::KeepOldDescriptors(AbstractConfig& incoming) const {
  const ConfigType type = incoming.GetConfigType();
  if (!HasConfig(type, -1, AxisConfigDescriptorType::Configuration)) {
    return;
  }
  auto& fresh = dynamic_cast<GenericSensorConfig&>(incoming);
  const auto& old = dynamic_cast<const GenericSensorConfig&>(*data_->configs.at(type));
  for (const auto& d : old.axisConfigs) {
    if (!d) continue;
    // Sensor, kind and mask must all agree. A stored Configuration of sensor 3 with mask 1
    // therefore survives an incoming one with mask 2. Since `fresh` grows during the loop, a
    // second stored descriptor with the same three values counts as replaced.
    const bool replaced =
        std::any_of(fresh.axisConfigs.begin(), fresh.axisConfigs.end(), [&](const auto& n) {
          return n && n->GetSensorID() == d->GetSensorID() &&
                 n->GetDescriptorType() == d->GetDescriptorType() &&
                 n->GetInstanceMask() == d->GetInstanceMask();
        });
    if (!replaced) {
      // Kept descriptors go behind the incoming ones, so the lookups that take the first match
      // prefer the new ones.
      fresh.axisConfigs.push_back(d);
    }
  }
}

// The two errors separate a type that can never have an axis block from one whose block is not
// stored.
const GenericSensorConfig& VelmoraConfig::GetGenericSensorConfig(ConfigType type) const {
  if (!IsAxisConfigType(type)) {
    throw std::runtime_error("Unknown GenericSensorConfig type");
  }
  const GenericSensorConfig* block = Block(*data_, type);
  if (block == nullptr) {
    throw std::runtime_error("GenericSensorConfig not found");
  }
  return *block;
}

const SingleAxisConfig& VelmoraConfig::GetSingleAxisConfig(uint32_t sensorID,
                                                           int32_t instance) const {
  return SingleAxisDescriptor<SingleAxisConfig>(*data_, AxisConfigDescriptorType::Configuration,
                                                sensorID, instance, "SingleAxisConfig");
}
const SingleAxisCapability& VelmoraConfig::GetSingleAxisCapability(uint32_t sensorID,
                                                                   int32_t instance) const {
  return SingleAxisDescriptor<SingleAxisCapability>(*data_, AxisConfigDescriptorType::Capability,
                                                    sensorID, instance, "SingleAxisCapability");
}
const DualAxisConfig& VelmoraConfig::GetDualAxisConfig(uint32_t sensorID) const {
  return AxisDescriptor<DualAxisConfig>(*data_, ConfigType::DualAxisConfig,
                                        AxisConfigDescriptorType::Configuration, sensorID,
                                        "DualAxisConfig");
}
const TripleAxisConfig& VelmoraConfig::GetTripleAxisConfig(uint32_t sensorID) const {
  return AxisDescriptor<TripleAxisConfig>(*data_, ConfigType::TripleAxisConfig,
                                          AxisConfigDescriptorType::Configuration, sensorID,
                                          "TripleAxisConfig");
}
const QuadAxisConfig& VelmoraConfig::GetQuadAxisConfig(uint32_t sensorID) const {
  return AxisDescriptor<QuadAxisConfig>(*data_, ConfigType::QuadAxisConfig,
                                        AxisConfigDescriptorType::Configuration, sensorID,
                                        "QuadAxisConfig");
}
const OtherAxisConfig& VelmoraConfig::GetOtherAxisConfig(uint32_t sensorID) const {
  return AxisDescriptor<OtherAxisConfig>(*data_, ConfigType::OtherAxisConfig,
                                         AxisConfigDescriptorType::Configuration, sensorID,
                                         "OtherAxisConfig");
}
// Capabilities share the block of type OtherAxisConfig with the configurations; only the
// descriptor kind tells them apart.
const OtherAxisCapability& VelmoraConfig::GetOtherAxisCapability(uint32_t sensorID) const {
  return AxisDescriptor<OtherAxisCapability>(*data_, ConfigType::OtherAxisConfig,
                                             AxisConfigDescriptorType::Capability, sensorID,
                                             "OtherAxisCapability");
}

void VelmoraConfigData::AppendAxisSummaries(std::wstring& out, uint16_t rate) const {
  // The order of this list is the order of the text, and only these three types contribute to it.
  for (ConfigType t :
       {ConfigType::TripleAxisConfig, ConfigType::SingleAxisConfig, ConfigType::OtherAxisConfig}) {
    if (const GenericSensorConfig* block = Block(*this, t)) {
      out += block->ToSimpleString(rate);
    }
  }
}

void VelmoraConfigData::AppendAnalogInputs(std::wstring& out, uint16_t rate) const {
  const auto adcIt = configs.find(ConfigType::ADC2Config);
  const auto boardIt = configs.find(ConfigType::KrynBoardConfig);
  // The listing joins both records, so nothing at all is written, not even the closing voltage
  // line, unless both are present.
  if (adcIt == configs.end() || boardIt == configs.end()) return;
  const auto* adc2 = dynamic_cast<const ADC2Config*>(adcIt->second.get());
  const auto* boards = dynamic_cast<const KrynBoardConfig*>(boardIt->second.get());
  if (adc2 == nullptr || boards == nullptr) return;

  // Each board exactly once: stacked boards by ascending position (equal
  // positions in record order), then boards without a position (0), so that
  // the inputs of the stacked boards keep their numbers.
  std::vector<const IndustrialBoardNonDiff*> order;
  for (const auto& b : boards->nonDiffBoard) order.push_back(&b);
  auto rank = [](const IndustrialBoardNonDiff* b) {
    return b->stackPosition == 0 ? 256u : static_cast<uint32_t>(b->stackPosition);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const auto* a, const auto* b) { return rank(a) < rank(b); });

  // Counts channels across all boards in sorted order. With boards at positions 2 and 1 of four
  // channels each, position 1 takes inputs 0 to 3 and position 2 takes 4 to 7; index 5 is then the
  // second channel of the latter, printed as "Analog Input 6".
  uint32_t input = 0;
  for (const IndustrialBoardNonDiff* board : order) {
    for (const ChannelConfig& channel : board->channelConfig) {
      const auto in = std::find_if(adc2->inputs.begin(), adc2->inputs.end(),
                                   [&](const auto& d) { return d.inputADCIndex == input; });
      if (in != adc2->inputs.end()) {
        // The input names its group through `samplingChannel`; an input whose group is not found
        // is left out of the text.
        const auto group =
            std::find_if(adc2->groups.begin(), adc2->groups.end(),
                         [&](const auto& g) { return g.samplingChannel == in->samplingChannel; });
        if (group != adc2->groups.end()) {
          out += L"  Analog Input " + std::to_wstring(input + 1) + L": " +
                 group->ToSimpleString(rate) + in->ToSimpleString() + channel.ToSimpleString() +
                 L"\n";
        }
      }
      // Advances even when nothing was printed, because the number belongs to the channel's place
      // on the boards. Counting only printed inputs would pair later channels with the wrong ADC
      // index.
      ++input;
    }
  }
  out += boards->voltageIEPE.ToSimpleString() + L"\n";
}

}  // namespace velmora
