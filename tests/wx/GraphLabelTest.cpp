/*
 * Checks how a graph gets the label users see: from a fixed table, from rules that build it out of
 * index and group, or from a name set by hand. The text form used as key joins value type, index,
 * group, group function and value function with underscores, index before group.
 * VelmoraStudioConfig remembers the labels it gives out and keeps them distinct, so where a test
 * uses one config for several graphs, the order of its calls matters.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "wx/GraphSpec.h"
#include "wx/VelmoraStudioConfig.h"

namespace velmora::graph_label_test {

// Every fixed label, spelled out as the users see it.
const std::pair<const char*, const wchar_t*> kFixedLabels[] = {
    {"Disabled_0_0__", L"Disabled"},
    {"Acceleration_0_0__", L"Acceleration X (m/s\u00B2)"},
    {"Acceleration_1_0__", L"Acceleration Y (m/s\u00B2)"},
    {"Acceleration_2_0__", L"Acceleration Z (m/s\u00B2)"},
    {"Acceleration_0_0__FFT", L"Acceleration X FFT"},
    {"Acceleration_1_0__FFT", L"Acceleration Y FFT"},
    {"Acceleration_2_0__FFT", L"Acceleration Z FFT"},
    {"Compass_0_0__", L"Compass X (gauss)"},
    {"Compass_1_0__", L"Compass Y (gauss)"},
    {"Compass_2_0__", L"Compass Z (gauss)"},
    {"Compass_0_0__FFT", L"Compass X FFT"},
    {"Compass_1_0__FFT", L"Compass Y FFT"},
    {"Compass_2_0__FFT", L"Compass Z FFT"},
    {"Gyroscope_0_0__", L"Gyroscope X (\u00B0/s)"},
    {"Gyroscope_1_0__", L"Gyroscope Y (\u00B0/s)"},
    {"Gyroscope_2_0__", L"Gyroscope Z (\u00B0/s)"},
    {"Gyroscope_0_0__FFT", L"Gyroscope X FFT"},
    {"Gyroscope_1_0__FFT", L"Gyroscope Y FFT"},
    {"Gyroscope_2_0__FFT", L"Gyroscope Z FFT"},
    {"Acceleration_0_0_Norm_", L"Acceleration norm (m/s\u00B2)"},
    {"Compass_0_0_Norm_", L"Compass norm (gauss)"},
    {"Gyroscope_0_0_Norm_", L"Gyroscope norm (\u00B0/s)"},
    {"Acceleration_0_0_Norm_FFT", L"Acceleration norm FFT"},
    {"Compass_0_0_Norm_FFT", L"Compass norm FFT"},
    {"Gyroscope_0_0_Norm_FFT", L"Gyroscope norm FFT"},
    {"Temperature_0_0__", L"Temperature (\u00B0C)"},
    {"Temperature_0_0__FFT", L"Temperature FFT"},
    {"Quaternion_0_0__", L"Quaternion 1"},
    {"Quaternion_1_0__", L"Quaternion 2"},
    {"Quaternion_2_0__", L"Quaternion 3"},
    {"Quaternion_3_0__", L"Quaternion 4"},
    {"Quaternion_0_0__FFT", L"Quaternion 1 FFT"},
    {"Quaternion_1_0__FFT", L"Quaternion 2 FFT"},
    {"Quaternion_2_0__FFT", L"Quaternion 3 FFT"},
    {"Quaternion_3_0__FFT", L"Quaternion 4 FFT"},
    {"Quaternion_0_0_Euler_", L"Roll (\u00B0)"},
    {"Quaternion_1_0_Euler_", L"Pitch (\u00B0)"},
    {"Quaternion_2_0_Euler_", L"Yaw (\u00B0)"},
    {"Quaternion_0_0_Euler_FFT", L"Roll FFT"},
    {"Quaternion_1_0_Euler_FFT", L"Pitch FFT"},
    {"Quaternion_2_0_Euler_FFT", L"Yaw FFT"},
    {"AccelerationHighG_0_0__", L"Accel. (high G) X (m/s\u00B2)"},
    {"AccelerationHighG_1_0__", L"Accel. (high G) Y (m/s\u00B2)"},
    {"AccelerationHighG_2_0__", L"Accel. (high G) Z (m/s\u00B2)"},
    {"AccelerationHighG_0_0__FFT", L"Accel. (high G) X FFT"},
    {"AccelerationHighG_1_0__FFT", L"Accel. (high G) Y FFT"},
    {"AccelerationHighG_2_0__FFT", L"Accel. (high G) Z FFT"},
    {"AccelerationHighG_0_0_Norm_", L"Accel. (high G) norm (m/s\u00B2)"},
    {"AccelerationHighG_0_0_Norm_FFT", L"Accel. (high G) norm FFT"},
    {"Pressure_0_0__", L"Pressure (hPa)"},
    {"Pressure_0_0__FFT", L"Pressure FFT"},
    {"Status_0_0__", L"Battery (V)"},
    {"Status_1_0__", L"CPU Temp. (\u00B0C)"},
    {"Status_2_0__", L"External Input"},
    {"Status_3_0__", L"RSSI (dBm)"},
    {"Status_4_0__", L"Sample loss (%)"},
    {"Status_5_0__", L"Lost Samples"},
    {"Status_6_0__", L"SOC (V)"},
    {"Status_7_0__", L"Ambient Temp. (\u00B0C)"},
    {"Status_8_0__", L"Power Input (V)"},
    {"Status_9_0__", L"Power Consumption (W)"},
    {"Status_10_0__", L"Battery (%)"},
    {"Status_11_0__", L"Charge Current (A)"},
    {"GPS_0_0__", L"Latitude (\u00B0)"},
    {"GPS_1_0__", L"Longitude (\u00B0)"},
    {"GPS_2_0__", L"Altitude (Ellipsoid) (m)"},
    {"GPS_3_0__", L"Altitude (Mean Sea Level) (m)"},
    {"GPS_4_0__", L"Speed over Ground (m/s)"},
    {"GPS_5_0__", L"Course over Ground (\u00B0)"},
    {"GPS_6_0__", L"Number of Satellites"},
    {"GPS_7_0__", L"Horizontal Dilution of Precision"},
    {"GPS_8_0__", L"Horizontal Position Error (m)"},
    {"GPS_9_0__", L"Vertical Position Error (m)"},
    {"GPS_10_0__", L"Time Error (s)"},
    {"GPS_11_0__", L"Horizontal Velocity Error (m/s)"},
    {"GPS_12_0__", L"Navigation Valid"},
    {"GPS_13_0__", L"Velocity Valid"},
    {"PDR_0_0__", L"Location X (m)"},
    {"PDR_1_0__", L"Location Y (m)"},
    {"PDR_2_0__", L"Location Z (m)"},
    {"PDR_3_0__", L"Heading (\u00B0)"},
    {"PDR_4_0__", L"Displacement X (m)"},
    {"PDR_5_0__", L"Displacement Y (m)"},
    {"PDR_6_0__", L"Displacement Z (m)"},
    {"PDR_7_0__", L"Error X (m)"},
    {"PDR_8_0__", L"Error Y (m)"},
    {"PDR_9_0__", L"Error Z (m)"},
    {"PDR_10_0__", L"Duration (s)"},
    {"PDR_11_0__", L"Avg. Pressure (hPa)"},
};

// FixedGraphLabel looks the text form up directly, while GetGraphLabel goes through the config,
// which adds a number to a label already in use. One config serves the whole table, so two equal
// labels in it would make the later row fail.
TEST(GraphLabel, EveryFixedLabel) {
  VelmoraStudioConfig config;
  for (const auto& [form, label] : kFixedLabels) {
    const GraphSpec spec{wxString(form)};
    ASSERT_EQ(spec.ToString(), form) << "the text form must parse back";
    EXPECT_EQ(FixedGraphLabel(form), wxString(label)) << form;
    EXPECT_EQ(config.GetGraphLabel(spec), wxString(label)) << form;
  }
  // All of them are distinct, so none took a " -2".
  EXPECT_EQ(config.GraphLabels().size(), std::size(kFixedLabels));
}

// These forms differ from a row of the table in one part: Status_12_0__ is one past the last
// Status index of 11, Acceleration_0_1__ has group 1, and Compass_1_0_Norm_ has a norm with an
// index other than 0. The lookup answers with an empty string.
TEST(GraphLabel, FormsNextToFixedOnesHaveNone) {
  const char* forms[] = {"Disabled_1_0__",    "Acceleration_0_1__", "Acceleration_3_0__",
                         "Status_0_0__FFT",   "Status_12_0__",      "GPS_14_0__",
                         "PDR_12_0__",        "PDR_3_0__FFT",       "Quaternion_3_0_Euler_",
                         "Compass_1_0_Norm_", "Temperature_1_0__",  "Pressure_0_0_Norm_"};
  for (const char* form : forms) EXPECT_EQ(FixedGraphLabel(form), "") << form;
}

// A graph without a fixed label gets one built from its parts, and one that no rule covers shows
// its text form, as ADC_1_0_Euler_ does.
TEST(GraphLabel, GeneratedLabels) {
  using GF = GroupFunction;
  using VF = ValueFunction;
  // ADC labels count from 1: index 7 gives ADC 8 without naming the group, while a norm names only
  // the group, so group 4 gives ADC Group 5. Custom labels use the numbers unchanged, group first,
  // so index 2 of group 3 gives Custom 3-2. IMA shows neither number. Leaving out the group
  // argument means group 0, which is how PDR index 3 meets the fixed PDR_3_0__.
  const struct {
    GraphSpec spec;
    const char* label;
  } cases[] = {
      {GraphSpec(ValueType::ADC, 0, GF::None, VF::None), "ADC 1"},
      {GraphSpec(ValueType::ADC, 0, GF::None, VF::FFT), "ADC 1 FFT"},
      {GraphSpec(ValueType::ADC, 7, 2, GF::None, VF::None), "ADC 8"},
      {GraphSpec(ValueType::ADC, 0, 0, GF::Norm, VF::None), "ADC Group 1 norm"},
      {GraphSpec(ValueType::ADC, 3, 4, GF::Norm, VF::FFT), "ADC Group 5 norm FFT"},
      {GraphSpec(ValueType::ADC, 1, 0, GF::Euler, VF::None), "ADC_1_0_Euler_"},
      {GraphSpec(ValueType::Custom, 2, 3, GF::None, VF::None), "Custom 3-2"},
      {GraphSpec(ValueType::Custom, 2, 3, GF::None, VF::FFT), "Custom 3-2 FFT"},
      {GraphSpec(ValueType::Custom, 2, 3, GF::Norm, VF::None), "Custom 3 norm"},
      {GraphSpec(ValueType::Custom, 0, 3, GF::Euler, VF::None), "Custom_0_3_Euler_"},
      {GraphSpec(ValueType::IMA, 5, 2, GF::Norm, VF::None), "IMA"},
      {GraphSpec(ValueType::IMA, 0, GF::None, VF::FFT), "IMA FFT"},
      {GraphSpec(ValueType::PDR, 3, GF::None, VF::None), "Heading (\u00B0)"},
      {GraphSpec(ValueType::Disabled, 1, GF::None, VF::None), "Disabled_1_0__"},
      {GraphSpec(ValueType::Compass, 1, GF::Norm, VF::None), "Compass_1_0_Norm_"},
  };
  for (const auto& c : cases) {
    // A new config for each case, so that a label given out in an earlier one cannot add a number
    // here.
    VelmoraStudioConfig config;
    EXPECT_EQ(config.GetGraphLabel(c.spec), wxString::FromUTF8(c.label)) << c.spec.ToString();
  }
}

// The plain ADC label leaves the group out, so these graphs compete for one text. The first to ask
// gets it bare and later ones take the next free number.
TEST(GraphLabel, EqualBaseLabelsAreNumbered) {
  VelmoraStudioConfig config;
  // ADC index 0 of groups 1, 2 and 3: one base label, three graphs.
  const GraphSpec first(ValueType::ADC, 0, 1, GroupFunction::None, ValueFunction::None);
  const GraphSpec second(ValueType::ADC, 0, 2, GroupFunction::None, ValueFunction::None);
  const GraphSpec third(ValueType::ADC, 0, 3, GroupFunction::None, ValueFunction::None);
  EXPECT_EQ(config.GetGraphLabel(first), "ADC 1");
  EXPECT_EQ(config.GetGraphLabel(second), "ADC 1 -2");
  EXPECT_EQ(config.GetGraphLabel(third), "ADC 1 -3");
  // Cached labels come back; recomputing does not collide with the own label.
  EXPECT_EQ(config.GetGraphLabel(second), "ADC 1 -2");
  EXPECT_EQ(config.GetGraphLabel(first, true), "ADC 1");
  // The other two graphs hold ADC 1 and ADC 1 -2, so the search ends at -3 again.
  EXPECT_EQ(config.GetGraphLabel(third, true), "ADC 1 -3");
  // A label freed by a custom label is taken again.
  EXPECT_TRUE(config.SetGraphLabel(first, "Left heel"));
  // The search starts from the bare label, not from the old number, so the third graph moves from
  // -3 to the freed text.
  EXPECT_EQ(config.GetGraphLabel(third, true), "ADC 1");
}

TEST(GraphLabel, CustomLabels) {
  VelmoraStudioConfig config;
  const GraphSpec accelX(wxString("Acceleration_0_0__"));
  const GraphSpec accelY(wxString("Acceleration_1_0__"));
  // A spec built without arguments is the disabled graph.
  const GraphSpec disabled;
  EXPECT_EQ(config.GetGraphLabel(accelX), L"Acceleration X (m/s\u00B2)");

  // The rows run in order on one config and build on each other. Changing accelY from Sideways to
  // sideways frees the first spelling for accelX; when accelY asks for it back, it is refused and
  // stays at sideways.
  const struct {
    const GraphSpec* spec;
    const char* label;
    bool taken;
  } cases[] = {
      {&accelY, "Acceleration X (m/s\u00B2)", false},  // another graph shows it
      {&accelY, "Disabled", false},                    // only the disabled graph is "Disabled"
      {&disabled, "Nothing", false},                   // which takes no other label
      {&disabled, "Disabled", true},
      {&accelY, "Sideways", true},
      {&accelY, "sideways", true},   // the own label, in another case
      {&accelX, "Sideways", true},   // "sideways" is not "Sideways"
      {&accelY, "Sideways", false},  // now accelX shows it
      {&accelX, "Sideways", true},   // its own label again
  };
  for (const auto& c : cases) {
    // Read before the change, to show that a refused label leaves the old one in place: after the
    // first row accelY must still have its fixed label.
    const wxString before = config.GetGraphLabel(*c.spec);
    const wxString label = wxString::FromUTF8(c.label);
    EXPECT_EQ(config.SetGraphLabel(*c.spec, label), c.taken) << c.label;
    EXPECT_EQ(config.GetGraphLabel(*c.spec), c.taken ? label : before) << c.label;
  }
}

// GetGraphSpec takes either a label in use or a text form, and answers with the disabled graph
// when neither matches. The custom label replaces the fixed one, so the old text no longer leads
// to the graph.
TEST(GraphLabel, GraphByLabelOrTextForm) {
  VelmoraStudioConfig config;
  const GraphSpec gyroNorm(wxString("Gyroscope_0_0_Norm_"));
  ASSERT_TRUE(config.SetGraphLabel(gyroNorm, "Spin"));
  const struct {
    const char* text;
    const char* form;
  } cases[] = {
      {"Spin", "Gyroscope_0_0_Norm_"},
      {"spin", "Disabled_0_0__"},  // labels compare exactly; not a text form either
      {"Compass_2_0__", "Compass_2_0__"},
      {"Gyroscope norm (\u00B0/s)", "Disabled_0_0__"},  // no longer its label
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config.GetGraphSpec(wxString::FromUTF8(c.text)).ToString(), c.form) << c.text;
  }
}

TEST(GraphLabel, DefaultPlotTable) {
  VelmoraStudioConfig config;
  // The two lists start with different wrong sizes, 3 and 0, so the call has to bring both to 16
  // cells itself.
  config.plotHidden.assign(3, false);
  config.plotSpecs.clear();
  config.SetDefaultPlotTable();
  ASSERT_EQ(config.plotHidden.size(), 16u);
  ASSERT_EQ(config.plotSpecs.size(), 16u);
  const char* rows[] = {"Acceleration", "Compass", "Gyroscope"};
  for (size_t r = 0; r < 4; ++r) {
    for (size_t c = 0; c < 4; ++c) {
      // Cells run row by row: r = 1, c = 2 is cell 6 and shows Compass_2_0__. The last column and
      // the last row are hidden and hold the disabled graph.
      const size_t cell = r * 4 + c;
      const bool shown = r < 3 && c < 3;
      EXPECT_EQ(config.plotHidden[cell], !shown) << cell;
      // `rows` has three entries, so it may be read only for shown cells; the condition keeps r =
      // 3 away from it.
      const wxString form = shown ? wxString::Format("%s_%zu_0__", rows[r], c) : "Disabled_0_0__";
      EXPECT_EQ(config.plotSpecs[cell].ToString(), form) << cell;
    }
  }
}

}  // namespace velmora::graph_label_test
