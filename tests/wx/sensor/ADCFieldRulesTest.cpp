#include "wx/sensor/ADCFieldRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "data/config/ADCConfig.h"

namespace velmora::adc_field_rules_test {

// A record's two inputs through the choices and back: what the page shows
// for a channel map, and the map its selections give.
TEST(ADCFieldRules, ChoicesShowAndGiveTheRecordsInputs) {
  struct Row {
    uint8_t channelMap;
    int first;
    int second;
  };
  const std::vector<Row> rows{
      {0b00000011, 0, 0},  // A2/VBAT and A0
      {0b10100000, 5, 6},  // A5 and A7
      {0b00001000, 3, 7},  // A3 alone: the second shows "None"
      {0b00000000, 8, 7},  // none
      {0b01000110, 1, 1},  // the two lowest: A0 and A1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(unsigned{row.channelMap});
    ADCConfig record;
    record.channelMap = row.channelMap;
    ADCChannel first = ADCChannel::None;
    ADCChannel second = ADCChannel::None;
    record.Get(first, second);
    EXPECT_EQ(ADCFirstChannelItem(first), row.first);
    EXPECT_EQ(ADCSecondChannelItem(second), row.second);
    ADCConfig back;
    back.Set(ADCFirstChannelOfItem(row.first), ADCSecondChannelOfItem(row.second));
    ADCChannel firstBack = ADCChannel::None;
    ADCChannel secondBack = ADCChannel::None;
    back.Get(firstBack, secondBack);
    EXPECT_EQ(firstBack, first);
    EXPECT_EQ(secondBack, second);
  }
}

TEST(ADCFieldRules, NoSelectionStandsForNoInput) {
  // Not the first input (item -1) nor the input after it (-1 + 1).
  EXPECT_EQ(ADCFirstChannelOfItem(-1), ADCChannel::None);
  EXPECT_EQ(ADCSecondChannelOfItem(-1), ADCChannel::None);
  EXPECT_EQ(ADCFirstChannelOfItem(8), ADCChannel::None);
  EXPECT_EQ(ADCSecondChannelOfItem(7), ADCChannel::None);
  EXPECT_EQ(ADCFirstChannelOfItem(9), ADCChannel::None);
  EXPECT_EQ(ADCSecondChannelOfItem(6), ADCChannel::A7);
  EXPECT_EQ(ADCFirstChannelOfItem(0), ADCChannel::A2_VBAT);
  EXPECT_EQ(ADCSecondChannelOfItem(0), ADCChannel::A0);
}

TEST(ADCFieldRules, TheSecondInputStaysAboveTheFirst) {
  struct Row {
    int first;
    int second;
    std::optional<int> moved;
  };
  const std::vector<Row> rows{
      {5, 2, 5},             // first A5 over second A3: the second moves to A6
      {7, 2, 7},             // first A7: the second to "None"
      {8, 2, 7},             // first "None": the second to "None" too
      {5, 4, 5},             // A5 twice
      {5, 5, std::nullopt},  // A5 below A6: kept
      {2, 4, std::nullopt},  // A1 below A5: kept
      {0, 0, std::nullopt},  // A2/VBAT below A0
      {-1, 3, std::nullopt},
      {4, -1, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.first << " " << row.second);
    EXPECT_EQ(ADCSecondChannelFollowing(row.first, row.second, kADCSecondChannelItems), row.moved);
  }
}

TEST(ADCFieldRules, FieldsStayWithinTheirWireForms) {
  struct Row {
    const char* text;
    std::optional<float> adcScale;
    std::optional<int16_t> adcOffset;
    std::optional<float> adc2Scale;
    std::optional<int32_t> adc2Offset;
  };
  const std::vector<Row> rows{
      {"1", 1.0f, 1, 1.0f, 1},
      {"15.9999", 15.9999f, std::nullopt, 15.9999f, std::nullopt},
      {"16", std::nullopt, 16, 16.0f, 16},
      {"-16", std::nullopt, -16, -16.0f, -16},
      // Would reach the node as -16.
      {"15.99999999", std::nullopt, std::nullopt, 15.99999999f, std::nullopt},
      {"23.99", std::nullopt, std::nullopt, 23.99f, std::nullopt},
      {"24", std::nullopt, 24, std::nullopt, 24},
      {"-24", std::nullopt, -24, std::nullopt, -24},
      {"32767", std::nullopt, 32767, std::nullopt, 32767},
      {"32768", std::nullopt, std::nullopt, std::nullopt, 32768},
      {"-32768", std::nullopt, -32768, std::nullopt, -32768},
      {"8388607", std::nullopt, std::nullopt, std::nullopt, 8388607},
      {"8388608", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"-8388608", std::nullopt, std::nullopt, std::nullopt, -8388608},
      {"12.5", 12.5f, std::nullopt, 12.5f, std::nullopt},
      {"1,5", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"<undefined>", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseADCScale(row.text), row.adcScale);
    EXPECT_EQ(ParseADCOffset(row.text), row.adcOffset);
    EXPECT_EQ(ParseADC2Scale(row.text), row.adc2Scale);
    EXPECT_EQ(ParseADC2Offset(row.text), row.adc2Offset);
  }
}

}  // namespace velmora::adc_field_rules_test
