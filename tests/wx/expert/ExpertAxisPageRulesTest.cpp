/*
 * Tests the rules behind the expert settings of single-axis sensors and the GNSS receiver. Sensor
 * IDs lead to a kind, a settings prefix and a line for what is not available, and barometer modes
 * to choice items and back. The GNSS numbers make a round trip: ShownGnssNumbers turns a
 * configuration into texts, ReadGnssNumbers reads them into optional values with one error line
 * for each refused field, and WriteGnssNumbers stores the values that are present. A refused field
 * therefore keeps what the configuration held before.
 */
#include "wx/expert/ExpertAxisPageRules.h"

#include <gtest/gtest.h>

#include <string>

#include "data/config/GPSConfigSettings.h"
#include "support/Mutation.h"
#include "wx/OptionLabels.h"
#include "wx/expert/ExpertMotionRules.h"

namespace velmora::expert_axis_page_rules_test {

// Several IDs share a kind and a prefix: 0 and 3 are barometers, 1, 4 and 5 temperature sensors.
// IDs beyond 5 give None and an empty prefix.
TEST(ExpertAxisPageRules, EachSingleAxisSensorHasItsPageAndKind) {
  struct Case {
    uint32_t sensorID;
    SingleAxisKind kind;
    const char* prefix;
  };
  const Case cases[] = {
      {0, SingleAxisKind::Barometer, "sensor_settings_pressure_"},
      {1, SingleAxisKind::Temperature, "sensor_settings_temperature_"},
      {2, SingleAxisKind::ZuvoChannel, "sensor_settings_zuvo_"},
      {3, SingleAxisKind::Barometer, "sensor_settings_pressure_"},
      {4, SingleAxisKind::Temperature, "sensor_settings_temperature_"},
      {5, SingleAxisKind::Temperature, "sensor_settings_temperature_"},
      {6, SingleAxisKind::None, ""},
      {255, SingleAxisKind::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensorID);
    EXPECT_EQ(SingleAxisKindOf(c.sensorID), c.kind);
    EXPECT_EQ(ExpertSingleAxisPrefix(c.sensorID), c.prefix);
  }
  struct Missing {
    uint32_t sensorID;
    int32_t instance;
    // Chooses between the two endings, "capability" when true and "configuration" when false. The
    // instance appears in the zuvoDAQ lines only.
    bool capability;
    const char* line;
  };
  // The first element names its type so that the list's type can be deduced; the plain braces
  // after it then follow.
  for (const Missing& c : {Missing{0, 1, false, "Barometer configuration not available!"},
                           {3, 2, false, "Barometer configuration not available!"},
                           {5, 1, false, "Temperature configuration not available!"},
                           {2, 3, false, "zuvoDAQ Channel 3 configuration not available!"},
                           {2, 8, true, "zuvoDAQ Channel 8 capability not available!"},
                           {2, 12, true, "zuvoDAQ Channel 12 capability not available!"}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SingleAxisUnavailable(c.sensorID, c.instance, c.capability), c.line);
  }
}

TEST(ExpertAxisPageRules, TheBarometersModeChoiceMapsFourModes) {
  // The choice shows the labels of sensor 0 in this order.
  const LabelTable labels = SingleAxisModeLabels(0);
  // Stops the test if the table is shorter, since the items up to 3 index it below.
  ASSERT_EQ(labels.size(), 4u);
  struct Case {
    uint32_t mode;
    int item;
    const wchar_t* label;
  };
  for (const Case& c : {Case{0, 0, L"Normal"},
                        {1, 1, L"Low-Power"},
                        {3, 2, L"Wake-On-Motion"},
                        {4, 3, L"Auto-Zero"}}) {
    SCOPED_TRACE(c.mode);
    // Mode and item are different numbers, because mode 2 has no item: mode 3 is item 2 and mode 4
    // is item 3.
    EXPECT_EQ(BarometerModeItem(c.mode), c.item);
    EXPECT_EQ(std::wstring(labels[static_cast<size_t>(c.item)]), c.label);
    // 99 is the mode to keep when nothing is selected. Getting it back here would mean that the
    // item was not mapped.
    const BarometerMode back = BarometerModeOf(c.item, 99);
    EXPECT_EQ(back.mode, c.mode);
    EXPECT_EQ(back.wakeupFromLowPower, c.mode == 3);
  }
  // A mode without an item shows as auto-zero; no selection keeps the mode.
  EXPECT_EQ(BarometerModeItem(2), 3);
  EXPECT_EQ(BarometerModeItem(77), 3);
  // Item -1 is no selection, so the given mode returns, and the wake-up flag follows that kept
  // mode: 3 sets it. Item 4 lies one past the last and is treated like no selection.
  EXPECT_EQ(BarometerModeOf(-1, 2).mode, 2u);
  EXPECT_EQ(BarometerModeOf(-1, 3).wakeupFromLowPower, true);
  EXPECT_EQ(BarometerModeOf(4, 1).mode, 1u);
}

// 0 stands for no sensitivity, which ranges, fractions, negative numbers and an empty label all
// give. 65536 is one more than 16 bits hold and also gives 0 by refusal, while 65535 is still
// taken.
TEST(ExpertAxisPageRules, OnlyAWholeNumberLabelIsASensitivity) {
  struct Case {
    const char* label;
    uint16_t sensitivity;
  };
  for (const Case& c : {Case{"260 - 1260", 0},
                        {"-40 - 85", 0},
                        {"", 0},
                        {"49", 49},
                        {"15.625", 0},
                        {"65535", 65535},
                        {"65536", 0},
                        {"-2", 0}}) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SingleAxisSensitivity(c.label), c.sensitivity);
  }
}

// The motion pages' title rule names the GNSS receivers too.
TEST(ExpertAxisPageRules, AGnssTitleKeepsOneChipPart) {
  struct Case {
    const char* title;
    const char* chip;
    const char* heading;
  };
  // The title may already carry a chip: "GNSS Settings | ORG1410" with ORG1510 has that part
  // replaced, not a second one added. An empty chip also removes the separator and the spaces
  // before it.
  for (const Case& c : {Case{"GNSS Settings", "ORG1410", "GNSS Settings | ORG1410"},
                        {"GNSS Settings | ORG1410", "ORG1510", "GNSS Settings | ORG1510"},
                        {"GNSS Settings  | ORG1410", "", "GNSS Settings"},
                        {"GNSS Settings | ", "UBLOX CAMM8Q", "GNSS Settings | UBLOX CAMM8Q"},
                        {"", "LPS25H", " | LPS25H"}}) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(ChipTitle(c.title, c.chip), c.heading);
  }
}

TEST(ExpertAxisPageRules, GnssNumbersAreShownAndReadWithinTheirFields) {
  GPSConfiguration gnss;
  gnss.onTime = 300;
  // The largest 32-bit value shows that the text is made from an unsigned number; as a signed one
  // it would read "-1". The elevation mask of -200 in turn needs its sign kept.
  gnss.maxOffTime = 4294967295u;
  gnss.maxSearchTime = 120000;
  gnss.elevationMask = -200;
  gnss.powerMask = 250;
  gnss.pushToFixPeriod = 10;
  const GnssNumberTexts shown = ShownGnssNumbers(gnss);
  EXPECT_EQ(shown.onTime, "300");
  EXPECT_EQ(shown.offTime, "4294967295");
  EXPECT_EQ(shown.searchTime, "120000");
  EXPECT_EQ(shown.elevationMask, "-200");
  EXPECT_EQ(shown.powerMask, "250");
  EXPECT_EQ(shown.pushToFixPeriod, "10");
  // Shown numbers read back unchanged.
  GnssNumbers read = ReadGnssNumbers(shown);
  ASSERT_TRUE(read.Accepted());
  EXPECT_EQ(read.lines, "");
  // Starts from a default configuration, so the numbers checked below must come from the write.
  GPSConfiguration back;
  WriteGnssNumbers(back, read);
  EXPECT_EQ(back.onTime, 300);
  EXPECT_EQ(back.maxOffTime, 4294967295u);
  EXPECT_EQ(back.maxSearchTime, 120000u);
  EXPECT_EQ(back.elevationMask, -200);
  EXPECT_EQ(back.powerMask, 250);
  EXPECT_EQ(back.pushToFixPeriod, 10u);

  // One field at a time; the others as shown.
  enum Which { OnTime, OffTime, SearchTime, Elevation, Power, PushToFix };
  struct Case {
    Which field;
    const char* text;
    bool accepted;
  };
  // Each field has its own range, with both ends included: 200 to 900 for the on time, a signed
  // 16-bit range for the elevation mask, 0 to 255 for the power mask. Signs are read, so "-0" and
  // "+7200" pass, but an empty text, a fraction or a unit behind the number is refused and not cut
  // off.
  const Case cases[] = {
      {OnTime, "200", true},          {OnTime, "900", true},
      {OnTime, "199", false},         {OnTime, "901", false},
      {OnTime, "x", false},           {OnTime, "", false},
      {OnTime, "250 ms", false},      {OffTime, "-1", false},
      {OffTime, "4294967296", false}, {OffTime, "0", true},
      {SearchTime, "-0", true},       {SearchTime, "1.5", false},
      {Elevation, "-32768", true},    {Elevation, "32767", true},
      {Elevation, "32768", false},    {Elevation, "-32769", false},
      {Power, "255", true},           {Power, "300", false},
      {Power, "-1", false},           {PushToFix, "99999999999", false},
      {PushToFix, "+7200", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
    GnssNumberTexts texts = shown;
    // c.field indexes this array, so its order must match the enum Which.
    wxString* fields[] = {&texts.onTime,        &texts.offTime,   &texts.searchTime,
                          &texts.elevationMask, &texts.powerMask, &texts.pushToFixPeriod};
    *fields[c.field] = c.text;
    read = ReadGnssNumbers(texts);
    EXPECT_EQ(read.Accepted(), c.accepted);
    EXPECT_EQ(read.lines, c.accepted ? "" : "Invalid GNSS value!\n");
    // A refused field is written nowhere; the accepted ones are.
    GPSConfiguration written = gnss;
    // Both values differ from the 250 and 300 in the texts, so a field that was written can be
    // told from one left alone.
    written.powerMask = 1;
    written.onTime = 201;
    WriteGnssNumbers(written, read);
    if (!c.accepted && c.field == Power) {
      EXPECT_EQ(written.powerMask, 1);
    }
    if (!c.accepted && c.field == OnTime) {
      EXPECT_EQ(written.onTime, 201);
    }
    // The power text is still "250" in these cases and must be stored even when another field was
    // refused.
    if (c.field != Power) {
      EXPECT_EQ(written.powerMask, 250);
    }
  }
  // Every refused field has its line.
  const GnssNumbers none = ReadGnssNumbers({"", "", "", "", "", ""});
  EXPECT_FALSE(none.onTime || none.offTime || none.searchTime || none.elevationMask ||
               none.powerMask || none.pushToFixPeriod);
  // The same line comes once for each of the six fields and is not merged into one.
  wxString six;
  for (int i = 0; i < 6; ++i) six += "Invalid GNSS value!\n";
  EXPECT_EQ(none.lines, six);
}

// One mutated text goes into all six fields, so each input is tried against every range at once.
TEST(ExpertAxisPageRules, MutatedGnssNumbersAreReadWithinTheirFieldsOrRefused) {
  for (const std::string valid : {"-200", "4294967295", "+900"}) {
    const auto stats = test::MutateAndParse(
        std::vector<uint8_t>(valid.begin(), valid.end()), [](const uint8_t* data, size_t size) {
          const wxString text(reinterpret_cast<const char*>(data), wxConvISO8859_1, size);
          const GnssNumbers read = ReadGnssNumbers({text, text, text, text, text, text});
          // Each empty optional adds 1, which gives the number of error lines to expect.
          const int refused = !read.onTime + !read.offTime + !read.searchTime +
                              !read.elevationMask + !read.powerMask + !read.pushToFixPeriod;
          ASSERT_EQ(static_cast<int>(read.lines.Freq('\n')), refused);
          GPSConfiguration gnss;
          WriteGnssNumbers(gnss, read);
          // What is taken is shown as it was read.
          const GnssNumberTexts shown = ShownGnssNumbers(gnss);
          // The shown text comes from the configuration and the expected one from the value read,
          // so a number cut short on its way into the field would differ here.
          if (read.onTime) {
            ASSERT_EQ(shown.onTime, wxString::Format("%lld", static_cast<long long>(*read.onTime)));
          }
          if (read.offTime) {
            ASSERT_EQ(shown.offTime,
                      wxString::Format("%lld", static_cast<long long>(*read.offTime)));
          }
          if (read.elevationMask) {
            ASSERT_EQ(shown.elevationMask,
                      wxString::Format("%lld", static_cast<long long>(*read.elevationMask)));
          }
          if (read.powerMask) {
            ASSERT_EQ(shown.powerMask,
                      wxString::Format("%lld", static_cast<long long>(*read.powerMask)));
          }
        });
    EXPECT_GT(stats.accepted, 0u);
  }
}

}  // namespace velmora::expert_axis_page_rules_test
