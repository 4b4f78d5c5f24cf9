/*
 * Checks the rules that turn motion sensor records into list items and text, and turn typed text
 * and chosen items back into stored values. Most tests walk a table of rows, and several go both
 * ways, because showing a record and reading the page again should not change it. For triple-axis
 * sensors the sensor number first gives a kind, and the kind then decides how a mode is stored and
 * shown. The extension test reads four typed fields at once and compares their marks, their
 * message lines and the resulting channel.
 */
#include "wx/expert/ExpertMotionRules.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/ConfigChannel.h"

namespace velmora::expert_motion_rules_test {

using Texts = std::vector<std::string>;

// Copies a table of wide labels into UTF-8 strings, so that whole tables can be compared with
// plain literals and print readably on failure.
Texts Labels(LabelTable table) {
  Texts labels;
  for (const wchar_t* label : table) labels.push_back(wxString(label).utf8_string());
  return labels;
}

const char* MarkName(FieldMark mark) {
  switch (mark) {
    case FieldMark::Default: return "default";
    case FieldMark::Adjusted: return "orange";
    case FieldMark::Rejected: return "red";
  }
  return "?";
}

// A byte cannot hold 256, so its low byte 0 stands for it, and a typed "0" is refused because it
// would read back as 256. 65792 is 65536 + 256: a parser that kept only the low 16 bits would take
// it for a valid 256.
TEST(ExpertMotionRules, TheGyroscopeDividerRunsFrom1To256And256IsStoredAs0) {
  const struct {
    const char* text;
    std::optional<uint8_t> stored;
  } cases[] = {
      {"1", 1},   {"14", 14},  {"255", 255}, {"256", 0},  {"0", {}},     {"257", {}},
      {"-1", {}}, {"1.5", {}}, {"", {}},     {"abc", {}}, {"65792", {}}, {"+3", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseGyroDivider(c.text), c.stored) << c.text;
  // Every divider shows again as typed, so an unedited page is accepted.
  for (unsigned divider = 1; divider <= 256; ++divider) {
    const wxString typed = wxString::Format("%u", divider);
    const auto stored = ParseGyroDivider(typed);
    // Has to be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(stored) << divider;
    EXPECT_EQ(GyroDividerText(*stored), typed);
  }
}

// Types 0 and 1 each have their own tables. Other numbers, -1 included, must give empty tables and
// not index past the known ones.
TEST(ExpertMotionRules, ALegacyHardwareTypeChoosesItsTablesAndItems) {
  EXPECT_EQ(Labels(AccelTypeTables(0).range), (Texts{"2", "6"}));
  EXPECT_EQ(AccelTypeTables(0).rate.size(), 4u);
  EXPECT_EQ(AccelTypeTables(1).rate.size(), 20u);
  EXPECT_EQ(Labels(CompassTypeTables(1).rate).back(), "75");
  EXPECT_EQ(Labels(CompassTypeTables(0).range).front(), "0.7");
  for (const int32_t other : {-1, 2, 3, 7}) {
    EXPECT_TRUE(AccelTypeTables(other).range.empty()) << other;
    EXPECT_TRUE(AccelTypeTables(other).rate.empty()) << other;
    EXPECT_TRUE(CompassTypeTables(other).range.empty()) << other;
  }

  // Type 0 is read from the fields ending in 0, type 1 from those ending in 1. The unused pair
  // holds other numbers, so reading the wrong one shows: the reduced type 0 row has 2 and 7 there
  // but expects items 0 and 0. Rate 25 lies past the 20 items of type 1 and gives -1, while its
  // range stays selected.
  const struct {
    const char* what;
    int32_t type;
    bool scale0;
    int32_t rate0;
    int32_t scale1;
    int32_t rate1;
    LegacySelections shown;
  } records[] = {
      {"type 0 full scale", 0, true, 3, 0, 0, {1, 3}},
      {"type 0 reduced", 0, false, 0, 2, 7, {0, 0}},
      {"type 1", 1, true, 2, 2, 15, {2, 15}},
      {"type 1 with a rate no item shows", 1, true, 2, 3, 25, {3, -1}},
      {"another type", 2, true, 2, 1, 1, {-1, -1}},
  };
  for (const auto& r : records) {
    AccelConfig record;
    record.hardwareType = r.type;
    record.hardwareScale0 = r.scale0;
    record.hardwareRate0 = r.rate0;
    record.hardwareScale1 = r.scale1;
    record.hardwareRate1 = r.rate1;
    const LegacySelections shown = AccelSelections(record);
    EXPECT_EQ(shown.range, r.shown.range) << r.what;
    EXPECT_EQ(shown.rate, r.shown.rate) << r.what;
  }
}

TEST(ExpertMotionRules, TheAccelerometersChoicesWriteTheFieldsOfItsType) {
  // The hardware type is not set here, so the test also relies on a new record being of type 0.
  AccelConfig type0;
  type0.hardwareScale1 = 2;
  TakeAccelChoices(type0, "6", 1, 3);
  EXPECT_TRUE(type0.hardwareScale0);
  EXPECT_EQ(type0.hardwareRate0, 3);
  // The other type's fields stay.
  EXPECT_EQ(type0.hardwareScale1, 2);
  TakeAccelChoices(type0, "2", 0, -1);
  EXPECT_FALSE(type0.hardwareScale0);
  EXPECT_EQ(type0.hardwareRate0, 0);

  AccelConfig type1;
  type1.hardwareType = 1;
  TakeAccelChoices(type1, "16", 3, 19);
  EXPECT_EQ(type1.hardwareScale1, 3);
  EXPECT_EQ(type1.hardwareRate1, 19);
  // With nothing selected both items are -1, and the record gets 0 instead of a negative index.
  TakeAccelChoices(type1, "", -1, -1);
  EXPECT_EQ(type1.hardwareScale1, 0);
  EXPECT_EQ(type1.hardwareRate1, 0);

  AccelConfig other;
  other.hardwareType = 5;
  TakeAccelChoices(other, "6", 1, 1);
  // The lambda builds an untouched record of the same type. Comparing the two texts covers each
  // field that ToString writes, without naming them here.
  EXPECT_EQ(other.ToString(), [] {
    AccelConfig unchanged;
    unchanged.hardwareType = 5;
    return unchanged.ToString();
  }());
}

// Both numbers have to fit: the type needs a range table, and the gain must lie within it. For
// type 1 a gain of 7 is accepted and 8 is not.
TEST(ExpertMotionRules, OnlyACompassWithARangeTableIsKnown) {
  const struct {
    int32_t type;
    int32_t gain;
    bool known;
  } cases[] = {{0, 0, true},  {1, 7, true},   {2, 1, false},
               {3, 1, false}, {-1, 1, false}, {1, 8, false}};
  for (const auto& c : cases) {
    CompassConfig record;
    record.hardwareType = c.type;
    record.hardwareGain = c.gain;
    EXPECT_EQ(CompassHardwareKnown(record), c.known) << c.type << " " << c.gain;
  }
}

// The high-g sensor 3 has a kind and settings of its own but shares the accelerometer's page
// prefix. Sensor 4 and the number past the last known one, 10, have no kind and give empty
// strings, not null, since EXPECT_STREQ tells the two apart.
TEST(ExpertMotionRules, TripleAxisSensorsHaveAKindAPageAndSettings) {
  using K = TripleAxisKind;
  const struct {
    uint32_t sensor;
    K kind;
    const char* prefix;
    const char* settings;
  } cases[] = {
      {0, K::Accel, "sensor_settings_accel_", "AccelSpecificSettings"},
      {1, K::Gyro, "sensor_settings_gyro_", "GyroSpecificSettings"},
      {2, K::Compass, "sensor_settings_compass_", "CompassSpecificSettings"},
      {3, K::HighG, "sensor_settings_accel_", "AccelHighGSpecificSettings"},
      {4, K::None, "", ""},
      {5, K::Accel, "sensor_settings_accel_", "AccelSpecificSettings"},
      {6, K::Gyro, "sensor_settings_gyro_", "GyroSpecificSettings"},
      {7, K::Compass, "sensor_settings_compass_", "CompassSpecificSettings"},
      {8, K::Accel, "sensor_settings_accel_", "AccelSpecificSettings"},
      {9, K::Gyro, "sensor_settings_gyro_", "GyroSpecificSettings"},
      {10, K::None, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TripleAxisKindOf(c.sensor), c.kind) << c.sensor;
    EXPECT_EQ(ExpertTripleAxisPrefix(c.sensor), c.prefix) << c.sensor;
    EXPECT_STREQ(TripleAxisSettingsName(c.kind), c.settings) << c.sensor;
  }
}

// The item of a mode label in the sensor's mode choice.
int ModeItem(uint32_t sensor, const char* label) {
  // Label tables differ between sensors, so the item is looked up in the sensor's own table and
  // not written into the rows as a fixed number.
  const Texts labels = Labels(TripleAxisModeLabels(static_cast<int>(sensor)));
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == label) return static_cast<int>(i);
  return -1;
}

TEST(ExpertMotionRules, AModeLabelWritesItsSensorsModeAndAStoredModeFindsItsLabel) {
  const struct {
    uint32_t sensor;
    const char* label;
    uint32_t mode;
    // True only for the Wake-On-Motion rows, where it goes with mode 3.
    bool wakeup;
  } writes[] = {
      {0, "Normal", 0, false},        {0, "Low-Power", 1, false},   {0, "Self-Test", 2, false},
      {8, "Wake-On-Motion", 3, true}, {3, "Low-Power", 1, false},   {3, "Wake-On-Motion", 3, true},
      {1, "Self-Test", 2, false},     {1, "Temp. Comp.", 4, false}, {6, "Self-Test", 2, false},
      {9, "Self-Test", 2, false},     {9, "Normal", 0, false},      {2, "Self-Test", 2, false},
      {7, "Normal", 0, false},
  };
  for (const auto& w : writes) {
    const TripleAxisKind kind = TripleAxisKindOf(w.sensor);
    const int item = ModeItem(w.sensor, w.label);
    ASSERT_NE(item, -1) << w.sensor << " " << w.label;
    const TripleAxisMode written = TripleAxisModeOf(kind, item);
    EXPECT_EQ(written.mode, w.mode) << w.sensor << " " << w.label;
    EXPECT_EQ(written.wakeupFromLowPower, w.wakeup) << w.sensor << " " << w.label;
    // Shown again, the stored mode selects the same label.
    EXPECT_EQ(TripleAxisModeItem(kind, written.mode), item) << w.sensor << " " << w.label;
  }
  // Modes no label names: a compass's non-zero mode is its self-test, a
  // high-g or gyroscope mode outside the table its last label.
  const struct {
    uint32_t sensor;
    uint32_t mode;
    const char* label;
  } shows[] = {
      {2, 1, "Self-Test"}, {7, 5, "Self-Test"}, {3, 2, "Wake-On-Motion"}, {1, 3, "Temp. Comp."}};
  // These modes do not survive a round trip. A compass mode of 5 shows as Self-Test, and choosing
  // that item writes 2, as the table above expects.
  for (const auto& s : shows) {
    EXPECT_EQ(TripleAxisModeItem(TripleAxisKindOf(s.sensor), s.mode), ModeItem(s.sensor, s.label))
        << s.sensor << " " << s.mode;
  }
  // An accelerometer's mode beyond its labels has no item.
  EXPECT_EQ(
      ChoiceIndexFor(TripleAxisModeItem(TripleAxisKind::Accel, 4), TripleAxisModeLabels(0).size()),
      -1);
}

// A chip name replaces the part after the bar instead of adding a second one, so setting the title
// again and again does not make it grow. An empty name removes the bar too, and trailing blanks
// and tabs are cut.
TEST(ExpertMotionRules, TheTitleCarriesOneChipName) {
  EXPECT_EQ(ChipTitle("Accelerometer Settings", "MPU9250"), "Accelerometer Settings | MPU9250");
  EXPECT_EQ(ChipTitle("Accelerometer Settings | MPU9250", "ICM42605"),
            "Accelerometer Settings | ICM42605");
  EXPECT_EQ(ChipTitle("Gyroscope Settings | LSM6DSR", ""), "Gyroscope Settings");
  EXPECT_EQ(ChipTitle("Compass Settings  \t", ""), "Compass Settings");
}

// Fields are checked independently, so one refusal does not hide the next and the lines follow the
// order of the fields. The accepted rows use word sizes of 16, 24 and 32; 12 is not a whole number
// of bytes, and 40 is, but exceeds 32.
TEST(ExpertMotionRules, TheExtensionsFieldsAreEachCheckedAndTheChannelMoves) {
  std::map<uint32_t, Channel> node;
  node[5] = Channel(16, 1, ConfigType::ADC2Config, 1, 0, 0);
  // Channel 7 is occupied by the same type of record and may be typed again without a warning.
  // Channel 5 belongs to another type, so typing it moves to 0, the lowest number absent from this
  // set.
  node[7] = Channel(16, 3, ConfigType::AccelConfigExt, 1, 0, 0);
  const std::string refused = "red";
  const struct {
    const char* what;
    AccelExtensionInput input;
    const char* lines;
    const char* marks;  // instance, value mask, word size, channel
    // Empty only when the channel text itself is refused. A bad word size still leaves channel 9
    // here, so a value alone does not mean that the input was accepted.
    std::optional<uint8_t> channel;
  } cases[] = {
      {"accepted", {"0", "7", "24", "9"}, "", "default default default default", 9},
      {"word size 0",
       {"0", "7", "0", "9"},
       "Invalid word size!\n",
       "default default red default",
       9},
      {"word size 12",
       {"0", "7", "12", "9"},
       "Invalid word size!\n",
       "default default red default",
       9},
      {"word size 33",
       {"0", "7", "33", "9"},
       "Invalid word size!\n",
       "default default red default",
       9},
      {"word size 40",
       {"0", "7", "40", "9"},
       "Invalid word size!\n",
       "default default red default",
       9},
      {"instance 256",
       {"256", "7", "16", "9"},
       "Invalid instance mask!\n",
       "red default default default",
       9},
      {"value mask -1",
       {"1", "-1", "16", "9"},
       "Invalid value bitmask!\n",
       "default red default default",
       9},
      {"every field, in order",
       {"x", "300", "", "-4"},
       "Invalid instance mask!\nInvalid value bitmask!\nInvalid word size!\n"
       "Invalid channel value!\n",
       "red red red red",
       std::nullopt},
      {"the analog inputs' channel",
       {"0", "7", "16", "5"},
       "Channel 5 is in use: using channel 0.\n",
       "default default default orange",
       0},
      {"another extended accelerometer's channel",
       {"0", "7", "16", "7"},
       "",
       "default default default default",
       7},
      {"the legacy channel", {"0", "7", "16", "255"}, "", "default default default default", 255},
  };
  for (const auto& c : cases) {
    const AccelExtensionFields fields = ReadAccelExtension(c.input, &node);
    EXPECT_EQ(fields.lines.utf8_string(), c.lines) << c.what;
    // Starting with a std::string makes each + join text; two plain char pointers could not be
    // added.
    EXPECT_EQ(std::string(MarkName(fields.instanceMark)) + " " + MarkName(fields.valueMaskMark) +
                  " " + MarkName(fields.wordSizeMark) + " " + MarkName(fields.channelMark),
              c.marks)
        << c.what;
    EXPECT_EQ(fields.channel, c.channel) << c.what;
    // Accepted has to be false exactly when one of the four marks is red. An orange channel was
    // moved, not refused, and still counts as accepted.
    EXPECT_EQ(fields.Accepted(), std::string(c.marks).find(refused) == std::string::npos) << c.what;
  }
  const AccelExtensionFields accepted = ReadAccelExtension({"3", "5", "32", "9"}, &node);
  EXPECT_EQ(accepted.instance, std::optional<uint8_t>(3));
  EXPECT_EQ(accepted.valueMask, std::optional<uint8_t>(5));
  EXPECT_EQ(accepted.wordSize, std::optional<uint8_t>(32));
  // Without the node's set the channel is taken as typed.
  EXPECT_EQ(ReadAccelExtension({"0", "7", "16", "5"}, nullptr).channel, std::optional<uint8_t>(5));
}

}  // namespace velmora::expert_motion_rules_test
