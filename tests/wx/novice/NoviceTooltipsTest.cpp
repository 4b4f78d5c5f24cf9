/*
 * Checks the tooltip table that Rows() returns: its size, its name prefix, that no name or text is
 * missing or repeated by name, and some fixed positions. One pass over the rows collects the names
 * in a set, and the later presence checks query that set.
 */
#include "wx/novice/NoviceTooltips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace velmora::novice_tooltips_test {

TEST(NoviceTooltips, OneHundredTwentyFourControlsInTableOrderThenTheBlocks) {
  const auto rows = novice_tooltips::Rows();
  // Stops the test on a wrong size, since the fixed indices below would read past the end of a
  // shorter table.
  ASSERT_EQ(rows.size(), 124u);
  std::set<std::string> names;
  for (const auto& [name, text] : rows) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind("sensor_settings_novice_", 0), 0u) << name;
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
  }
  EXPECT_EQ(rows.front().first, "sensor_settings_novice_tree");
  // Rows 0 to 87 come from the table and the remaining 36, from row 88, from the blocks.
  EXPECT_EQ(rows[87].first, "sensor_settings_novice_status_interval");
  EXPECT_EQ(rows[88].first, "sensor_settings_novice_accel_adjust_scaling");
  EXPECT_EQ(rows.back().first, "sensor_settings_novice_temperature_offset_X");
  EXPECT_EQ(rows.back().second,
            "The offset for the X-axis (this value is added to the (scaled) measurement on the "
            "sensor).");
  // One-axis sensors take the first four suffixes only: no Y or Z.
  EXPECT_EQ(names.count("sensor_settings_novice_gyro_offset_Z"), 1u);
  EXPECT_EQ(names.count("sensor_settings_novice_pressure_scaling_Y"), 0u);
  EXPECT_EQ(names.count("sensor_settings_novice_analog_adc_offset_Z"), 0u);
  EXPECT_EQ(names.count("sensor_settings_novice_analog_adc_adjust_offset"), 1u);
  // Page controls the tooltips name on the pages built here.
  for (const char* name :
       {"sensor_settings_novice_ima_values", "sensor_settings_novice_rtc_sampling_rate_type",
        "sensor_settings_novice_gps_enable_ehve", "sensor_settings_novice_status_enable"})
    EXPECT_EQ(names.count(name), 1u) << name;
  // The node list's tooltip has two lines.
  EXPECT_EQ(std::count(novice_tooltips::kNodeList.begin(), novice_tooltips::kNodeList.end(), '\n'),
            1);
}

}  // namespace velmora::novice_tooltips_test
