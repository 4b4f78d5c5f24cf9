#pragma once
// Channel configuration items of a data-acquisition (ZuvoDAQ) channel: one
// item per stage of the channel's analog chain, each a plain struct with
// public fields that the GUI edits in place. An item on the wire is its kind
// byte (descrID) followed by the kind's fields; its length follows from the
// kind alone. The list that carries them is ZuvoDAQSettings.
//
// Lists hold the items through shared pointers to this base; copies of a list
// share its items.

#include <cstdint>
#include <string>
#include <vector>

#include "data/config/ZuvoDAQDescriptorID.h"
#include "data/config/ZuvoDAQItem.h"

namespace velmora {

VM_ZUVO_FAMILY(ZuvoDAQChannelConfig);

// Kind 0: coupling and the active front end.
struct ZuvoDAQChannelConfigInputStage : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigInputStage);
  bool selectACDC = false;           // true AC, false DC
  uint8_t activeFrontEndSelect = 0;  // descrID of the front end in use: 1, 2 or 3
};

// Kind 1: single-ended high-voltage front end.
struct ZuvoDAQChannelConfigSEHVFrontEnd : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigSEHVFrontEnd);
  bool enable200InputImp = false;  // the 4-20 mA current-loop setting
  bool force1MInputImpOnAINP = false;
};

// Kind 2: differential low-voltage front end.
struct ZuvoDAQChannelConfigDLVFrontEnd : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigDLVFrontEnd);
  bool enable10mInputImp = false;
  bool disableDrivenGuard = false;
  bool useSingleEndedMode = false;
};

// Kind 3: charge-input front end.
struct ZuvoDAQChannelConfigDCAFrontEnd : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigDCAFrontEnd);
  bool useSingleEndedMode = false;
  uint8_t rangeSelect = 0;          // two bits on the wire
  uint8_t cornerFreqBinSelect = 0;  // two bits on the wire
};

// Kind 4.
struct ZuvoDAQChannelConfigHardwareGain : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigHardwareGain);
  uint16_t gain = 0;
};

// Kind 5.
struct ZuvoDAQChannelConfigHardwareBias : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigHardwareBias);
  float bias = 0.0f;
};

// Kind 6: excitation current.
struct ZuvoDAQChannelConfigCurrentSource : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigCurrentSource);
  bool enableCurrentSource = false;
  float current = 0.0f;  // amperes
};

// Kind 7: sensor excitation supply.
struct ZuvoDAQChannelConfigUserPower : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigUserPower);
  bool enableUserPower = false;
  bool autoEnableUserPower = false;
  bool userPowerDuringSleep = false;
};

// Kind 8: no fields.
struct ZuvoDAQChannelConfigTEDS : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigTEDS);
};

// Kind 9.
struct ZuvoDAQChannelConfigAutoRail : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigAutoRail);
  bool enableAutoRail = false;
  bool enableAutoRailSignalFollower = false;
  float maxSignalAmplitude = 0.0f;
  float requiredSignalHeadroom = 0.0f;
};

// Kind 10: the channel as a wake-up source.
struct ZuvoDAQChannelConfigWakeupSource : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigWakeupSource);
  bool useAsWakeupSource = false;
  uint8_t eventChannel = 0;
  uint8_t detectorMode = 0;  // four bits on the wire
  uint8_t wakeupMode = 0;    // four bits on the wire
  float lowerThreshold = 0.0f;
  float higherThreshold = 0.0f;
};

// Kind 11: no fields. Six bytes on the wire; the five after the kind byte
// carry nothing this system uses and are written as zeros.
struct ZuvoDAQChannelConfigTriggerSource : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigTriggerSource);
};

// Kind 12: LED behaviour override. The pattern takes two bytes on the wire: a
// longer list is cut and a shorter one padded with zeros when written.
struct ZuvoDAQChannelConfigLedBehavior : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigLedBehavior);
  bool enableLedOverride = false;
  std::vector<uint8_t> ledBehavior;
};

// Kind 13: ADC settings override.
struct ZuvoDAQChannelConfigADC : ZuvoDAQChannelConfig {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelConfigADC);
  bool enableAdcOverride = false;
  uint8_t osrSelect = 0;     // two bits on the wire
  uint8_t filterSelect = 0;  // two bits on the wire
};

}  // namespace velmora
