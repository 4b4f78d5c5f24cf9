/*
 * Checks the rules that fill the sensor settings pages and turn their entries into stored values.
 * A sensor number selects a page prefix and a list of range texts. The leading number of a range
 * text is its stored sensitivity, and the same number later finds the item again. Further tests
 * cover the rate shown for a divider, the flag that asks the node to adopt a changed one, and the
 * choice of a sampling channel that no other sensor holds.
 */
#include "wx/sensor/SensorPageRules.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "data/config/ConfigChannel.h"
#include "wx/OptionLabels.h"

namespace velmora::sensor_page_rules_test {

// The label arrays differ in length, so the size is a template parameter. The vector's range
// constructor turns each wide string into a wxString.
template <size_t N>
std::vector<wxString> Items(const std::array<const wchar_t*, N>& labels) {
  return std::vector<wxString>(labels.begin(), labels.end());
}

// The same number means different sensors in the two groups: 1 is a gyroscope among the triple
// axis sensors and a temperature sensor among the single axis ones. A sensor without a page has an
// empty prefix and no ranges.
TEST(SensorPageRules, AxisSensorsHaveTheirPagesAndRangeLists) {
  const struct {
    uint32_t sensor;
    const char* triplePage;
    size_t tripleRanges;
    const char* singlePage;
    size_t singleRanges;
  } cases[] = {
      {0, "sensor_settings_novice_accel_", 4, "sensor_settings_novice_pressure_", 1},
      {1, "sensor_settings_novice_gyro_", 4, "sensor_settings_novice_temperature_", 1},
      {2, "sensor_settings_novice_compass_", 1, "", 0},  // single 2: the acquisition channel
      {3, "sensor_settings_novice_accel_", 3, "sensor_settings_novice_pressure_", 1},
      {4, "", 0, "sensor_settings_novice_temperature_", 1},
      {5, "sensor_settings_novice_accel_", 4, "sensor_settings_novice_temperature_", 1},
      {6, "sensor_settings_novice_gyro_", 8, "", 0},
      {7, "sensor_settings_novice_compass_", 4, "", 0},
      {8, "sensor_settings_novice_accel_", 4, "", 0},
      {9, "sensor_settings_novice_gyro_", 6, "", 0},
      {10, "", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sensor);
    EXPECT_EQ(TripleAxisPagePrefix(c.sensor), c.triplePage);
    EXPECT_EQ(TripleAxisRangeLabels(c.sensor).size(), c.tripleRanges);
    EXPECT_EQ(SingleAxisPagePrefix(c.sensor), c.singlePage);
    EXPECT_EQ(SingleAxisRangeLabels(c.sensor).size(), c.singleRanges);
  }
  // Sizes alone cannot tell lists of equal length apart: single axis sensors 3 and 5 both have one
  // range. The first text shows which list was returned.
  EXPECT_EQ(TripleAxisRangeLabels(6).front(), wxString("15.625"));
  EXPECT_EQ(SingleAxisRangeLabels(3).front(), wxString("260 - 1260"));
  EXPECT_EQ(SingleAxisRangeLabels(5).front(), wxString("-40 - 85"));
}

// Reading stops at the first character that is not a digit, so "31.25" gives 31 and "260 - 1260"
// gives 260. A leading minus sign gives 0. Large numbers stop at 65535; cut to 16 bits, 99999999
// would become 57599 and look like a valid value.
TEST(SensorPageRules, RangeTextsGiveTheirLeadingNumber) {
  const struct {
    const char* text;
    uint16_t triple;
    uint16_t single;
  } cases[] = {
      {"31.25", 31, 31},  {"15.625", 15, 15}, {"2000", 2000, 2000}, {"260 - 1260", 260, 260},
      {"-40 - 85", 0, 0}, {"", 0, 0},         {"abc", 0, 0},        {"99999999", 65535, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingInteger(c.text), c.triple);
    EXPECT_EQ(SingleAxisRangeValue(c.text), c.single);
  }
}

// The item chosen is the last one whose leading number is not above the sensitivity. In the list
// 100, 200, 400 the value 300 gives index 1.
TEST(SensorPageRules, AStoredSensitivityShowsItsOwnItem) {
  const auto gyro = Items(GyroICM42605RangeLabels);      // "15.625" ... "2000"
  const auto accel = Items(AccelMPU9250RangeLabels);     // "2", "4", "8", "16"
  const auto highG = Items(AccelH3LIS331DLRangeLabels);  // "100", "200", "400"
  const struct {
    const std::vector<wxString>* items;
    uint32_t sensitivity;
    std::optional<size_t> item;
  } cases[] = {
      // 15, 31 and 62 stand for the fractional ranges, not the item below.
      {&gyro, 15, 0},   {&gyro, 31, 1},  {&gyro, 62, 2}, {&gyro, 125, 3},
      {&gyro, 2000, 7}, {&gyro, 100, 2},  // between items: the last one below
      {&gyro, 5000, 7}, {&gyro, 10, 0},   // below every item: the first
      {&accel, 4, 1},   {&accel, 16, 3}, {&accel, 3, 0}, {&highG, 300, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sensitivity);
    EXPECT_EQ(RangeItemFor(*c.items, c.sensitivity), c.item);
  }
  // An empty list has no first item to fall back on, so the result is empty instead of 0.
  EXPECT_EQ(RangeItemFor({}, 4), std::nullopt);
  // Each stored item's own value finds it again.
  for (size_t i = 0; i < gyro.size(); ++i)
    EXPECT_EQ(RangeItemFor(gyro, LeadingInteger(gyro[i])), i) << gyro[i];
}

TEST(SensorPageRules, DividersShowTheirRateAndAskTheNodeWhenTheyChange) {
  EXPECT_DOUBLE_EQ(ShownSensorRate(100, 4), 25.0);
  // The quotient keeps its fraction; a division of whole numbers would show 33.
  EXPECT_DOUBLE_EQ(ShownSensorRate(100, 3), 100.0 / 3);
  EXPECT_DOUBLE_EQ(ShownSensorRate(100, 0), 100.0);  // a node's 0 divides as 1
  EXPECT_DOUBLE_EQ(ShownSensorRate(0, 4), 0.0);
  const struct {
    // The flag is set when the divider differs from the received one, and it stays set when it was
    // received as set, even if the dividers agree.
    uint32_t mod, receivedMod;
    bool receivedAdopt, adopt;
  } cases[] = {{4, 4, false, false}, {4, 2, false, true}, {4, 4, true, true}, {2, 4, true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(AdoptMod(c.mod, c.receivedMod, c.receivedAdopt), c.adopt)
        << c.mod << " " << c.receivedMod << " " << c.receivedAdopt;
  }
}

// Builds a map in which each listed number is held by the same type and sensor. The other Channel
// arguments are the same for each entry, so the cases differ only in who owns a number.
std::map<uint32_t, Channel> Taken(std::initializer_list<uint32_t> numbers, ConfigType type,
                                  uint8_t sensor) {
  std::map<uint32_t, Channel> channels;
  for (uint32_t number : numbers) channels.emplace(number, Channel(16, 3, type, 1, sensor));
  return channels;
}

TEST(SensorPageRules, ASensorKeepsItsChannelOrMovesToTheLowestFreeOne) {
  // An owner is a type together with a sensor ID. Without an ID the type alone decides.
  const ChannelOwner gyro6{ConfigType::TripleAxisConfig, 6};
  const ChannelOwner accelExt{ConfigType::AccelConfigExt, std::nullopt};
  // Numbers 0 to 3 belong to sensor 1, so sensor 6 on channel 3 has to move, and 4 is the lowest
  // number left.
  auto others = Taken({0, 1, 2, 3}, ConfigType::TripleAxisConfig, 1);
  EXPECT_EQ(SensorSamplingChannel(others, 3, gyro6), 4);
  EXPECT_EQ(SensorSamplingChannel(others, 9, gyro6), 9);  // not in the map: kept
  EXPECT_EQ(SensorSamplingChannel(others, 0xFF, accelExt), 0xFF);
  // Its own channel is kept; a lower one of its own is the first free one.
  others.emplace(7, Channel(16, 3, ConfigType::TripleAxisConfig, 1, 6));
  EXPECT_EQ(SensorSamplingChannel(others, 7, gyro6), 7);
  // The same sensor ID under another type is another owner, so 4 is now taken. Channel 5 belongs
  // to gyro6 and counts as free for it, which is why the move from 2 ends at 5 and not at 6.
  others.emplace(4, Channel(16, 3, ConfigType::SingleAxisConfig, 1, 6));
  others.emplace(5, Channel(16, 3, ConfigType::TripleAxisConfig, 1, 6));
  EXPECT_EQ(SensorSamplingChannel(others, 2, gyro6), 5);
  // A record kind without sensor IDs owns every channel of its type.
  auto legacy = Taken({0, 1}, ConfigType::TripleAxisConfig, 0);
  // Sensor 9 shows that the ID is ignored for this owner: channel 2 still counts as its own.
  legacy.emplace(2, Channel(16, 3, ConfigType::AccelConfigExt, 1, 9));
  EXPECT_EQ(SensorSamplingChannel(legacy, 0, accelExt), 2);

  // Every number another sensor's: none.
  std::map<uint32_t, Channel> full;
  // Fills the whole range of an 8-bit channel number, so no free number remains to move to.
  for (uint32_t n = 0; n <= 255; ++n) full.emplace(n, Channel(16, 1, ConfigType::StatusConfig));
  EXPECT_EQ(SensorSamplingChannel(full, 12, gyro6), std::nullopt);
  // One entry of its own is enough for success: the search passes 0 to 199 and stops at 200.
  full.at(200) = Channel(16, 3, ConfigType::TripleAxisConfig, 1, 6);
  EXPECT_EQ(SensorSamplingChannel(full, 12, gyro6), 200);
}

}  // namespace velmora::sensor_page_rules_test
