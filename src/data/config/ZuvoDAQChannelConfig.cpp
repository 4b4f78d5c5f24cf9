/*
 * Converts the fourteen kinds of channel configuration item to and from bytes and text. Each kind
 * has one layout declaration, and the macro derives its constructors, byte writer, text form and
 * option set from it, so both directions share the same field positions. The base handles the kind
 * byte at position 0 and the layout handles the fields from position 1 on. kLengths is indexed by
 * kind number and sets how far the list reader steps to the next item, so it has to agree with the
 * enum and with the layouts below.
 */
#include "data/config/ZuvoDAQChannelConfig.h"

#include "data/RecordText.h"
#include "data/config/ZuvoDAQItemLayout.h"

namespace velmora {

// Wire length of each configuration kind, kind byte included. The trigger
// source takes six bytes and the LED behaviour four, as nodes send them.
const uint8_t ZuvoDAQChannelConfig::kLengths[14] = {3, 2, 2, 2, 3, 5, 6, 2, 1, 10, 12, 6, 4, 2};

// Expanded here so that source_location::current() points at this family's source in the log
// lines. The public constructor delegates with None as the fallback, while each kind passes its
// own number. A text without descrID therefore gives 14 for a plain ZuvoDAQChannelConfig but 4 for
// a hardware gain item; a descrID that is present wins in both cases.
VM_ZUVO_FAMILY_TEXT_CONSTRUCTORS(ZuvoDAQChannelConfig)

using Id = ZuvoDAQDescriptorID;

// Positions count from the kind byte at 0: Bit takes byte and bit, Bits takes byte, high bit and
// low bit, Whole takes byte and size. With selectACDC true and activeFrontEndSelect 2, this item
// is written as 00 10 02, which fills its kLengths entry of 3. A field has to end within that
// entry: the second float of the wake-up item starts at byte 8 and ends at its length of 12.
VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigInputStage, Id::InputStage,
                  .Flag("selectACDC", &K::selectACDC, Bit(1, 4))
                      .Unsigned("activeFrontEndSelect", &K::activeFrontEndSelect, Whole(2, 1)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigSEHVFrontEnd, Id::SEHVFrontEnd,
                  .Flag("enable200InputImp", &K::enable200InputImp, Bit(1, 0))
                      .Flag("force1MInputImpOnAINP", &K::force1MInputImpOnAINP, Bit(1, 1)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigDLVFrontEnd, Id::DLVFrontEnd,
                  .Flag("enable10mInputImp", &K::enable10mInputImp, Bit(1, 0))
                      .Flag("disableDrivenGuard", &K::disableDrivenGuard, Bit(1, 1))
                      .Flag("useSingleEndedMode", &K::useSingleEndedMode, Bit(1, 2)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigDCAFrontEnd, Id::DCAFrontEnd,
                  .Flag("useSingleEndedMode", &K::useSingleEndedMode, Bit(1, 4))
                      .Unsigned("rangeSelect", &K::rangeSelect, Bits(1, 3, 2))
                      .Unsigned("cornerFreqBinSelect", &K::cornerFreqBinSelect, Bits(1, 1, 0)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigHardwareGain, Id::HardwareGain,
                  .Unsigned("gain", &K::gain, Whole(1, 2)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigHardwareBias, Id::HardwareBias,
                  .Float("bias", &K::bias, 1))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigCurrentSource, Id::CurrentSource,
                  .Flag("enableCurrentSource", &K::enableCurrentSource, Bit(1, 0))
                      .Float("current", &K::current, 2))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigUserPower, Id::UserPower,
                  .Flag("enableUserPower", &K::enableUserPower, Bit(1, 0))
                      .Flag("autoEnableUserPower", &K::autoEnableUserPower, Bit(1, 1))
                      .Flag("userPowerDuringSleep", &K::userPowerDuringSleep, Bit(1, 2)))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigTEDS, Id::TEDS)

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigAutoRail, Id::AutoRail,
                  .Flag("enableAutoRail", &K::enableAutoRail, Bit(1, 0))
                      .Flag("enableAutoRailSignalFollower", &K::enableAutoRailSignalFollower,
                            Bit(1, 1))
                      .Float("maxSignalAmplitude", &K::maxSignalAmplitude, 2)
                      .Float("requiredSignalHeadroom", &K::requiredSignalHeadroom, 6))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigWakeupSource, Id::WakeupSource,
                  .Flag("useAsWakeupSource", &K::useAsWakeupSource, Bit(1, 0))
                      .Unsigned("eventChannel", &K::eventChannel, Whole(2, 1))
                      .Unsigned("detectorMode", &K::detectorMode, Bits(3, 7, 4))
                      .Unsigned("wakeupMode", &K::wakeupMode, Bits(3, 3, 0))
                      .Float("lowerThreshold", &K::lowerThreshold, 4)
                      .Float("higherThreshold", &K::higherThreshold, 8))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigTriggerSource, Id::TriggerSource)

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigLedBehavior, Id::LedBehavior,
                  .Flag("enableLedOverride", &K::enableLedOverride, Bit(1, 0))
                      .TrailingBytes("ledBehavior", &K::ledBehavior, 2))

VM_ZUVO_ITEM_KIND(ZuvoDAQChannelConfig, ZuvoDAQChannelConfigADC, Id::ADC,
                  .Flag("enableAdcOverride", &K::enableAdcOverride, Bit(1, 4))
                      .Unsigned("osrSelect", &K::osrSelect, Bits(1, 3, 2))
                      .Unsigned("filterSelect", &K::filterSelect, Bits(1, 1, 0)))

}  // namespace velmora
