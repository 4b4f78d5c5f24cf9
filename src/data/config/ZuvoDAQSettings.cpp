#include "data/config/ZuvoDAQSettings.h"

#include "data/RecordText.h"
#include "data/config/ZuvoDAQItemList.h"

namespace velmora {

namespace {
using Kinds = zuvo::KindTable<
    ZuvoDAQChannelConfig, ZuvoDAQChannelConfigInputStage, ZuvoDAQChannelConfigSEHVFrontEnd,
    ZuvoDAQChannelConfigDLVFrontEnd, ZuvoDAQChannelConfigDCAFrontEnd,
    ZuvoDAQChannelConfigHardwareGain, ZuvoDAQChannelConfigHardwareBias,
    ZuvoDAQChannelConfigCurrentSource, ZuvoDAQChannelConfigUserPower, ZuvoDAQChannelConfigTEDS,
    ZuvoDAQChannelConfigAutoRail, ZuvoDAQChannelConfigWakeupSource,
    ZuvoDAQChannelConfigTriggerSource, ZuvoDAQChannelConfigLedBehavior, ZuvoDAQChannelConfigADC>;
}  // namespace

ZuvoDAQSettings::ZuvoDAQSettings(const uint8_t* data, unsigned offset, unsigned totalLength,
                                 bool endsInPadding)
    : ZuvoDAQSettings(ByteReader(data, totalLength, "ZuvoDAQSettings"), offset, endsInPadding) {}

ZuvoDAQSettings::ZuvoDAQSettings(const ByteReader& record, unsigned offset, bool endsInPadding) {
  zuvo::ReadItems<Kinds>(record, offset, endsInPadding, channelConfigs, "ZuvoDAQSettings");
}

ZuvoDAQSettings::ZuvoDAQSettings(const std::wstring& text) {
  const auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "ZuvoDAQSettings exception: ", -1);
  zuvo::ReadItems<Kinds>(parsed.List("channelConfig"), channelConfigs,
                         "Unknown configuration type: ");
}

void ZuvoDAQSettings::Encode(ByteWriter& out) const { zuvo::WriteItems(channelConfigs, out); }

std::wstring ZuvoDAQSettings::ToString() const {
  return zuvo::ItemsText(L"ZuvoDAQSettings", "channelConfig", channelConfigs);
}

const boost::program_options::options_description& ZuvoDAQSettings::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("ZuvoDAQ Channel Settings");
    o.AddList("channelConfig",
              "Add ZuvoDAQ Channel Configurations (see below), surround its options with "
              "\"quotes\"");
    return o;
  }();
  return options.Description();
}

}  // namespace velmora
