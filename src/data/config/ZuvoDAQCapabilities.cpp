/*
 * Holds the capability list of a channel and ties it to the shared item-list code. The byte
 * constructors and the text constructor both build items through the same kind table, and Encode
 * writes them back in list order. The types in that table follow the kind numbers 0 to 13 after
 * the family's base class, so a new kind needs its place there.
 */
#include "data/config/ZuvoDAQCapabilities.h"

#include "data/config/ZuvoDAQItemList.h"

namespace velmora {

namespace {
using ZuvoCapabilityKinds =
    zuvo::KindTable<ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityInputStage,
                    ZuvoDAQChannelCapabilitySEHVFrontEnd, ZuvoDAQChannelCapabilityDLVFrontEnd,
                    ZuvoDAQChannelCapabilityDCAFrontEnd, ZuvoDAQChannelCapabilityHardwareGain,
                    ZuvoDAQChannelCapabilityHardwareBias, ZuvoDAQChannelCapabilityCurrentSource,
                    ZuvoDAQChannelCapabilityUserPower, ZuvoDAQChannelCapabilityTEDS,
                    ZuvoDAQChannelCapabilityAutoRail, ZuvoDAQChannelCapabilityWakeupSource,
                    ZuvoDAQChannelCapabilityTriggerSource, ZuvoDAQChannelCapabilityLedBehavior,
                    ZuvoDAQChannelCapabilityADC>;
}  // namespace

// totalLength counts from data, not from offset: offset 4 with totalLength 12 leaves 8 bytes for
// items.
ZuvoDAQCapabilities::ZuvoDAQCapabilities(const uint8_t* data, unsigned offset, unsigned totalLength,
                                         bool endsInPadding)
    : ZuvoDAQCapabilities(ByteReader(data, totalLength, ListText().ClassName().c_str()), offset,
                          endsInPadding) {}

ZuvoDAQCapabilities::ZuvoDAQCapabilities(const ByteReader& record, unsigned offset,
                                         bool endsInPadding) {
  zuvo::ReadItems<ZuvoCapabilityKinds>(record, offset, endsInPadding, channelCapabilities,
                                       ListText().ClassName());
}

ZuvoDAQCapabilities::ZuvoDAQCapabilities(const std::wstring& text) {
  zuvo::ReadItems<ZuvoCapabilityKinds>(ListText().Entries(text), channelCapabilities,
                                       "Unknown capability type: ");
}

void ZuvoDAQCapabilities::Encode(ByteWriter& out) const {
  zuvo::WriteItems(channelCapabilities, out);
}

const detail::ItemListText& ZuvoDAQCapabilities::ListText() {
  // Built on first use, so it is ready even for a list constructed during static initialisation.
  static const detail::ItemListText list(
      "ZuvoDAQCapabilities", "ZuvoDAQ Channel Capabilities", "channelCapability",
      "Add ZuvoDAQ Channel Capabilities (see below), surround its options with \"quotes\"");
  return list;
}

}  // namespace velmora
