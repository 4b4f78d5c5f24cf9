#pragma once
// Channel capability items of a data-acquisition (ZuvoDAQ) channel: what the
// channel's hardware can do, reported by the node, one item per stage. The
// items use the kind numbering of the configuration items with lengths of
// their own; the list that carries them is ZuvoDAQCapabilities. Plain structs
// with public fields: the configuration editor reads them directly.

#include <cstdint>
#include <string>

#include "data/config/ZuvoDAQDescriptorID.h"
#include "data/config/ZuvoDAQItem.h"

namespace velmora {

VM_ZUVO_FAMILY(ZuvoDAQChannelCapability);

// Kind 0: the couplings the input stage supports.
struct ZuvoDAQChannelCapabilityInputStage : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityInputStage);
  bool dcCouplingSupported = false;
  bool acCouplingSupported = false;
};

// Kinds 1 to 3: the hardware variant of a front end. On the wire hardwareID
// takes 4 bits and hardwareSpecific 20; a hardwareSpecific wider than 20 bits
// spills into hardwareID's bits when written, as nodes expect.
#define VM_ZUVO_FRONT_END_CAPABILITY(Kind) \
  struct Kind : ZuvoDAQChannelCapability { \
    VM_ZUVO_ITEM_MEMBERS(Kind);            \
    uint8_t hardwareID = 0;                \
    uint32_t hardwareSpecific = 0;         \
  }
VM_ZUVO_FRONT_END_CAPABILITY(ZuvoDAQChannelCapabilitySEHVFrontEnd);
VM_ZUVO_FRONT_END_CAPABILITY(ZuvoDAQChannelCapabilityDLVFrontEnd);
VM_ZUVO_FRONT_END_CAPABILITY(ZuvoDAQChannelCapabilityDCAFrontEnd);
#undef VM_ZUVO_FRONT_END_CAPABILITY

// Kind 4: the editor accepts gains from 1 to 2^gainBits * gainStepSize.
struct ZuvoDAQChannelCapabilityHardwareGain : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityHardwareGain);
  uint8_t gainStepSize = 0;
  uint8_t gainBits = 0;
};

// Kind 5.
struct ZuvoDAQChannelCapabilityHardwareBias : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityHardwareBias);
  uint8_t hardwareID = 0;
};

// Kind 6.
struct ZuvoDAQChannelCapabilityCurrentSource : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityCurrentSource);
  uint8_t hardwareID = 0;
};

// Kind 7: one reserved byte, carried as it comes.
struct ZuvoDAQChannelCapabilityUserPower : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityUserPower);
  uint8_t reserved = 0;
};

// Kind 8.
struct ZuvoDAQChannelCapabilityTEDS : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityTEDS);
  bool class1supported = false;
  bool class2supported = false;
  uint8_t maxBitRate = 0;
};

// Kind 9.
struct ZuvoDAQChannelCapabilityAutoRail : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityAutoRail);
  bool dynamicSignalAmplitudeFollowerSupported = false;
};

// Kind 10. The key spellings are the stored text form's.
struct ZuvoDAQChannelCapabilityWakeupSource : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityWakeupSource);
  bool thresholdDetectWhileOffSupportd = false;
  bool lowResCapturewhileOffSupported = false;
  uint8_t hardwareID = 0;  // four bits on the wire
};

// Kind 11: its presence reports the capability.
struct ZuvoDAQChannelCapabilityTriggerSource : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityTriggerSource);
};

// Kind 12: its presence reports the capability.
struct ZuvoDAQChannelCapabilityLedBehavior : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityLedBehavior);
};

// Kind 13.
struct ZuvoDAQChannelCapabilityADC : ZuvoDAQChannelCapability {
  VM_ZUVO_ITEM_MEMBERS(ZuvoDAQChannelCapabilityADC);
  uint8_t hardwareID = 0;
};

}  // namespace velmora
