/*
 * Ties each channel capability kind to its wire bits and its option keys. Every VM_ZUVO_ITEM_KIND
 * entry joins a struct from the header, its descriptor ID and a chain of fields, each naming key,
 * member and wire position together. Byte 0 of an item is the kind, so the fields start at byte 1.
 * kLengths is listed by kind number and has to agree with these fields: a field added at the end
 * of an item needs a larger length there.
 */
#include "data/config/ZuvoDAQChannelCapability.h"

#include "data/RecordText.h"
#include "data/config/ZuvoDAQItemLayout.h"

namespace velmora {

namespace {
// A front end's hardware variant: bits 7-4 of byte 1, and 20 bits of data
// below them. The data is written with all of its low 24 bits, so bits 23-20
// of an oversized value land in the variant's bits.
constexpr zuvo::WireField kFrontEndID = {1, 1, 4, 4, 4};
// The last two numbers differ because 20 bits are read but 24 written. With hardwareID 0, a
// hardwareSpecific of 0x300005 goes out as 30 00 05 and reads back as hardwareID 3 and
// hardwareSpecific 5.
constexpr zuvo::WireField kFrontEndSpecific = {1, 3, 0, 20, 24};
}  // namespace

// Item length of each capability kind, kind byte included.
const uint8_t ZuvoDAQChannelCapability::kLengths[14] = {2, 4, 4, 4, 3, 2, 2, 2, 3, 2, 2, 1, 1, 2};

VM_ZUVO_FAMILY_TEXT_CONSTRUCTORS(ZuvoDAQChannelCapability)

using Id = ZuvoDAQDescriptorID;

// Bit takes the byte and the bit number, so an item with both couplings has 0x40 | 0x80 = 0xC0 in
// byte 1. In the entries that follow, Whole(2, 1) is the one byte at offset 2, and Bits(1, 3, 0)
// is bits 3 to 0 of byte 1. TEDS shows how lengths follow from this: kind byte, flag byte and
// maxBitRate make the 3 in kLengths. The trigger source and LED behavior entries have no fields,
// and their length of 1 is the kind byte alone.
VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityInputStage, Id::InputStage,
                  .Flag("dcCouplingSupported", &K::dcCouplingSupported, Bit(1, 6))
                      .Flag("acCouplingSupported", &K::acCouplingSupported, Bit(1, 7)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilitySEHVFrontEnd, Id::SEHVFrontEnd,
                  .Unsigned("hardwareID", &K::hardwareID, kFrontEndID)
                      .Unsigned("hardwareSpecific", &K::hardwareSpecific, kFrontEndSpecific))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityDLVFrontEnd, Id::DLVFrontEnd,
                  .Unsigned("hardwareID", &K::hardwareID, kFrontEndID)
                      .Unsigned("hardwareSpecific", &K::hardwareSpecific, kFrontEndSpecific))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityDCAFrontEnd, Id::DCAFrontEnd,
                  .Unsigned("hardwareID", &K::hardwareID, kFrontEndID)
                      .Unsigned("hardwareSpecific", &K::hardwareSpecific, kFrontEndSpecific))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityHardwareGain, Id::HardwareGain,
                  .Unsigned("gainStepSize", &K::gainStepSize, Whole(1, 1))
                      .Unsigned("gainBits", &K::gainBits, Whole(2, 1)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityHardwareBias, Id::HardwareBias,
                  .Unsigned("hardwareID", &K::hardwareID, Whole(1, 1)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityCurrentSource,
                  Id::CurrentSource, .Unsigned("hardwareID", &K::hardwareID, Whole(1, 1)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityUserPower, Id::UserPower,
                  .Unsigned("reserved", &K::reserved, Whole(1, 1)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityTEDS, Id::TEDS,
                  .Flag("class1supported", &K::class1supported, Bit(1, 0))
                      .Flag("class2supported", &K::class2supported, Bit(1, 1))
                      .Unsigned("maxBitRate", &K::maxBitRate, Whole(2, 1)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityAutoRail, Id::AutoRail,
                  .Flag("dynamicSignalAmplitudeFollowerSupported",
                        &K::dynamicSignalAmplitudeFollowerSupported, Bit(1, 0)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityWakeupSource, Id::WakeupSource,
                  .Flag("thresholdDetectWhileOffSupportd", &K::thresholdDetectWhileOffSupportd,
                        Bit(1, 4))
                      .Flag("lowResCapturewhileOffSupported", &K::lowResCapturewhileOffSupported,
                            Bit(1, 5))
                      .Unsigned("hardwareID", &K::hardwareID, Bits(1, 3, 0)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityTriggerSource,
                  Id::TriggerSource)

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityLedBehavior, Id::LedBehavior)

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityADC, Id::ADC,
                  .Unsigned("hardwareID", &K::hardwareID, Whole(1, 1)))

}  // namespace velmora
