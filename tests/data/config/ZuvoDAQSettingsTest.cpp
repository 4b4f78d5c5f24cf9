/*
 * Checks that a list of DAQ channel settings keeps its items on the way through text and through
 * bytes. The text test builds a list, prints it and parses it again; the byte test reads a
 * received buffer, then writes a built list and reads that back. Items are held by base pointer,
 * so their kinds are told apart by a cast or by their text.
 */
#include <gtest/gtest.h>

#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"

namespace velmora {
namespace zuvo_daq_settings_test {

using Bytes = std::vector<uint8_t>;

// GetBytes returns the offset after its last byte, which from offset 0 is the length, so the
// resize trims the filler. The room must cover the whole encoding.
Bytes Write(const SpecificSensorSettings& s, size_t room) {
  Bytes out(room + 1, 0xEE);
  out.resize(s.GetBytes(out.data(), 0));
  return out;
}

TEST(ZuvoDAQSettingsList, TextFormNestsEachItemInQuotes) {
  ZuvoDAQSettings s;
  EXPECT_EQ(s.ToString(), L"ZuvoDAQSettings");
  auto gain = std::make_shared<ZuvoDAQChannelConfigHardwareGain>();
  gain->gain = 3;
  s.channelConfigs.push_back(gain);
  const std::wstring text =
      L"ZuvoDAQSettings --channelConfig=\"ZuvoDAQChannelConfigHardwareGain --descrID=4 --gain=3\"";
  EXPECT_EQ(s.ToString(), text);
  EXPECT_EQ(ZuvoDAQSettings(text).ToString(), text);

  ZuvoDAQCapabilities c;
  c.channelCapabilities.push_back(std::make_shared<ZuvoDAQChannelCapabilityInputStage>());
  EXPECT_EQ(c.ToString(),
            L"ZuvoDAQCapabilities --channelCapability=\"ZuvoDAQChannelCapabilityInputStage"
            L" --descrID=0 --dcCouplingSupported=false --acCouplingSupported=false\"");
}

TEST(ZuvoDAQSettingsList, ItemsAfterTriggerAndLedItemsSurviveARoundTrip) {
  // A node's trigger-source item carries five filler bytes.
  const Bytes received = {0x0B, 0x01, 0x02, 0x03, 0x04, 0x05, 0x0D, 0x10};
  const ZuvoDAQSettings s(received.data(), 0, static_cast<unsigned>(received.size()));
  ASSERT_EQ(s.channelConfigs.size(), 2u);
  // The second item starts at the seventh byte, 0x0D, and its 0x10 sets the override.
  const auto* adc = dynamic_cast<const ZuvoDAQChannelConfigADC*>(s.channelConfigs[1].get());
  ASSERT_NE(adc, nullptr);
  EXPECT_TRUE(adc->enableAdcOverride);

  // Default trigger and LED items, then an ADC item: all three come back.
  ZuvoDAQSettings built;
  built.channelConfigs = {std::make_shared<ZuvoDAQChannelConfigTriggerSource>(),
                          std::make_shared<ZuvoDAQChannelConfigLedBehavior>(),
                          std::make_shared<ZuvoDAQChannelConfigADC>(L"x --osrSelect=3")};
  // Six bytes for the trigger item, four for the LED item and two for the ADC item make 12;
  // osrSelect 3 appears as 0x0C, which is 3 shifted left by two.
  const Bytes written = Write(built, 16);
  EXPECT_EQ(written, (Bytes{0x0B, 0, 0, 0, 0, 0, 0x0C, 0, 0, 0, 0x0D, 0x0C}));
  const ZuvoDAQSettings back(written.data(), 0, static_cast<unsigned>(written.size()));
  ASSERT_EQ(back.channelConfigs.size(), 3u);
  EXPECT_EQ(back.channelConfigs[2]->ToString(),
            L"ZuvoDAQChannelConfigADC --descrID=13 --enableAdcOverride=false --osrSelect=3"
            L" --filterSelect=0");
}

}  // namespace zuvo_daq_settings_test
}  // namespace velmora
