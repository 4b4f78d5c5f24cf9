/*
 * Checks a GraphSpec's conversion between its five fields and an underscore-separated text form,
 * along with the comparisons, name lookups and whole-number test built around it. Text goes in
 * through the constructor and comes back through ToString, or through GetTokens as five pieces.
 * Most tests walk a table and print the row's text or number on failure, so one run can report
 * several bad rows.
 */
#include "wx/GraphSpec.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/LogCapture.h"

namespace velmora::graph_spec_test {

// Flat copy of a spec's fields in the order of the text form: type, index, channel, group
// function, value function. The enums become plain numbers so that rows can also expect values
// without a name, such as group function 5.
struct Members {
  uint32_t type, index, channel, group, value;
};

// The braces fill Members by position, so this order must follow its field order. All five fields
// are uint32_t, and the compiler would accept two of them swapped.
Members Of(const GraphSpec& spec) {
  return {static_cast<uint32_t>(spec.valueType), spec.index, spec.channel,
          static_cast<uint32_t>(spec.groupFunction), static_cast<uint32_t>(spec.valueFunction)};
}

// Tokens are read by position and missing ones count as 0: "Gyroscope_0_0_Norm_FFT" gives type 3,
// index 0, channel 0, group 1, value 1, while "Status_4_1_Norm" leaves the value function at 0.
// The axis letters y and z stand for index 1 and 2. An unknown type name, as in "bogus_1_2",
// leaves the whole spec at zero.
TEST(GraphSpec, ParsesTextForms) {
  const struct {
    const char* text;
    Members expected;
  } cases[] = {
      {"Acceleration_0_0__", {1, 0, 0, 0, 0}},
      {"acceleration_1", {1, 1, 0, 0, 0}},  // names ignore case
      {"Acceleration_y_0__FFT", {1, 1, 0, 0, 1}},
      {"ACCELERATION_Z_0__", {1, 2, 0, 0, 0}},
      {"Acceleration_0_0_FFT", {1, 0, 0, 0, 1}},  // FFT is no group function
      {"Gyroscope_0_0_Norm_FFT", {3, 0, 0, 1, 1}},
      {"Quaternion_1_0_Euler_", {9, 1, 0, 2, 0}},
      {"Temperature", {4, 0, 0, 0, 0}},
      {"Pressure", {6, 0, 0, 0, 0}},
      {"IMA", {7, 0, 0, 0, 0}},
      {"Acceleration", {0, 0, 0, 0, 0}},  // a bare multi-value type is nothing
      {"Custom_2", {0, 0, 0, 0, 0}},      // a custom channel needs its channel
      {"Custom_2_3__", {12, 2, 3, 0, 0}},
      {"ADC_1_4_Norm_", {8, 1, 4, 1, 0}},
      {"PDR_3_0__", {14, 3, 0, 0, 0}},  // stored dead-reckoning graphs keep their type
      {"pdr_11_0__", {14, 11, 0, 0, 0}},
      {"Disabled_4_5_Norm_FFT", {0, 0, 0, 0, 0}},  // "Disabled" ends the parse
      {"0_4_5__", {0, 4, 5, 0, 0}},                // type 0 by number does not
      {"3_2_0_1_1", {3, 2, 0, 1, 1}},
      {"Compass_7_9_5_3", {2, 7, 9, 5, 3}},  // numbers taken as they are
      {"Compass_1_0_bogus_FFT", {2, 1, 0, 0, 0}},
      {"Status_4_1_Norm", {10, 4, 1, 1, 0}},
      {"", {0, 0, 0, 0, 0}},
      {"___", {0, 0, 0, 0, 0}},
      {"y_5_Norm", {0, 1, 5, 1, 0}},  // no type: the first token is read as the index
      {"bogus_1_2", {0, 0, 0, 0, 0}},
      {"Unnamed13_0_0__", {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Members m = Of(GraphSpec(wxString(c.text)));
    // Each field has its own non-fatal check, so a failure names the field that went wrong and the
    // rest of the table still runs.
    EXPECT_EQ(m.type, c.expected.type) << c.text;
    EXPECT_EQ(m.index, c.expected.index) << c.text;
    EXPECT_EQ(m.channel, c.expected.channel) << c.text;
    EXPECT_EQ(m.group, c.expected.group) << c.text;
    EXPECT_EQ(m.value, c.expected.value) << c.text;
  }
}

// The text form keeps a separator for each empty name, hence the two closing underscores when both
// functions are None. Type 13 has no name, so its text starts with an underscore.
TEST(GraphSpec, TextFormAndTokens) {
  const struct {
    GraphSpec spec;
    const char* text;
  } cases[] = {
      {GraphSpec(), "Disabled_0_0__"},
      {GraphSpec(ValueType::Acceleration, 0, GroupFunction::None, ValueFunction::None),
       "Acceleration_0_0__"},
      {GraphSpec(ValueType::Gyroscope, 0, GroupFunction::Norm, ValueFunction::FFT),
       "Gyroscope_0_0_Norm_FFT"},
      {GraphSpec(ValueType::Quaternion, 1, GroupFunction::Euler, ValueFunction::None),
       "Quaternion_1_0_Euler_"},
      {GraphSpec(ValueType::Custom, 2, 3, GroupFunction::None, ValueFunction::None),
       "Custom_2_3__"},
      {GraphSpec(ValueType::PDR, 3, GroupFunction::None, ValueFunction::None), "PDR_3_0__"},
      {GraphSpec(static_cast<ValueType>(13), 0, GroupFunction::None, ValueFunction::None),
       "_0_0__"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.spec.ToString(), c.text);
    const std::vector<wxString> tokens = c.spec.GetTokens();
    // This has to end the test on a mismatch, since the lines below index the tokens.
    ASSERT_EQ(tokens.size(), 5u) << c.text;
    wxString joined = tokens[0];
    // Empty tokens still add their underscore: "Custom", "2", "3", "", "" join to "Custom_2_3__".
    for (size_t i = 1; i < tokens.size(); ++i) joined += "_" + tokens[i];
    EXPECT_EQ(joined, c.text);
    // Every named form parses back to the same graph, also from its tokens.
    if (!tokens[0].empty()) {
      // The row for type 13 is left out because its text "_0_0__" holds no trace of the number 13.
      EXPECT_EQ(GraphSpec(wxString(c.text)).ToString(), c.text);
      EXPECT_EQ(GraphSpec(tokens).ToString(), c.text);
    }
  }
}

TEST(GraphSpec, OrdersAndComparesByTextForm) {
  const GraphSpec gyro(ValueType::Gyroscope, 0, GroupFunction::None, ValueFunction::None);
  const GraphSpec accel(ValueType::Acceleration, 2, GroupFunction::None, ValueFunction::None);
  // The letter z is index 2, so this spec gets the text "Acceleration_2_0__", just like accel
  // built from numbers.
  const GraphSpec accelAgain(wxString("acceleration_z"));
  EXPECT_TRUE(accel < gyro);  // "Acceleration..." < "Gyroscope...", not by type number
  EXPECT_FALSE(gyro < accel);
  EXPECT_FALSE(accel != accelAgain);
  EXPECT_TRUE(accel != gyro);
  // "ADC_10_0__" sorts before "ADC_2_0__" as text.
  EXPECT_TRUE(GraphSpec(wxString("ADC_10_0__")) < GraphSpec(wxString("ADC_2_0__")));
}

// Copying happens after the first ToString, when the source already holds its built text.
// Assignment and copy construction are separate paths, so both are run, and the source itself is
// read again afterwards.
TEST(GraphSpec, CopiesLeaveTheSourceIntact) {
  GraphSpec source(ValueType::Compass, 1, GroupFunction::None, ValueFunction::FFT);
  EXPECT_EQ(source.ToString(), "Compass_1_0__FFT");  // fills the caches
  GraphSpec copy;
  copy = source;
  const GraphSpec constructed(source);
  // The pointers in the braced list must share one type, const GraphSpec*. That is why the two
  // non-const objects pass through std::as_const.
  for (const GraphSpec* spec : {&std::as_const(source), &std::as_const(copy), &constructed}) {
    EXPECT_EQ(spec->ToString(), "Compass_1_0__FFT");
    EXPECT_EQ(spec->GetTokens().size(), 5u);
    EXPECT_EQ(spec->index, 1u);
  }
  GraphSpec moved;
  moved = std::move(copy);
  EXPECT_EQ(moved.ToString(), "Compass_1_0__FFT");
  // Token 3 is the group function, which is None here and therefore empty.
  EXPECT_EQ(moved.GetTokens()[3], "");
}

// Group function 5 and value function 2 have no names, so the text leaves both places empty and
// each is logged. The second ToString call adds no entry: two calls still give two entries, not
// four.
TEST(GraphSpec, OutOfRangeFunctionsAreLoggedOncePerBuild) {
  test::LogCapture log(3);
  const GraphSpec spec(ValueType::Acceleration, 0, static_cast<GroupFunction>(5),
                       static_cast<ValueFunction>(2));
  EXPECT_EQ(spec.ToString(), "Acceleration_0_0__");
  EXPECT_EQ(spec.ToString(), "Acceleration_0_0__");
  const auto sites = log.Sites();
  // Fatal, because the checks below index both entries.
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[0].function, "GraphSpec::ToString");
  EXPECT_EQ(sites[0].message, "groupFunction out of range: 5");
  EXPECT_EQ(sites[1].message, "valueFunction out of range: 2");
}

// The lookups take raw numbers and answer an unknown one with an empty string, be it a gap such as
// 13, the first number past the end or 0xFFFFFFFF.
TEST(GraphSpec, NameTables) {
  const std::pair<uint32_t, const char*> types[] = {{0, "Disabled"},    {1, "Acceleration"},
                                                    {2, "Compass"},     {3, "Gyroscope"},
                                                    {4, "Temperature"}, {5, "AccelerationHighG"},
                                                    {6, "Pressure"},    {7, "IMA"},
                                                    {8, "ADC"},         {9, "Quaternion"},
                                                    {10, "Status"},     {11, "GPS"},
                                                    {12, "Custom"},     {13, ""},
                                                    {14, "PDR"},        {15, ""},
                                                    {0xFFFFFFFF, ""}};
  for (const auto& [type, name] : types) EXPECT_EQ(GetGraphTypeName(type), name) << type;
  const std::pair<uint32_t, const char*> groups[] = {{0, ""}, {1, "Norm"}, {2, "Euler"}, {3, ""}};
  for (const auto& [group, name] : groups) EXPECT_EQ(GetGroupFunctionName(group), name);
  const std::pair<uint32_t, const char*> values[] = {{0, ""}, {1, "FFT"}, {2, ""}};
  for (const auto& [value, name] : values) EXPECT_EQ(GetValueFunctionName(value), name);
  // Headings have their own numbering, apart from the type numbers: heading 4 is "Pressure" while
  // type 4 is "Temperature". The closing empty string checks index 14, one past the last heading.
  const char* headings[] = {"Acceleration",
                            "Acceleration (High G)",
                            "Compass",
                            "Gyroscope",
                            "Pressure",
                            "Temperature",
                            "ADC",
                            "IMA",
                            "Orientation",
                            "Status",
                            "GNSS",
                            "FFT",
                            "Norm",
                            "Custom",
                            ""};
  for (uint32_t i = 0; i < std::size(headings); ++i) {
    EXPECT_EQ(GetGraphGroupLabel(i), headings[i]) << i;
  }
}

TEST(GraphSpec, WholeNumberValuesArePlainGnssCountsAndLostSamples) {
  using enum ValueType;
  // A row counts as integer only with both functions None: GPS index 6 does, but the same index
  // with FFT does not.
  struct Case {
    GraphSpec spec;
    bool integer;
  };
  const Case cases[] = {
      {GraphSpec(GPS, 6, GroupFunction::None, ValueFunction::None), true},
      {GraphSpec(GPS, 12, GroupFunction::None, ValueFunction::None), true},
      {GraphSpec(GPS, 13, GroupFunction::None, ValueFunction::None), true},
      {GraphSpec(GPS, 7, GroupFunction::None, ValueFunction::None), false},
      {GraphSpec(GPS, 6, GroupFunction::None, ValueFunction::FFT), false},
      {GraphSpec(Status, 5, GroupFunction::None, ValueFunction::None), true},
      {GraphSpec(Status, 5, GroupFunction::Norm, ValueFunction::None), false},
      {GraphSpec(Status, 4, GroupFunction::None, ValueFunction::None), false},
      {GraphSpec(Acceleration, 5, GroupFunction::None, ValueFunction::None), false},
      {GraphSpec(), false},
  };
  for (const Case& row : cases)
    EXPECT_EQ(HasIntegerValues(row.spec), row.integer) << row.spec.ToString();
}

}  // namespace velmora::graph_spec_test
