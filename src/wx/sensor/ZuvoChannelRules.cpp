/*
 * Translates between the item list of a data-acquisition channel and the choices of its page, and
 * derives limits, sampling channels and supply settings from the configuration records.
 * ViewZuvoChannel and WriteZuvoFrontEnd are counterparts: both express a front end through the
 * input stage's selector, the current source and the 200 ohm input flag, so a change to one
 * encoding must be made in both. ZuvoLimits supplies the bounds that ZuvoCurrentAccepted and
 * ZuvoGainAccepted test. For the supplies, typed voltages go through CheckSupplyVoltages before
 * ApplySupplyVoltages stores them. Items are shared objects, so the writing functions change them
 * in place.
 */
#include "wx/sensor/ZuvoChannelRules.h"

#include <cmath>
#include <set>

#include "data/VelmoraConfig.h"
#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQChannelCapability.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "data/config/ZuvoDAQSettings.h"
#include "wx/sensor/SensorConfigRules.h"

using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::ZuvoDAQDescriptorID;

namespace {

// Values of the input stage's activeFrontEndSelect. Value 1 serves three page choices, which the
// current source and the 200 ohm input flag tell apart.
constexpr uint8_t kZuvoSehvFrontEnd = 1;
constexpr uint8_t kZuvoDlvFrontEnd = 2;
constexpr uint8_t kZuvoDcaFrontEnd = 3;
// Bounds the search for a free sampling channel to the numbers 0 to 255.
constexpr uint32_t kZuvoChannelCount = 256;

// The cast gives null when the item found is not of class Item, so callers test the result before
// writing.
template <class Item>
std::shared_ptr<Item> ZuvoItemOfKind(ZuvoChannelItems& items, ZuvoDAQDescriptorID kind) {
  return std::dynamic_pointer_cast<Item>(GetZuvoChannelConfig(items, static_cast<int>(kind)));
}

// The channel's items, or none when it carries no settings.
const ZuvoChannelItems* ZuvoItemsOf(const velmora::SingleAxisConfig& channel) {
  // The local pointer ends with this function; the address returned is valid only while the record
  // or another owner keeps the settings alive.
  const auto settings =
      std::dynamic_pointer_cast<velmora::ZuvoDAQSettings>(channel.specificSensorSettings);
  return settings ? &settings->channelConfigs : nullptr;
}

// Both sides must agree on enableSampling too, so a record that samples never matches a channel
// that does not.
bool ZuvoSamplesAlike(const velmora::SingleAxisConfig& a, const velmora::SingleAxisConfig& b) {
  return a.mod == b.mod && a.wordSize == b.wordSize && a.enableSampling == b.enableSampling &&
         a.enableTransmit == b.enableTransmit && a.enableLogging == b.enableLogging;
}

}  // namespace

ZuvoChannelView ViewZuvoChannel(const ZuvoChannelItems& items) {
  ZuvoChannelView view;
  uint8_t frontEnd = 0;
  bool currentOn = false;
  bool loopInput = false;
  // The flags for the front end are only collected here and judged after the loop, because the
  // input stage, current source and SEHV items may come in any order.
  for (const auto& item : items) {
    if (!item) continue;
    // The descriptor ID decides each static_cast below, which is valid only if an item reporting
    // an ID has the matching class. A new case must keep that pairing.
    switch (item->GetDescrID()) {
      case ZuvoDAQDescriptorID::InputStage: {
        const auto& stage = static_cast<const velmora::ZuvoDAQChannelConfigInputStage&>(*item);
        view.coupling = stage.selectACDC;
        frontEnd = stage.activeFrontEndSelect;
        break;
      }
      case ZuvoDAQDescriptorID::SEHVFrontEnd:
        loopInput =
            static_cast<const velmora::ZuvoDAQChannelConfigSEHVFrontEnd&>(*item).enable200InputImp;
        break;
      case ZuvoDAQDescriptorID::DLVFrontEnd: {
        const auto& dlv = static_cast<const velmora::ZuvoDAQChannelConfigDLVFrontEnd&>(*item);
        view.lowVoltageSingleEnded = dlv.useSingleEndedMode;
        view.lowVoltage10M = dlv.enable10mInputImp;
        break;
      }
      case ZuvoDAQDescriptorID::DCAFrontEnd: {
        const auto& dca = static_cast<const velmora::ZuvoDAQChannelConfigDCAFrontEnd&>(*item);
        view.chargeSingleEnded = dca.useSingleEndedMode;
        view.chargeRange = dca.rangeSelect;
        break;
      }
      case ZuvoDAQDescriptorID::HardwareGain:
        view.gain = static_cast<const velmora::ZuvoDAQChannelConfigHardwareGain&>(*item).gain;
        break;
      case ZuvoDAQDescriptorID::CurrentSource: {
        const auto& source = static_cast<const velmora::ZuvoDAQChannelConfigCurrentSource&>(*item);
        currentOn = source.enableCurrentSource;
        // The item holds amperes and the view milliamperes: 0.004 becomes about 4.
        view.currentMilliamps = static_cast<double>(source.current) * 1000.0;
        break;
      }
      case ZuvoDAQDescriptorID::UserPower:
        view.userPower =
            static_cast<const velmora::ZuvoDAQChannelConfigUserPower&>(*item).enableUserPower;
        break;
      default: break;
    }
  }
  if (frontEnd == kZuvoSehvFrontEnd) {
    // The current source is tested first, so a channel with both the source and the 200 ohm input
    // on shows as IEPE.
    view.frontEnd = currentOn   ? ZuvoFrontEnd::IEPE
                    : loopInput ? ZuvoFrontEnd::CurrentLoop
                                : ZuvoFrontEnd::HighVoltage;
  } else if (frontEnd == kZuvoDlvFrontEnd) {
    view.frontEnd = ZuvoFrontEnd::LowVoltage;
  } else if (frontEnd == kZuvoDcaFrontEnd) {
    view.frontEnd = ZuvoFrontEnd::Charge;
  }
  return view;
}

void WriteZuvoFrontEnd(ZuvoChannelItems& items, ZuvoFrontEnd frontEnd,
                       const ZuvoFrontEndChoices& choices) {
  auto stage = ZuvoItemOfKind<velmora::ZuvoDAQChannelConfigInputStage>(
      items, ZuvoDAQDescriptorID::InputStage);
  auto source = ZuvoItemOfKind<velmora::ZuvoDAQChannelConfigCurrentSource>(
      items, ZuvoDAQDescriptorID::CurrentSource);
  // Both items are needed by the code below, so without either one no field is written.
  if (!stage || !source) return;
  // Switched off for every choice, since a source left on from IEPE would make a later
  // high-voltage or loop choice read back as IEPE in ViewZuvoChannel. Only the IEPE case turns it
  // on again.
  source->enableCurrentSource = false;
  // Writes the 200 ohm flag in both directions: passing false clears what an earlier current-loop
  // choice left behind.
  const auto sehv = [&](bool loopInput) {
    stage->activeFrontEndSelect = kZuvoSehvFrontEnd;
    if (auto item = ZuvoItemOfKind<velmora::ZuvoDAQChannelConfigSEHVFrontEnd>(
            items, ZuvoDAQDescriptorID::SEHVFrontEnd))
      item->enable200InputImp = loopInput;
  };
  switch (frontEnd) {
    case ZuvoFrontEnd::LowVoltage:
      stage->selectACDC = choices.lowVoltageCouplingAC;
      stage->activeFrontEndSelect = kZuvoDlvFrontEnd;
      if (auto dlv = ZuvoItemOfKind<velmora::ZuvoDAQChannelConfigDLVFrontEnd>(
              items, ZuvoDAQDescriptorID::DLVFrontEnd)) {
        dlv->enable10mInputImp = choices.lowVoltage10M;
        dlv->disableDrivenGuard = false;
        dlv->useSingleEndedMode = choices.lowVoltageSingleEnded;
      }
      break;
    case ZuvoFrontEnd::HighVoltage:
      stage->selectACDC = choices.highVoltageCouplingAC;
      sehv(false);
      break;
    case ZuvoFrontEnd::IEPE:
      stage->selectACDC = true;
      sehv(false);
      // Without a current the source stays off, and ViewZuvoChannel then reports the channel as
      // high voltage.
      if (choices.iepeCurrent) {
        source->enableCurrentSource = true;
        source->current = *choices.iepeCurrent;
      }
      break;
    case ZuvoFrontEnd::Charge:
      stage->selectACDC = false;
      stage->activeFrontEndSelect = kZuvoDcaFrontEnd;
      if (auto dca = ZuvoItemOfKind<velmora::ZuvoDAQChannelConfigDCAFrontEnd>(
              items, ZuvoDAQDescriptorID::DCAFrontEnd)) {
        dca->useSingleEndedMode = choices.chargeSingleEnded;
        dca->rangeSelect = choices.chargeRange;
      }
      break;
    case ZuvoFrontEnd::CurrentLoop:
      stage->selectACDC = false;
      sehv(true);
      break;
    // The input stage keeps its earlier selection; only the current source has been switched off.
    case ZuvoFrontEnd::None: break;
  }
}

void WriteZuvoGain(ZuvoChannelItems& items, uint16_t gain) {
  if (auto item = ZuvoItemOfKind<velmora::ZuvoDAQChannelConfigHardwareGain>(
          items, ZuvoDAQDescriptorID::HardwareGain))
    item->gain = gain;
}

ZuvoChannelLimits ZuvoLimits(const velmora::VelmoraConfig& received, uint32_t instance) {
  ZuvoChannelLimits limits;
  // This asks about the sensor as a whole, not the instance, so the lookup below can still fail
  // for one channel and is guarded by the catch.
  if (!received.HasConfig(ConfigType::SingleAxisConfig, kZuvoChannelSensorID,
                          AxisConfigDescriptorType::Capability))
    return limits;
  std::shared_ptr<velmora::ZuvoDAQCapabilities> capabilities;
  try {
    capabilities = std::dynamic_pointer_cast<velmora::ZuvoDAQCapabilities>(
        received.GetSingleAxisCapability(kZuvoChannelSensorID, static_cast<int32_t>(instance))
            .specificSensorSettings);
  } catch (const std::exception&) {
    // Another channel's capabilities only: this one has no limits.
    return limits;
  }
  if (!capabilities) return limits;
  // The first item of each kind decides, even when it sets no limit: a first current source of
  // other hardware leaves the current unlimited although a later one may be hardware 0.
  bool currentSeen = false;
  bool gainSeen = false;
  for (const auto& item : capabilities->channelCapabilities) {
    if (!item) continue;
    if (!currentSeen && item->GetDescrID() == ZuvoDAQDescriptorID::CurrentSource) {
      currentSeen = true;
      if (static_cast<const velmora::ZuvoDAQChannelCapabilityCurrentSource&>(*item).hardwareID == 0)
        limits.maxCurrentMilliamps = kZuvoHardware0MaxCurrent;
    } else if (!gainSeen && item->GetDescrID() == ZuvoDAQDescriptorID::HardwareGain) {
      gainSeen = true;
      const auto& gain = static_cast<const velmora::ZuvoDAQChannelCapabilityHardwareGain&>(*item);
      // With 8 gain bits and a step of 0.5, the largest gain is 256 x 0.5 = 128.
      const double largest = std::round(std::pow(2.0, gain.gainBits) * gain.gainStepSize);
      // The cap is applied while the value is still a double, because converting one too large for
      // uint32_t is undefined.
      limits.maxGain =
          largest >= kZuvoGainFieldMax ? kZuvoGainFieldMax : static_cast<uint32_t>(largest);
    }
  }
  return limits;
}

bool ZuvoCurrentAccepted(std::optional<double> milliamps, const ZuvoChannelLimits& limits) {
  // Written as a negated comparison so that a NaN is refused as well. The limit itself, 16.4992 mA
  // for hardware 0, is accepted.
  if (!milliamps || !(*milliamps > 0.0)) return false;
  return !limits.maxCurrentMilliamps || *milliamps <= *limits.maxCurrentMilliamps;
}

std::optional<uint16_t> ZuvoGainAccepted(std::optional<int64_t> gain,
                                         const ZuvoChannelLimits& limits) {
  // The comparison runs in 64 bits before the cast, and ZuvoLimits never sets maxGain above 65535,
  // so an accepted gain fits the 16-bit result. A maxGain of 0 accepts nothing.
  if (!gain || *gain < 1 || *gain > static_cast<int64_t>(limits.maxGain)) return std::nullopt;
  return static_cast<uint16_t>(*gain);
}

ZuvoChannelAllocation AllocateZuvoChannel(const velmora::VelmoraConfig* current,
                                          const velmora::SingleAxisConfig& record) {
  // Starts from the record's own channel, which the early return, the kept number and the failed
  // result all hand back.
  ZuvoChannelAllocation allocation{record.samplingChannel, false};
  if (!record.enableSampling || !current) return allocation;
  std::optional<uint32_t> offered;
  unsigned sharing = 0;
  for (uint32_t instance : current->GetInstances(ConfigType::SingleAxisConfig, kZuvoChannelSensorID,
                                                 AxisConfigDescriptorType::Configuration)) {
    const velmora::SingleAxisConfig& channel =
        current->GetSingleAxisConfig(kZuvoChannelSensorID, static_cast<int32_t>(instance));
    // No break here: each later match replaces the earlier one, and the loop must also finish
    // counting the channels on the record's number.
    if (ZuvoSamplesAlike(channel, record)) offered = channel.samplingChannel;
    if (channel.samplingChannel == record.samplingChannel) ++sharing;
  }
  if (offered) {
    allocation.channel = *offered;
    return allocation;
  }
  // Exactly one channel of the set on this number keeps it; a count of 0, or of 2 and more, goes
  // on to the search. For example, two channels on number 4 with different rates send the record
  // to the lowest number not held.
  if (sharing == 1) return allocation;
  const velmora::ChannelMap held = current->GetChannelMap();
  for (uint32_t number = 0; number < kZuvoChannelCount; ++number) {
    if (!held.count(number)) {
      allocation.channel = number;
      return allocation;
    }
  }
  // With every number held, the channel field still carries the record's old number, so callers
  // must look at failed first.
  allocation.failed = true;
  return allocation;
}

// The answers of all channels are joined by OR, so one channel is enough. A kind other than 0 and
// 1 matches no item and gives false.
bool IsZuvoSupplyUsed(const velmora::VelmoraConfig& config, int kind) {
  bool used = false;
  for (uint32_t instance : config.GetInstances(ConfigType::SingleAxisConfig, kZuvoChannelSensorID,
                                               AxisConfigDescriptorType::Configuration)) {
    const ZuvoChannelItems* items = ZuvoItemsOf(
        config.GetSingleAxisConfig(kZuvoChannelSensorID, static_cast<int32_t>(instance)));
    if (!items) continue;
    for (const auto& item : *items) {
      if (!item) continue;
      if (kind == 0 && item->GetDescrID() == ZuvoDAQDescriptorID::CurrentSource) {
        used |= static_cast<const velmora::ZuvoDAQChannelConfigCurrentSource&>(*item)
                    .enableCurrentSource;
      } else if (kind == 1 && item->GetDescrID() == ZuvoDAQDescriptorID::UserPower) {
        used |= static_cast<const velmora::ZuvoDAQChannelConfigUserPower&>(*item).enableUserPower;
      }
    }
  }
  return used;
}

// A voltage whose item is absent stays empty rather than 0, and bipolar items of other instances
// are passed over.
ZuvoSupplyVoltages ShownSupplyVoltages(const velmora::PowerManagementSettings& settings) {
  ZuvoSupplyVoltages shown;
  for (const auto& item : settings.powerConfigs) {
    if (!item) continue;
    if (item->GetDescrID() == velmora::PowerManagementDescriptorID::UniPolar) {
      shown.iepe = static_cast<const velmora::PowerManagementConfigUniPolar&>(*item).outputVoltage;
    } else if (item->GetDescrID() == velmora::PowerManagementDescriptorID::BiPolar &&
               item->instance == kExcitationSupplyInstance) {
      const auto& bipolar = static_cast<const velmora::PowerManagementConfigBiPolar&>(*item);
      shown.positive = bipolar.posOutputVoltage;
      shown.negative = bipolar.negOutputVoltage;
    }
  }
  return shown;
}

// An empty field, a 0 and a NaN all fail their comparison. Typing 24, 5 and nothing gives only the
// line for the negative voltage.
ZuvoSupplyCheck CheckSupplyVoltages(const ZuvoSupplyVoltages& typed) {
  ZuvoSupplyCheck check;
  check.iepe = typed.iepe && *typed.iepe > 0.0;
  check.positive = typed.positive && *typed.positive > 0.0;
  check.negative = typed.negative && *typed.negative < 0.0;
  if (!check.iepe) check.errors += "Invalid IEPE voltage!\n";
  if (!check.positive) check.errors += "Invalid positive voltage!\n";
  if (!check.negative) check.errors += "Invalid negative voltage!\n";
  return check;
}

void ApplySupplyVoltages(velmora::PowerManagementSettings& settings,
                         const ZuvoSupplyVoltages& typed, bool iepeUsed, bool excitationUsed) {
  for (const auto& item : settings.powerConfigs) {
    if (!item) continue;
    if (item->GetDescrID() == velmora::PowerManagementDescriptorID::UniPolar) {
      auto& unipolar = static_cast<velmora::PowerManagementConfigUniPolar&>(*item);
      // The voltage is stored whether or not the supply is on, so a supply that is off still keeps
      // the typed value.
      unipolar.enableSupply = iepeUsed;
      // An empty voltage would be written as 0 here, which is why the check has to come first. The
      // double is narrowed to the record's float.
      unipolar.outputVoltage = static_cast<float>(typed.iepe.value_or(0.0));
    } else if (item->GetDescrID() == velmora::PowerManagementDescriptorID::BiPolar &&
               item->instance == kExcitationSupplyInstance) {
      auto& bipolar = static_cast<velmora::PowerManagementConfigBiPolar&>(*item);
      bipolar.enableSupply = excitationUsed;
      bipolar.posOutputVoltage = static_cast<float>(typed.positive.value_or(0.0));
      bipolar.negOutputVoltage = static_cast<float>(typed.negative.value_or(0.0));
    }
  }
}
