/*
 * Compares the label tables for sensor and transmission settings with their expected texts, then
 * checks the functions that choose among them. The first test fixes the wording and order of the
 * tables, so the alias and sensor lookup tests can compare addresses alone. The last two go from a
 * table to what is shown: one entry picked by a transmit mask, and a whole table turned into a
 * wxArrayString. The tests share no changing state and need no order. With the header included
 * first, it has to compile without help from earlier includes.
 */
#include "wx/OptionLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::option_labels_test {

using Labels = std::vector<std::wstring>;

// Copying into owning strings makes EXPECT_EQ compare the texts themselves, and their number and
// order with them. An empty table gives an empty vector.
Labels OptionLabelsTestTexts(LabelTable table) { return Labels(table.begin(), table.end()); }

TEST(OptionLabels, EveryTableRowByRow) {
  const struct {
    const char* name;
    // One column type takes tables of different lengths, here from one label to twenty.
    LabelTable table;
    Labels labels;
  } cases[] = {
      {"AccelRangeLabelsType0", AccelRangeLabelsType0, {L"2", L"6"}},
      {"AccelRangeLabelsType1", AccelRangeLabelsType1, {L"2", L"4", L"8", L"16"}},
      {"AccelRateLabelsType0", AccelRateLabelsType0, {L"40", L"160", L"640", L"2560"}},
      {"AccelRateLabelsType1",
       AccelRateLabelsType1,
       {L"0",       L"0 (LP)",   L"1",        L"1 (LP)",    L"10",       L"10 (LP)",  L"25",
        L"25 (LP)", L"50",       L"50 (LP)",  L"100",       L"100 (LP)", L"200",      L"200 (LP)",
        L"400",     L"400 (LP)", L"Reserved", L"1600 (LP)", L"1250",     L"5000 (LP)"}},
      {"CompassGainLabelsType0",
       CompassGainLabelsType0,
       {L"0.7", L"1.0", L"1.5", L"2.0", L"3.2", L"3.8", L"4.5", L"6.5"}},
      {"CompassGainLabelsType1",
       CompassGainLabelsType1,
       {L"0.88", L"1.3", L"1.9", L"2.5", L"4.0", L"4.7", L"5.6", L"8.1"}},
      {"CompassRateLabelsType0",
       CompassRateLabelsType0,
       {L"0.5", L"1.0", L"2.0", L"5.0", L"10", L"20", L"50"}},
      {"CompassRateLabelsType1",
       CompassRateLabelsType1,
       {L"0.75", L"1.5", L"3.0", L"7.5", L"15", L"30", L"75"}},
      {"GyroRangeLabels", GyroRangeLabels, {L"2000"}},
      {"AccelMPU9250RangeLabels", AccelMPU9250RangeLabels, {L"2", L"4", L"8", L"16"}},
      {"AccelMPU9250ModeLabels",
       AccelMPU9250ModeLabels,
       {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"}},
      {"GyroMPU9250RangeLabels", GyroMPU9250RangeLabels, {L"250", L"500", L"1000", L"2000"}},
      {"GyroMPU9250ModeLabels", GyroMPU9250ModeLabels, {L"Normal", L"Self-Test", L"Temp. Comp."}},
      {"CompassAK8963RangeLabels", CompassAK8963RangeLabels, {L"49"}},
      {"CompassAK8963ModeLabels", CompassAK8963ModeLabels, {L"Normal", L"Self-Test"}},
      {"AccelH3LIS331DLRangeLabels", AccelH3LIS331DLRangeLabels, {L"100", L"200", L"400"}},
      {"AccelH3LIS331DLModeLabels",
       AccelH3LIS331DLModeLabels,
       {L"Normal", L"Low-Power", L"Wake-On-Motion"}},
      {"AccelICM42605RangeLabels", AccelICM42605RangeLabels, {L"2", L"4", L"8", L"16"}},
      {"AccelICM42605ModeLabels",
       AccelICM42605ModeLabels,
       {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"}},
      {"GyroICM42605RangeLabels",
       GyroICM42605RangeLabels,
       {L"15.625", L"31.25", L"62.5", L"125", L"250", L"500", L"1000", L"2000"}},
      {"GyroICM42605ModeLabels", GyroICM42605ModeLabels, {L"Normal", L"Self-Test"}},
      {"CompassLIS3MDLRangeLabels", CompassLIS3MDLRangeLabels, {L"4", L"8", L"12", L"16"}},
      {"CompassLIS3MDLModeLabels", CompassLIS3MDLModeLabels, {L"Normal", L"Self-Test"}},
      {"AccelLSM6DSRRangeLabels", AccelLSM6DSRRangeLabels, {L"2", L"4", L"8", L"16"}},
      {"AccelLSM6DSRModeLabels",
       AccelLSM6DSRModeLabels,
       {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"}},
      {"GyroLSM6DSRRangeLabels",
       GyroLSM6DSRRangeLabels,
       {L"125", L"250", L"500", L"1000", L"2000", L"4000"}},
      {"GyroLSM6DSRModeLabels", GyroLSM6DSRModeLabels, {L"Normal", L"Self-Test"}},
      {"BarometerLPS25HRangeLabels", BarometerLPS25HRangeLabels, {L"260 - 1260"}},
      {"BarometerLPS25HModeLabels",
       BarometerLPS25HModeLabels,
       {L"Normal", L"Low-Power", L"Wake-On-Motion", L"Auto-Zero"}},
      {"TempMPU9250RangeLabels", TempMPU9250RangeLabels, {L"-40 - 85"}},
      {"BarometerLPS27HHRangeLabels", BarometerLPS27HHRangeLabels, {L"260 - 1260"}},
      {"BarometerLPS27HHModeLabels", BarometerLPS27HHModeLabels, {L"Normal"}},
      {"TempICM42605RangeLabels", TempICM42605RangeLabels, {L"-40 - 85"}},
      {"TempLSM6DSRRangeLabels", TempLSM6DSRRangeLabels, {L"-40 - 85"}},
      {"SamplingRateLabelsTarsyn3D", SamplingRateLabelsTarsyn3D, {L"200", L"100", L"50"}},
      {"SamplingRateLabelsTarsynMiniV",
       SamplingRateLabelsTarsynMiniV,
       {L"1000", L"500", L"200", L"100"}},
      {"SamplingRateLabelsDefault",
       SamplingRateLabelsDefault,
       {L"10000", L"8000", L"6000", L"4000", L"2000", L"1000"}},
      {"TransmitTypeLabelsBluetooth",
       TransmitTypeLabelsBluetooth,
       {L"Radio", L"USB", L"Radio, USB", L"Bluetooth", L"Bluetooth, Radio", L"Bluetooth, USB",
        L"Bluetooth, Radio, USB"}},
      {"TransmitTypeLabelsWireless",
       TransmitTypeLabelsWireless,
       {L"Wireless", L"USB", L"Wireless & USB"}},
  };
  // Counts the rows above, not the tables in the header. A new table needs its own row and a
  // higher number here.
  EXPECT_EQ(std::size(cases), 39u);
  for (const auto& c : cases) EXPECT_EQ(OptionLabelsTestTexts(c.table), c.labels) << c.name;
}

// Equal addresses prove that both names refer to one object, so an edit to a table shows under
// either name; a copy with equal texts would fail. The content of these five is already covered by
// the rows of the test above.
TEST(OptionLabels, ExpertNamesAreTheSameTables) {
  EXPECT_EQ(&GlobalRateLabelsType6, &SamplingRateLabelsTarsyn3D);
  EXPECT_EQ(&GlobalRateLabelsMiniV, &SamplingRateLabelsTarsynMiniV);
  EXPECT_EQ(&GlobalRateLabelsDefault, &SamplingRateLabelsDefault);
  EXPECT_EQ(&CompassRangeLabelsType0, &CompassGainLabelsType0);
  EXPECT_EQ(&CompassRangeLabelsType1, &CompassGainLabelsType1);
}

// Triple-axis and single-axis sensors are numbered separately: ID 0 means the MPU9250
// accelerometer in one lookup and the LPS25H barometer in the other. A sensor may have ranges but
// no modes, as single-axis ID 1 does. IDs outside both numberings, such as -1, 10 and 255, must
// give empty tables from all four lookups.
TEST(OptionLabels, ChipTablesBySensorID) {
  const LabelTable none;
  const struct {
    int sensorID;
    LabelTable tripleRange, tripleMode, singleRange, singleMode;
  } cases[] = {
      {-1, none, none, none, none},
      {0, AccelMPU9250RangeLabels, AccelMPU9250ModeLabels, BarometerLPS25HRangeLabels,
       BarometerLPS25HModeLabels},
      {1, GyroMPU9250RangeLabels, GyroMPU9250ModeLabels, TempMPU9250RangeLabels, none},
      {2, CompassAK8963RangeLabels, CompassAK8963ModeLabels, none, none},
      {3, AccelH3LIS331DLRangeLabels, AccelH3LIS331DLModeLabels, BarometerLPS27HHRangeLabels,
       BarometerLPS27HHModeLabels},
      {4, none, none, TempICM42605RangeLabels, none},
      {5, AccelICM42605RangeLabels, AccelICM42605ModeLabels, TempLSM6DSRRangeLabels, none},
      {6, GyroICM42605RangeLabels, GyroICM42605ModeLabels, none, none},
      {7, CompassLIS3MDLRangeLabels, CompassLIS3MDLModeLabels, none, none},
      {8, AccelLSM6DSRRangeLabels, AccelLSM6DSRModeLabels, none, none},
      {9, GyroLSM6DSRRangeLabels, GyroLSM6DSRModeLabels, none, none},
      {10, none, none, none, none},
      {255, none, none, none, none},
  };
  // Compares identity, not text, because several chips have equal labels: the MPU9250, ICM42605
  // and LSM6DSR accelerometer ranges all read 2, 4, 8, 16. A lookup returning the wrong chip's
  // table would pass a comparison by text.
  const auto same = [](LabelTable a, LabelTable b) {
    return a.data() == b.data() && a.size() == b.size();
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same(TripleAxisRangeLabels(c.sensorID), c.tripleRange)) << c.sensorID;
    EXPECT_TRUE(same(TripleAxisModeLabels(c.sensorID), c.tripleMode)) << c.sensorID;
    EXPECT_TRUE(same(SingleAxisRangeLabels(c.sensorID), c.singleRange)) << c.sensorID;
    EXPECT_TRUE(same(SingleAxisModeLabels(c.sensorID), c.singleMode)) << c.sensorID;
  }
}

// Bit 1 is radio, 2 is USB and 4 is Bluetooth, and the table has no entry for an empty mask, so a
// mask from 1 to 7 selects the entry at mask - 1: 6 gives index 5, "Bluetooth, USB". Masks 0 and 8
// fall back to the first entry, "Radio". Reordering the table would therefore break the selection.
TEST(OptionLabels, TransmitMaskSelectsItsEntry) {
  const struct {
    unsigned mask;
    const wchar_t* label;
  } cases[] = {
      {0, L"Radio"},
      {1, L"Radio"},
      {2, L"USB"},
      {3, L"Radio, USB"},
      {4, L"Bluetooth"},
      {5, L"Bluetooth, Radio"},
      {6, L"Bluetooth, USB"},
      {7, L"Bluetooth, Radio, USB"},
      {8, L"Radio"},
  };
  // The at() call checks the index, so an entry beyond the table fails the test instead of reading
  // past its end. The std::wstring makes the comparison go by text, not by pointer.
  for (const auto& c : cases)
    EXPECT_EQ(std::wstring(TransmitTypeLabelsBluetooth.at(BluetoothTransmitEntry(c.mask))), c.label)
        << c.mask;
}

TEST(OptionLabels, ChoiceItemsKeepTableOrder) {
  const wxArrayString items = LabelArray(AccelRateLabelsType1);
  // Has to stop the test on a mismatch, since the rows below index up to 19.
  ASSERT_EQ(items.size(), 20u);
  // Most samples come from the tail, where the rates stop rising: "1250" at 18 follows "1600 (LP)"
  // at 17. Sorting the items or dropping "Reserved" would shift them, and the position would no
  // longer match the table.
  const struct {
    size_t index;
    const char* label;
  } cases[] = {{0, "0"}, {16, "Reserved"}, {17, "1600 (LP)"}, {18, "1250"}, {19, "5000 (LP)"}};
  for (const auto& c : cases) EXPECT_EQ(items[c.index], c.label) << c.index;
  // Sensor 4 has no triple-axis table and sensor 2 no single-axis one; an empty table must convert
  // to an empty list, without a placeholder item.
  EXPECT_TRUE(LabelArray(TripleAxisRangeLabels(4)).empty());
  EXPECT_TRUE(LabelArray(SingleAxisRangeLabels(2)).empty());
}

}  // namespace velmora::option_labels_test
