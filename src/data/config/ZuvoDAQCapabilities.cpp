#include "data/config/ZuvoDAQCapabilities.h"

#include "data/RecordText.h"
#include "data/config/ZuvoDAQItemList.h"

namespace velmora {

namespace {
using Kinds =
    zuvo::KindTable<ZuvoDAQChannelCapability, ZuvoDAQChannelCapabilityInputStage,
                    ZuvoDAQChannelCapabilitySEHVFrontEnd, ZuvoDAQChannelCapabilityDLVFrontEnd,
                    ZuvoDAQChannelCapabilityDCAFrontEnd, ZuvoDAQChannelCapabilityHardwareGain,
                    ZuvoDAQChannelCapabilityHardwareBias, ZuvoDAQChannelCapabilityCurrentSource,
                    ZuvoDAQChannelCapabilityUserPower, ZuvoDAQChannelCapabilityTEDS,
                    ZuvoDAQChannelCapabilityAutoRail, ZuvoDAQChannelCapabilityWakeupSource,
                    ZuvoDAQChannelCapabilityTriggerSource, ZuvoDAQChannelCapabilityLedBehavior,
                    ZuvoDAQChannelCapabilityADC>;
}  // namespace

ZuvoDAQCapabilities::ZuvoDAQCapabilities(const uint8_t* data, unsigned offset, unsigned totalLength,
                                         bool endsInPadding)
    : ZuvoDAQCapabilities(ByteReader(data, totalLength, "ZuvoDAQCapabilities"), offset,
                          endsInPadding) {}

ZuvoDAQCapabilities::ZuvoDAQCapabilities(const ByteReader& record, unsigned offset,
                                         bool endsInPadding) {
  zuvo::ReadItems<Kinds>(record, offset, endsInPadding, channelCapabilities, "ZuvoDAQCapabilities");
}

ZuvoDAQCapabilities::ZuvoDAQCapabilities(const std::wstring& text) {
  const auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "ZuvoDAQCapabilities exception: ", -1);
  zuvo::ReadItems<Kinds>(parsed.List("channelCapability"), channelCapabilities,
                         "Unknown capability type: ");
}

void ZuvoDAQCapabilities::Encode(ByteWriter& out) const {
  zuvo::WriteItems(channelCapabilities, out);
}

std::wstring ZuvoDAQCapabilities::ToString() const {
  return zuvo::ItemsText(L"ZuvoDAQCapabilities", "channelCapability", channelCapabilities);
}

const boost::program_options::options_description& ZuvoDAQCapabilities::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("ZuvoDAQ Channel Capabilities");
    o.AddList("channelCapability",
              "Add ZuvoDAQ Channel Capabilities (see below), surround its options with "
              "\"quotes\"");
    return o;
  }();
  return options.Description();
}

}  // namespace velmora
