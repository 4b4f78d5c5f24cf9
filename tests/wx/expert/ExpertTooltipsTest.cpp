// The expert dialog's tooltip table: its fixed rows by page, the sampler
// rows it generates for the nine sensor pages (with the one-value sensors'
// own scale and offset texts), the order the dialog sets them in, and that
// a page not laid out yet asks for none of its controls.

#include "wx/expert/ExpertTooltips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace velmora::expert_tooltips_test {

using expert_tooltips::TooltipRow;

std::map<std::string, std::string> ByName(const std::vector<TooltipRow>& rows) {
  std::map<std::string, std::string> texts;
  for (const auto& row : rows) texts[row.name] = std::string(row.text);
  return texts;
}

TEST(ExpertTooltips, FixedRowsThenEachSensorPagesGeneratedRows) {
  const std::vector<TooltipRow> rows = expert_tooltips::AllRows();
  ASSERT_EQ(rows.size(), 114u + 105u);
  std::set<std::string> names;
  for (const auto& row : rows) EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
  EXPECT_EQ(rows.front().name, "sensor_settings_tree");
  EXPECT_EQ(rows[113].name, "sensor_settings_scheduler_reboot_channel");
  EXPECT_EQ(rows[114].name, "sensor_settings_accel_enable_sampling");
  EXPECT_EQ(rows.back().name, "sensor_settings_gps_ext_channel");

  // Generated rows per prefix, each prefix's rows together and in order.
  const struct {
    const char* prefix;
    size_t rows;
    const char* last;
  } prefixes[] = {
      {"sensor_settings_accel_", 20, "mode"},
      {"sensor_settings_compass_", 20, "mode"},
      {"sensor_settings_gyro_", 20, "mode"},
      {"sensor_settings_ima_", 4, "sampling_rate"},
      {"sensor_settings_adc_", 6, "adjust_offset"},
      {"sensor_settings_analog_adc_", 6, "adjust_offset"},
      {"sensor_settings_pressure_", 12, "mode"},
      {"sensor_settings_temperature_", 11, "offset_X"},
      {"sensor_settings_gps_", 6, "ext_channel"},
  };
  size_t at = 114;
  for (const auto& p : prefixes) {
    SCOPED_TRACE(p.prefix);
    for (size_t i = 0; i < p.rows; ++i) ASSERT_EQ(rows[at + i].name.rfind(p.prefix, 0), 0u) << i;
    EXPECT_EQ(rows[at + p.rows - 1].name, std::string(p.prefix) + p.last);
    at += p.rows;
  }
  EXPECT_EQ(at, rows.size());
}

TEST(ExpertTooltips, TextsThatStateARangeAUnitOrARule) {
  const auto texts = ByName(expert_tooltips::AllRows());
  const std::string rate =
      "The sampling rate used for this sensor\n(should be larger than 0, and equal to or a divisor "
      "of the global sampling rate).";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"sensor_settings_radio_transmit_power_dbm",
       "The power (in dBm) to use for transmitting data (-18dBm - +12dBm)."},
      {"sensor_settings_corr_min_history", "The minimum correlation history (1 to [history])."},
      {"sensor_settings_status_interval",
       "The number of seconds between subsequent status messages (1s - 60s)."},
      {"sensor_settings_gps_power_mask",
       "Minimum signal power of a satellite in dBHz (20 to 50 for org1410, 9 to 37 for org1510)."},
      {"sensor_settings_scheduler_reboot_channel",
       "System (re)boot event channel. 255 to disable."},
      {"sensor_settings_rtc_sampling_rate", rate},
      {"sensor_settings_gps_sampling_rate", rate},
      // Three axes, or the one measurement of a one-value sensor.
      {"sensor_settings_gyro_scaling_X",
       "The scale factor for the X-axis (the measurement on the sensor is multiplied with this "
       "value)."},
      {"sensor_settings_temperature_scaling_X",
       "The scale factor for the measurement (the measurement on the sensor is multiplied with "
       "this value)."},
      {"sensor_settings_pressure_offset_X",
       "The offset for the measurement (this value is added to the (scaled) measurement on the "
       "sensor)."},
      {"sensor_settings_compass_offset_X",
       "The offset for the X-axis (this value is added to the (scaled) measurement on the "
       "sensor)."},
  };
  for (const auto& c : cases) {
    const auto found = texts.find(c.name);
    ASSERT_NE(found, texts.end()) << c.name;
    EXPECT_EQ(found->second, c.text) << c.name;
  }
  // Pages without tooltips: power management, custom channels, the
  // data-acquisition channels; sensors without an ext or an axis block.
  for (const auto& [name, text] : texts) {
    for (const char* none :
         {"sensor_settings_power_", "sensor_settings_custom_", "sensor_settings_zuvo_"})
      EXPECT_NE(name.rfind(none, 0), 0u) << name;
  }
  for (const char* absent : {"sensor_settings_ima_adjust_scaling", "sensor_settings_gps_mode",
                             "sensor_settings_temperature_mode", "sensor_settings_adc_ext_channel",
                             "sensor_settings_pressure_scaling_Y"})
    EXPECT_EQ(texts.count(absent), 0u) << absent;
  // The node list's help on three lines.
  const std::string list(expert_tooltips::kNodeList);
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2);
  EXPECT_NE(list.back(), '\n');
}

TEST(ExpertTooltips, TheDialogSetsTheRowsOfLaidOutPagesInTableOrder) {
  const std::vector<TooltipRow> all = expert_tooltips::AllRows();
  const std::vector<TooltipRow> set = expert_tooltips::Rows();
  std::map<std::string, bool> laidOut;
  for (const auto& page : expert_tooltips::kPages) {
    EXPECT_TRUE(laidOut.emplace(std::string(page.panel), page.laidOut).second) << page.panel;
  }
  std::vector<std::string> expected;
  for (const auto& row : all) {
    // Every row's page is one the table knows, or it would never be set.
    ASSERT_EQ(laidOut.count(row.panel), 1u) << row.name << " on " << row.panel;
    if (laidOut[row.panel]) expected.push_back(row.name);
  }
  std::vector<std::string> names;
  for (const auto& row : set) names.push_back(row.name);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(std::count(names.begin(), names.end(), "sensor_settings_logging_logtype"), 1);
}

}  // namespace velmora::expert_tooltips_test
