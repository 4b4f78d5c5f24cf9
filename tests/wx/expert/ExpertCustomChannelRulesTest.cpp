// The custom-channel page's rules: what each field takes, how a channel
// layout is built from the page and shown again, and that a factor reads
// back as the double it was.

#include "wx/expert/ExpertCustomChannelRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/sensor/SensorRateRules.h"

namespace velmora::expert_custom_channel_rules_test {

// A channel every field of which is accepted: 16-bit signed custom values.
CustomChannelTexts Page() {
  // The data type and the config type keep their defaults. Cases that need a fixed-point format or
  // a sensor set them on top of this page.
  CustomChannelTexts page;
  page.channel = "12";
  page.wordSize = "16";
  page.values = "3";
  page.fixedPointQ = "11";
  page.conversion = "0.5";
  page.sensorID = "0";
  page.modulo = "1";
  return page;
}

// Each case starts from the accepted page and spoils or changes what it names, so the expected
// line can be traced to that edit. The last case breaks all seven texts and expects seven lines,
// which shows that reading goes on after an error and fixes the order of the messages.
TEST(ExpertCustomChannelRules, EachFieldTakesWhatTheDecoderCanUse) {
  using Edit = void (*)(CustomChannelTexts&);
  // The edits are lambdas without captures, so they convert to the plain function pointer and the
  // table needs no std::function.
  const struct {
    const char* what;
    Edit edit;
    bool valid;
    wxString lines;
  } cases[] = {
      {"word size 8", [](CustomChannelTexts& p) { p.wordSize = "8"; }, true, ""},
      {"word size 24", [](CustomChannelTexts& p) { p.wordSize = "24"; }, true, ""},
      {"word size 32", [](CustomChannelTexts& p) { p.wordSize = "32"; }, true, ""},
      {"word size 0", [](CustomChannelTexts& p) { p.wordSize = "0"; }, false,
       "Invalid word size (8, 16, 24 and 32 allowed).\n"},
      {"word size 4", [](CustomChannelTexts& p) { p.wordSize = "4"; }, false,
       "Invalid word size (8, 16, 24 and 32 allowed).\n"},
      {"word size 12", [](CustomChannelTexts& p) { p.wordSize = "12"; }, false,
       "Invalid word size (8, 16, 24 and 32 allowed).\n"},
      {"word size 40", [](CustomChannelTexts& p) { p.wordSize = "40"; }, false,
       "Invalid word size (8, 16, 24 and 32 allowed).\n"},
      {"word size -8", [](CustomChannelTexts& p) { p.wordSize = "-8"; }, false,
       "Invalid word size (8, 16, 24 and 32 allowed).\n"},
      {"fixed point, Q 0",
       [](CustomChannelTexts& p) {
         // Data type 2 is what makes the Q text count. Its range is 0 to the word size, both
         // included, so with the page's 16 bits a Q of 16 passes and 17 is refused.
         p.dataType = 2;
         p.fixedPointQ = "0";
       },
       true, ""},
      {"fixed point, Q the word size",
       [](CustomChannelTexts& p) {
         p.dataType = 2;
         p.fixedPointQ = "16";
       },
       true, ""},
      {"fixed point, Q beyond the word size",
       [](CustomChannelTexts& p) {
         p.dataType = 2;
         p.fixedPointQ = "17";
       },
       false, "Invalid Q value (0-wordSize allowed).\n"},
      {"fixed point, Q -1",
       [](CustomChannelTexts& p) {
         p.dataType = 2;
         p.fixedPointQ = "-1";
       },
       false, "Invalid Q value (0-wordSize allowed).\n"},
      {"signed integers: Q not read", [](CustomChannelTexts& p) { p.fixedPointQ = "no"; }, true,
       ""},
      {"channel 255", [](CustomChannelTexts& p) { p.channel = "255"; }, true, ""},
      {"channel 256", [](CustomChannelTexts& p) { p.channel = "256"; }, false,
       "Invalid sampling channel (0-255 allowed).\n"},
      {"no channel", [](CustomChannelTexts& p) { p.channel = ""; }, false,
       "Invalid sampling channel (0-255 allowed).\n"},
      {"255 values", [](CustomChannelTexts& p) { p.values = "255"; }, true, ""},
      {"256 values: the byte would hold 0", [](CustomChannelTexts& p) { p.values = "256"; }, false,
       "Invalid number of values (at least one).\n"},
      {"no values", [](CustomChannelTexts& p) { p.values = "0"; }, false,
       "Invalid number of values (at least one).\n"},
      {"a factor that is no number", [](CustomChannelTexts& p) { p.conversion = "x2"; }, false,
       "Invalid conversion factor.\n"},
      {"a sensor id of a triple-axis sensor",
       [](CustomChannelTexts& p) {
         // Index 3 selects a type that names a sensor, so the id is read and must fit 0 to 255.
         p.configType = 3;
         p.sensorID = "256";
       },
       false, "Invalid sensorID (0 - 255 allowed).\n"},
      {"a group of the analog inputs",
       [](CustomChannelTexts& p) {
         // The same text field holds the group for index 8, and the message names the group
         // instead of the sensor id.
         p.configType = 8;
         p.sensorID = "-1";
       },
       false, "Invalid group (0 - 255 allowed).\n"},
      {"the status stream names no sensor",
       [](CustomChannelTexts& p) {
         // Index 5 is outside the types that use the field, so even a text that is no number is
         // accepted.
         p.configType = 5;
         p.sensorID = "none";
       },
       true, ""},
      {"the largest modulo of 32 bits", [](CustomChannelTexts& p) { p.modulo = "4294967295"; },
       true, ""},
      {"a modulo beyond 32 bits", [](CustomChannelTexts& p) { p.modulo = "4294967296"; }, false,
       "Invalid modulo.\n"},
      {"modulo 0", [](CustomChannelTexts& p) { p.modulo = "0"; }, false, "Invalid modulo.\n"},
      {"every field, in order",
       [](CustomChannelTexts& p) { p = CustomChannelTexts{"-1", "7", "", "", "", "", "", 2, 1}; },
       false,
       "Invalid sampling channel (0-255 allowed).\nInvalid word size (8, 16, 24 and 32 "
       "allowed).\nInvalid number of values (at least one).\nInvalid Q value (0-wordSize "
       "allowed).\nInvalid conversion factor.\nInvalid sensorID (0 - 255 allowed).\nInvalid "
       "modulo.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new page for each case, so no edit carries over into the next one.
    CustomChannelTexts page = Page();
    c.edit(page);
    const CustomChannelRead read = ReadCustomChannel(page);
    EXPECT_EQ(read.valid, c.valid);
    EXPECT_EQ(read.lines, c.lines);
  }
}

// Runs a page through ReadCustomChannel and back through ShowCustomChannel. The two must stay
// inverse for the fields compared here, or applying a page that was only looked at would change
// the channel.
TEST(ExpertCustomChannelRules, TheBuiltChannelShowsAgainAsItWasEntered) {
  // An analog input group: its number is the instance mask.
  CustomChannelTexts group = Page();
  // The index also decides where the number in `sensorID` goes: into the instance mask here, into
  // the channel's sensor id for the quad-axis case below.
  group.configType = kCustomGroupIndex;
  group.sensorID = "3";
  group.dataType = 2;
  group.fixedPointQ = "12";
  group.modulo = "4";
  const CustomChannelRead read = ReadCustomChannel(group);
  ASSERT_TRUE(read.valid);
  // The channel number is returned beside the layout and not inside it, which is why
  // ShowCustomChannel takes it as a separate argument.
  EXPECT_EQ(read.number, 12u);
  EXPECT_EQ(read.channel.configType, ConfigType::ADC2Config);
  EXPECT_EQ(read.channel.instanceMask, 3);
  // Stays 0 for a group, so the number is stored in one place only.
  EXPECT_EQ(read.channel.sensorID, 0);
  EXPECT_EQ(read.channel.wordSize, 16);
  EXPECT_EQ(read.channel.nValues, 3);
  EXPECT_EQ(read.channel.dataType, 2u);
  EXPECT_EQ(read.channel.fixedPointQ, 12u);
  EXPECT_EQ(read.channel.modulo, 4u);
  EXPECT_EQ(read.channel.disabledAxes, 0);
  // The page has one factor and the channel stores it once per value: 3 values give three entries
  // of 0.5.
  EXPECT_EQ(read.channel.conversionFactors, (std::vector<double>(3, 0.5)));
  const CustomChannelTexts shown = ShowCustomChannel(read.number, read.channel);
  // Read back from the instance mask, since the sensor id of this channel is 0.
  EXPECT_EQ(shown.sensorID, "3");
  EXPECT_EQ(shown.configType, kCustomGroupIndex);
  EXPECT_EQ(shown.channel, "12");
  EXPECT_EQ(shown.fixedPointQ, "12");
  EXPECT_EQ(shown.conversion, "0.5");

  // A quad-axis sensor names its sensor; other data types store Q 0.
  CustomChannelTexts quad = Page();
  // Data type and Q text are left as Page() gives them, so the "11" in the Q field must not reach
  // the channel.
  quad.configType = 4;
  quad.sensorID = "7";
  const CustomChannelRead sensor = ReadCustomChannel(quad);
  ASSERT_TRUE(sensor.valid);
  EXPECT_EQ(sensor.channel.configType, ConfigType::QuadAxisConfig);
  EXPECT_EQ(sensor.channel.sensorID, 7);
  EXPECT_EQ(sensor.channel.instanceMask, 0);
  EXPECT_EQ(sensor.channel.fixedPointQ, 0u);
  EXPECT_EQ(ShowCustomChannel(1, sensor.channel).sensorID, "7");

  // A channel without factors shows the factor 1.
  EXPECT_EQ(ShowCustomChannel(1, Channel(16, 0, ConfigType::Custom)).conversion, "1");
}

TEST(ExpertCustomChannelRules, ConfigTypesByIndexBothWays) {
  // The position in this array is the index of the choice. The order is part of the contract,
  // because pages hold the index and not the type.
  const ConfigType types[] = {
      ConfigType::Custom,           ConfigType::SingleAxisConfig, ConfigType::DualAxisConfig,
      ConfigType::TripleAxisConfig, ConfigType::QuadAxisConfig,   ConfigType::StatusConfig,
      ConfigType::IMAConfig,        ConfigType::RTCConfig,        ConfigType::ADC2Config};
  for (int index = 0; index < 9; ++index) {
    EXPECT_EQ(CustomChannelType(index), types[index]) << index;
    // The way back must give the same index, or a channel shown again would select another type.
    EXPECT_EQ(CustomChannelTypeIndex(types[index]), index) << index;
    // True for the single to quad-axis types and the analog inputs. The custom, status, IMA and
    // RTC entries, 0 and 5 to 7, have no use for the field.
    EXPECT_EQ(CustomChannelUsesSensor(index), (index >= 1 && index <= 4) || index == 8) << index;
  }
  // An index outside 0 to 8 falls back to Custom on either side instead of reading past the list.
  EXPECT_EQ(CustomChannelType(-1), ConfigType::Custom);
  EXPECT_EQ(CustomChannelType(9), ConfigType::Custom);
  // A type the choice has no entry for shows as a custom channel.
  EXPECT_EQ(CustomChannelTypeIndex(ConfigType::AccelConfig), 0);
}

TEST(ExpertCustomChannelRules, AFactorShowsAsTheShortestTextOfTheSameDouble) {
  // The factors mix very small, large and negative values with ones such as 2.0 / 3.0 that have no
  // finite decimal form, where a fixed number of places would lose digits.
  for (const double factor :
       {0.0000123, 1.0, 0.1, 2.0 / 3.0, 1e-9, 123456789.125, -0.000061, 9.80665}) {
    const wxString text = CustomFactorText(factor);
    const auto back = ParseReal(text);
    // Must hold before the value is dereferenced below.
    ASSERT_TRUE(back) << text;
    // Compared exactly and not within a tolerance, since even a change in the last bit would make
    // the stored factor drift each time the page is applied.
    EXPECT_EQ(*back, factor) << text;
    // Applying the page again stores the same factor.
    CustomChannelTexts page = Page();
    page.conversion = text;
    const CustomChannelRead read = ReadCustomChannel(page);
    ASSERT_TRUE(read.valid) << text;
    // The first entry is enough, because all values of a channel get the same factor from the
    // page.
    EXPECT_EQ(read.channel.conversionFactors.front(), factor) << text;
  }
  EXPECT_EQ(CustomFactorText(1.0), "1");
  // Small factors come out in exponent form, so ParseReal has to accept that notation too.
  EXPECT_EQ(CustomFactorText(0.0000123), "1.23e-05");
}

}  // namespace velmora::expert_custom_channel_rules_test
