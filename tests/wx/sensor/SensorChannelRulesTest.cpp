/*
 * Checks how an analog group gets a sampling channel and how the channel page and its numbers are
 * written as text. AllocateADC2Channel first looks in the current set for a group with equal
 * settings and gives its channel; otherwise it takes the lowest free number and adds a group to
 * the target record. The previously received set matters just for the adoptMod flag of such a new
 * group. The text tests need no allocation: they pass channel layouts straight to ChannelPageText
 * and compare whole columns.
 */
#include "wx/sensor/SensorChannelRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora::sensor_channel_rules_test {

// The values set here without a parameter match those in Settings, so a group and a request with
// the same mod and sampling flag count as equal. A test that wants a difference has to change one
// of them on purpose.
ADCGroupDescriptor Group(uint8_t channel, uint16_t mod = 1, bool sampling = true,
                         bool adoptMod = false) {
  ADCGroupDescriptor group;
  group.samplingChannel = channel;
  group.mod = mod;
  group.enableSampling = sampling;
  group.enableTransmit = true;
  group.enableLogging = false;
  group.adoptMod = adoptMod;
  group.wordSize = 16;
  return group;
}

// A set whose channel map holds the sampling triple-axis sensors' channels
// and whose ADC2Config holds the groups.
VelmoraConfig Configuration(const std::vector<uint8_t>& sensorChannels,
                            const std::vector<ADCGroupDescriptor>& groups) {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->globalEnable = true;
  global->transmitEnable = true;
  set.AddConfig(global);
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::TripleAxisConfig);
  uint8_t sensor = 0;
  for (uint8_t channel : sensorChannels) {
    // Sensor numbers run upward from 0 in list order, so each channel belongs to a sensor of its
    // own.
    auto entry = std::make_shared<TripleAxisConfig>(sensor++, 1, 0);
    entry->samplingChannel = channel;
    entry->enableSampling = true;
    entry->enableTransmit = true;
    block->axisConfigs.push_back(entry);
  }
  // An empty list leaves the triple-axis record out altogether, which gives a set with analog
  // groups only.
  if (!sensorChannels.empty()) set.AddConfig(block);
  // Added even when there are no groups, since allocation refuses a set without this record. An
  // empty group list is fine: it means that no channel is taken by a group.
  auto adc2 = std::make_shared<ADC2Config>();
  adc2->groups = groups;
  set.AddConfig(adc2);
  return set;
}

AnalogGroupSettings Settings(uint16_t mod, bool sampling = true) {
  AnalogGroupSettings settings;
  settings.enableSampling = sampling;
  settings.enableTransmit = true;
  settings.enableLogging = false;
  settings.mod = mod;
  settings.wordSize = 16;
  return settings;
}

// A new group asks for its mod to be adopted unless the received set already has that mod on the
// same channel; then the received flag is kept. With several received groups on the channel the
// first one counts, so a mod of 3 ahead of a matching 2 still sets the flag.
TEST(SensorChannelRules, ANewGroupTakesTheLowestFreeChannel) {
  // Channels 1 to 3 are the sensors', 5 a group's that does not sample (so
  // it is in no channel map).
  const VelmoraConfig current = Configuration({1, 2, 3}, {Group(5, 4, false)});
  // Confirms the starting point before the cases rely on it: the sensors' channels are in the
  // channel map and the idle group's channel is not. Otherwise the expected channel 4 could be
  // right for the wrong reason.
  ASSERT_EQ(current.GetChannelMap().count(2), 1u);
  ASSERT_EQ(current.GetChannelMap().count(5), 0u);
  const struct {
    const char* what;
    std::vector<ADCGroupDescriptor> received;
    AnalogGroupSettings settings;
    int32_t channel;
    bool adoptMod;
  } cases[] = {
      {"no received group on 4: adoptMod set", {Group(5)}, Settings(2), 4, true},
      {"received group on 4 with the same mod keeps its adoptMod",
       {Group(4, 2, true, false)},
       Settings(2),
       4,
       false},
      {"received group on 4 with the same mod and adoptMod",
       {Group(4, 2, true, true)},
       Settings(2),
       4,
       true},
      {"received group on 4 with another mod: set",
       {Group(4, 3, true, false)},
       Settings(2),
       4,
       true},
      {"the first received group on 4 decides",
       {Group(4, 3, true, true), Group(4, 2, true, false)},
       Settings(2),
       4,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts empty for each case, so its one group afterwards must be the one just added.
    ADC2Config target;
    const AnalogChannelAllocation got =
        AllocateADC2Channel(current, Configuration({}, c.received), target, c.settings);
    EXPECT_EQ(got.channel, c.channel);
    EXPECT_FALSE(got.exhausted);
    ASSERT_EQ(target.groups.size(), 1u);
    const ADCGroupDescriptor& added = target.groups.front();
    EXPECT_EQ(added.samplingChannel, c.channel);
    EXPECT_EQ(added.adoptMod, c.adoptMod);
    EXPECT_EQ(added.mod, c.settings.mod);
    EXPECT_EQ(added.enableSampling, c.settings.enableSampling);
    EXPECT_EQ(added.enableTransmit, c.settings.enableTransmit);
    EXPECT_EQ(added.enableLogging, c.settings.enableLogging);
    EXPECT_EQ(added.wordSize, c.settings.wordSize);
  }
}

TEST(SensorChannelRules, AnEqualGroupGivesItsChannelAndNothingIsAdded) {
  const VelmoraConfig current = Configuration({1}, {Group(7, 2), Group(9, 4)});
  ADC2Config target;
  // An unrelated group that must survive: when a channel is reused, the target is neither extended
  // nor cleared.
  target.groups.push_back(Group(30));
  const auto got = AllocateADC2Channel(current, current, target, Settings(4));
  EXPECT_EQ(got.channel, 9);
  EXPECT_FALSE(got.exhausted);
  ASSERT_EQ(target.groups.size(), 1u);
  EXPECT_EQ(target.groups.front().samplingChannel, 30);
  // Another word size is another group.
  AnalogGroupSettings wide = Settings(4);
  wide.wordSize = 24;
  // With 24 bits no group is equal any more, so a free number is taken: 1 is the sensor's and 2 is
  // the first one left.
  EXPECT_EQ(AllocateADC2Channel(current, current, target, wide).channel, 2);
}

// Channel -1 alone does not say why nothing was given. The exhausted flag is set only when the
// numbers have run out, and it stays false when either set lacks its analog record.
TEST(SensorChannelRules, NoChannelWithoutBothAnalogRecordsOrAFreeNumber) {
  const VelmoraConfig current = Configuration({1}, {});
  VelmoraConfig withoutAnalog;
  withoutAnalog.AddConfig(std::make_shared<GlobalSamplingConfig>());
  ADC2Config target;
  const std::pair<const VelmoraConfig*, const VelmoraConfig*> pairs[] = {
      {&withoutAnalog, &current}, {&current, &withoutAnalog}};
  for (const auto& [now, before] : pairs) {
    const auto got = AllocateADC2Channel(*now, *before, target, Settings(1));
    EXPECT_EQ(got.channel, -1);
    EXPECT_FALSE(got.exhausted);
  }
  // Every number from 1 to 255 taken (0 does not count).
  std::vector<ADCGroupDescriptor> all;
  // The counter is wider than the channel, since a uint8_t would wrap from 255 to 0 and the loop
  // would not end. The groups do not sample, so the numbers have to be found taken from the groups
  // themselves and not from the channel map.
  for (unsigned channel = 0; channel <= 255; ++channel)
    all.push_back(Group(static_cast<uint8_t>(channel), 1, false));
  const VelmoraConfig full = Configuration({}, all);
  const auto got = AllocateADC2Channel(full, full, target, Settings(3));
  EXPECT_EQ(got.channel, -1);
  EXPECT_TRUE(got.exhausted);
  EXPECT_TRUE(target.groups.empty());
  // Channel 255 is one to give.
  all.pop_back();
  const VelmoraConfig last = Configuration({}, all);
  EXPECT_EQ(AllocateADC2Channel(last, last, target, Settings(3)).channel, 255);
}

// Builds a channel as the page receives it, with the sensor type and number that decide its label
// and the factors that decide how many lines it needs.
Channel Layout(uint8_t wordSize, uint8_t values, std::vector<double> factors,
               ConfigType type = ConfigType::TripleAxisConfig, uint8_t sensor = 0) {
  Channel channel(wordSize, values, type, 0, sensor);
  channel.conversionFactors = std::move(factors);
  return channel;
}

// The five columns are separate texts that must stay level, so each channel fills the same number
// of lines in all of them, followed by an empty line. Three different factors take three lines,
// which puts the next channel on line five; equal factors are merged into one. When the factors
// are missing or the word size is 0, the last three columns stay blank but keep their lines.
TEST(SensorChannelRules, ChannelColumnsLineUp) {
  const VelmoraConfig config;
  const struct {
    const char* what;
    // The map keeps the channels sorted by number, which gives the page its order. Its key is
    // wider than a channel number, so 300 can be put in to show that it is skipped.
    std::map<uint32_t, Channel> channels;
    ChannelPageColumns columns;
  } cases[] = {
      {"none", {}, {}},
      {"one channel, three equal factors: one line",
       {{4, Layout(16, 3, {0.5, 0.5, 0.5}, ConfigType::TripleAxisConfig, 1)}},
       {"4", "Gyroscope", "16", "3", "0.5"}},
      {"three different factors take three lines in every column",
       {{1, Layout(16, 3, {1.0, 1.25, 2.0})},
        {6, Layout(24, 1, {0.001}, ConfigType::StatusConfig)}},
       {"1\n\n\n\n6", "Accelerometer\n\n\n\nStatus", "16\n\n\n\n24", "3\n\n\n\n1",
        "1\n1.25\n2\n\n0.001"}},
      {"a channel without factors keeps its line and separator",
       {{2, Layout(16, 3, {})},
        {3, Layout(0, 3, {1.0}, ConfigType::RTCConfig)},
        {9, Layout(8, 1, {3.0}, ConfigType::IMAConfig)}},
       {"2\n\n3\n\n9", "Accelerometer\n\nRTC\n\nIMA", "\n\n\n\n8", "\n\n\n\n1", "\n\n\n\n3"}},
      {"255 is listed, numbers beyond it are not",
       {{255, Layout(16, 1, {2.0}, ConfigType::Custom)},
        {300, Layout(16, 1, {2.0}, ConfigType::Custom)}},
       {"255", "Custom", "16", "1", "2"}},
      {"an analog-input layout without analog inputs has no label",
       {{0, Layout(16, 2, {1.5}, ConfigType::ADC2Config)}},
       {"0", "", "16", "2", "1.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ChannelPageColumns got = ChannelPageText(config, c.channels);
    EXPECT_EQ(got.channel, c.columns.channel);
    EXPECT_EQ(got.sensor, c.columns.sensor);
    EXPECT_EQ(got.wordSize, c.columns.wordSize);
    EXPECT_EQ(got.values, c.columns.values);
    EXPECT_EQ(got.factors, c.columns.factors);
  }
}

// Numbers are rounded to nine decimals and never use an exponent: 1e-9 is still shown, while 4e-10
// becomes 0. The rounding also hides the error in 0.1 + 0.2. Only zeros after the point are
// dropped, so 100 keeps both of its own.
TEST(SensorChannelRules, NumbersLoseTrailingZerosAndThePoint) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {2.0, "2"},     {1.25, "1.25"},       {0.0, "0"},         {1.5, "1.5"},
      {100.0, "100"}, {10.1, "10.1"},       {-2.5, "-2.5"},     {1e-9, "0.000000001"},
      {4e-10, "0"},   {123456.0, "123456"}, {0.1 + 0.2, "0.3"}, {2.5e-6, "0.0000025"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberToText(c.value), c.text);
  }
}

}  // namespace velmora::sensor_channel_rules_test
