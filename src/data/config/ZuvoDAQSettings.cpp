/*
 * Reads and writes the ordered item list of a channel by handing the work to the shared list
 * templates. ZuvoConfigKinds is looked up by position, so its classes must stay in the order of
 * the kind numbers.
 */
#include "data/config/ZuvoDAQSettings.h"

#include "data/config/ZuvoDAQItemList.h"

namespace velmora {

namespace {
using ZuvoConfigKinds = zuvo::KindTable<
    ZuvoDAQChannelConfig, ZuvoDAQChannelConfigInputStage, ZuvoDAQChannelConfigSEHVFrontEnd,
    ZuvoDAQChannelConfigDLVFrontEnd, ZuvoDAQChannelConfigDCAFrontEnd,
    ZuvoDAQChannelConfigHardwareGain, ZuvoDAQChannelConfigHardwareBias,
    ZuvoDAQChannelConfigCurrentSource, ZuvoDAQChannelConfigUserPower, ZuvoDAQChannelConfigTEDS,
    ZuvoDAQChannelConfigAutoRail, ZuvoDAQChannelConfigWakeupSource,
    ZuvoDAQChannelConfigTriggerSource, ZuvoDAQChannelConfigLedBehavior, ZuvoDAQChannelConfigADC>;
}  // namespace

ZuvoDAQSettings::ZuvoDAQSettings(const uint8_t* data, unsigned offset, unsigned totalLength,
                                 bool endsInPadding)
    : ZuvoDAQSettings(ByteReader(data, totalLength, ListText().ClassName().c_str()), offset,
                      endsInPadding) {}

ZuvoDAQSettings::ZuvoDAQSettings(const ByteReader& record, unsigned offset, bool endsInPadding) {
  // Take the bytes 08 04 02 00 00 00 from offset 2 of an 8-byte record: kind 8 uses one byte and
  // kind 4 three. With endsInPadding the last two zeros are dropped; without it they look like a
  // kind 0 item of length 3, which does not fit, so reading stops with a log line.
  zuvo::ReadItems<ZuvoConfigKinds>(record, offset, endsInPadding, channelConfigs,
                                   ListText().ClassName());
}

ZuvoDAQSettings::ZuvoDAQSettings(const std::wstring& text) {
  zuvo::ReadItems<ZuvoConfigKinds>(ListText().Entries(text), channelConfigs,
                                   "Unknown configuration type: ");
}

void ZuvoDAQSettings::Encode(ByteWriter& out) const { zuvo::WriteItems(channelConfigs, out); }

const detail::ItemListText& ZuvoDAQSettings::ListText() {
  static const detail::ItemListText list(
      "ZuvoDAQSettings", "ZuvoDAQ Channel Settings", "channelConfig",
      "Add ZuvoDAQ Channel Configurations (see below), surround its options with \"quotes\"");
  return list;
}

}  // namespace velmora
