// The tooltips of the default-mode sensor dialog: one row per control, set
// in table order when the dialog is built, then the scale and offset blocks'
// rows (NoviceTooltipRows). The texts are shown to users as they stand.
//
// Window-free (no wx at all): plain constant tables.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace novice_tooltips {

// One row of a constant table. Both members are views that own nothing, so they must point at text
// that outlives the table; the string literals used here last for the whole program.
struct Tooltip {
  // Holds a complete layout name in kControls, but only the tail of one in kScaleOffsetSuffixes,
  // where it is of no use until Rows has put a block prefix in front of it.
  std::string_view name;
  // Rows hands this view on without copying the characters, so the pointer a caller receives leads
  // straight to the literal in the table.
  std::string_view text;
};

// The node list's own tooltip (it has no layout name).
inline constexpr std::string_view kNodeList =
    "Select a node to show its configurations options.\nCheck the nodes that should receive the "
    "configuration.";

// The size is written out and has to follow the number of rows. One row too many does not compile,
// but one too few does: the array then ends in a row with empty name and text, and Rows would pass
// that on like the others. The names made from the scale and offset blocks are left out here,
// since listing one in both places would give two rows for the same control.
inline constexpr std::array<Tooltip, 88> kControls{{
    {"sensor_settings_novice_tree", "Select an item to show its configuration."},
    {"sensor_settings_novice_apply",
     "Apply the configuration to the checked nodes in the node-list."},
    {"sensor_settings_novice_close", "Close this window, ignore any modifications."},
    {"sensor_settings_novice_request", "Request the selected configuration of the selected node."},
    {"sensor_settings_novice_request_all", "Request all configurations of all nodes."},
    {"sensor_settings_novice_restore",
     "Restore the selected configuration of the selected node to its factory-default settings."},
    {"sensor_settings_novice_restore_all",
     "Restore all configurations of the checked nodes to their factory-default settings."},
    {"sensor_settings_novice_store_all",
     "Store all configurations of the checked nodes permanently on the node."},
    {"sensor_settings_novice_global_enable_transmit",
     "Enable transmitting data wirelessly or via USB."},
    {"sensor_settings_novice_global_sampling_rate",
     "The sampling rate of the sensors (some sensors can have a lower maximum rate)."},
    {"sensor_settings_novice_global_trigger_source", "Select how to sample the data."},
    {"sensor_settings_novice_global_transmit_type", "Select how to transmit the sample data."},
    {"sensor_settings_novice_global_radio_channel", "Select the radio channel to use."},
    {"sensor_settings_novice_global_slots",
     "Select the number of nodes to support in the network (gateway only)."},
    {"sensor_settings_novice_global_radio_disable", "Disable the radio."},
    {"sensor_settings_novice_accel_enable_sampling", "Enable or disable the accelerometer."},
    {"sensor_settings_novice_accel_transmit",
     "Include data of the accelerometer when transmitting data."},
    {"sensor_settings_novice_accel_log",
     "Include data of the accelerometer when logging to flash."},
    {"sensor_settings_novice_accel_sampling_rate",
     "The actual sampling rate of the accelerometer."},
    {"sensor_settings_novice_accel_range",
     "Select the range of the accelerometer (the maximum acceleration measurable)."},
    {"sensor_settings_novice_accel_rate",
     "Select the internal sampling rate of the accelerometer."},
    {"sensor_settings_novice_compass_enable_sampling", "Enable or disable the compass."},
    {"sensor_settings_novice_compass_transmit",
     "Include data of the compass when transmitting data."},
    {"sensor_settings_novice_compass_log", "Include data of the compass when logging to flash."},
    {"sensor_settings_novice_compass_sampling_rate", "The actual sampling rate of the compass."},
    {"sensor_settings_novice_compass_range",
     "Select the range of the compass (the maximum magnetic field strength measurable)."},
    {"sensor_settings_novice_gyro_enable_sampling", "Enable or disable the gyroscope."},
    {"sensor_settings_novice_gyro_transmit",
     "Include data of the gyroscope when transmitting data."},
    {"sensor_settings_novice_gyro_log", "Include data of the gyroscope when logging to flash."},
    {"sensor_settings_novice_gyro_sampling_rate", "The actual sampling rate of the gyroscope."},
    {"sensor_settings_novice_gyro_range",
     "Select the range of the gyroscope (the maximum rotational speed measurable)."},
    {"sensor_settings_novice_gyro_temp_comp", "Enable temperature compensation."},
    {"sensor_settings_novice_pressure_enable_sampling", "Enable or disable the barometer."},
    {"sensor_settings_novice_pressure_transmit",
     "Include data of the barometer when transmitting data."},
    {"sensor_settings_novice_pressure_log", "Include data of the barometer when logging to flash."},
    {"sensor_settings_novice_pressure_sampling_rate", "The actual sampling rate of the barometer."},
    {"sensor_settings_novice_pressure_range",
     "Select the range of the barometer (the maximum pressure measurable)."},
    {"sensor_settings_novice_temperature_enable_sampling",
     "Enable or disable the temperature sensor."},
    {"sensor_settings_novice_temperature_transmit",
     "Include data of the temperature sensor when transmitting data."},
    {"sensor_settings_novice_temperature_log",
     "Include data of the temperature sensor when logging to flash."},
    {"sensor_settings_novice_temperature_sampling_rate",
     "The actual sampling rate of the temperature sensor."},
    {"sensor_settings_novice_temperature_range",
     "Select the range of the temperature sensor (the maximum temperature measurable)."},
    {"sensor_settings_novice_analog_adc_enable_sampling", "Enable or disabled the ADC input(s)."},
    {"sensor_settings_novice_analog_adc_transmit",
     "Include data of the ADC input(s) when transmitting data."},
    {"sensor_settings_novice_analog_adc_log",
     "Include data of the ADC input(s) when logging to flash."},
    {"sensor_settings_novice_analog_adc_sampling_rate",
     "The sampling channel used by the ADC input(s)."},
    {"sensor_settings_novice_analog_adc_input_mode", "Select the input mode for the ADC input(s)."},
    {"sensor_settings_novice_iepe_enabled", "Enable or disable the IEPE voltage."},
    {"sensor_settings_novice_iepe_voltage",
     "The maximum voltage the modulated signals can reach (the same for all inputs)."},
    {"sensor_settings_novice_analog_mode", "Select which mode to use for the attached sensor."},
    {"sensor_settings_novice_analog_sensor_capacity",
     "The capacitance of the attached charge-sensor."},
    {"sensor_settings_novice_analog_charge_gain", "Select a desirable charge gain."},
    {"sensor_settings_novice_analog_corner_freq", "Select a desirable corner frequency."},
    {"sensor_settings_novice_analog_current_inject", "The constant current for the sensor."},
    {"sensor_settings_novice_analog_coupling", "Shows which type of coupling is used."},
    {"sensor_settings_novice_analog_gain", "The gain used to amplify the signal."},
    {"sensor_settings_novice_analog_lpf", "The frequency of the low-pass filter."},
    {"sensor_settings_novice_ima_enable_sampling", "Enable or disable IMA calculations."},
    {"sensor_settings_novice_ima_transmit", "Include IMA calculations when transmitting data."},
    {"sensor_settings_novice_ima_log", "Include IMA calculations when logging to flash."},
    {"sensor_settings_novice_ima_sampling_rate", "The rate of the IMA calculations."},
    {"sensor_settings_novice_ima_interval", "The number of seconds used for an IMA sample."},
    {"sensor_settings_novice_ima_values", "The number of IMA values to send per message."},
    {"sensor_settings_novice_rtc_enable_sampling",
     "Enable or disable RTC (real-time clock) sampling."},
    {"sensor_settings_novice_rtc_external_trigger", "Sample the RTC on an external trigger."},
    {"sensor_settings_novice_rtc_transmit", "Include RTC timestamps when transmitting data."},
    {"sensor_settings_novice_rtc_log", "Include RTC timestamps when logging to flash."},
    {"sensor_settings_novice_rtc_sampling_rate_type",
     "Set the RTC sampling rate to the default sampling rate or provide an interval in seconds."},
    {"sensor_settings_novice_rtc_sampling_rate", "The RTC sampling interval."},
    {"sensor_settings_novice_gps_enable_sampling", "Enable or disable GNSS sampling."},
    {"sensor_settings_novice_gps_transmit", "Include GNSS data when transmitting data."},
    {"sensor_settings_novice_gps_log", "Include GNSS data when logging to flash."},
    {"sensor_settings_novice_gps_sampling_rate", "The GNSS sampling rate."},
    {"sensor_settings_novice_gps_static_nav", "Filter out GNSS location jumps when stationary."},
    {"sensor_settings_novice_gps_enable_utc", "Include the UTC date and time in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_latlon",
     "Include the Latitude and Longitude in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_alt_elps",
     "Include the Altitude from Ellipsoid in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_alt_msl",
     "Include the Altitude from Mean Sea Level in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_sog", "Include the Speed over Ground in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_cog", "Include the Course over Ground in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_svif",
     "Include the Number of used Satellites in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_hdop",
     "Include the Horizontal Dilution of Position in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_ehpe",
     "Include the Estimated Horizontal Position Error in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_evpe",
     "Include the Estimated Vertical Position Error in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_ete",
     "Include the Estimated Time Error in the GNSS sample."},
    {"sensor_settings_novice_gps_enable_ehve",
     "Include the Estimated Horizontal Velocity Error in the GNSS sample."},
    {"sensor_settings_novice_status_enable",
     "Enable or disable Status sampling (battery, temperature, power)."},
    {"sensor_settings_novice_status_interval",
     "The interval of Status samples (between 1 and 60 seconds)."},
}};

// The scale and offset blocks: each prefix followed by each suffix; the
// three-axis sensors take all eight suffixes, the one-axis sensors the first
// four.
struct ScaleOffsetBlock {
  // Must end with the underscore, because Rows joins prefix and suffix with nothing between them:
  // "sensor_settings_novice_gyro_" and "offset_Y" become "sensor_settings_novice_gyro_offset_Y".
  std::string_view prefix;
  // How many entries to take from the front of kScaleOffsetSuffixes, not a choice of particular
  // ones. It may not exceed that table's size of 8, because Rows indexes with it and std::array
  // does not check the index in operator[].
  size_t suffixes;
};
// Three blocks with 8 suffixes and three with 4 make 24 + 12 = 36 rows. Block order decides the
// order of the result, and each prefix is the one the same sensor's controls carry in kControls,
// so renaming a sensor's controls means changing both tables.
inline constexpr std::array<ScaleOffsetBlock, 6> kScaleOffsetBlocks{{
    {"sensor_settings_novice_accel_", 8},
    {"sensor_settings_novice_compass_", 8},
    {"sensor_settings_novice_gyro_", 8},
    {"sensor_settings_novice_analog_adc_", 4},
    {"sensor_settings_novice_pressure_", 4},
    {"sensor_settings_novice_temperature_", 4},
}};
// Position matters as well as content: a block with 4 suffixes takes indexes 0 to 3, which are the
// two adjust switches and the X-axis pair. A Y or Z entry moved in among them would give one-axis
// sensors a name meant for three axes and push one of their own out. The texts also fix the order
// of the arithmetic, scale first and offset second: a measurement of 10 with scale 2 and offset 3
// becomes 23.
inline constexpr std::array<Tooltip, 8> kScaleOffsetSuffixes{{
    {"adjust_scaling", "Enable to adjust the scale(s)."},
    {"adjust_offset", "Enable to adjust the offset(s)."},
    {"scaling_X",
     "The scale factor for the X-axis (the measurement on the sensor is multiplied with this "
     "value)."},
    {"offset_X",
     "The offset for the X-axis (this value is added to the (scaled) measurement on the sensor)."},
    {"scaling_Y",
     "The scale factor for the Y-axis (the measurement on the sensor is multiplied with this "
     "value)."},
    {"offset_Y",
     "The offset for the Y-axis (this value is added to the (scaled) measurement on the sensor)."},
    {"scaling_Z",
     "The scale factor for the Z-axis (the measurement on the sensor is multiplied with this "
     "value)."},
    {"offset_Z",
     "The offset for the Z-axis (this value is added to the (scaled) measurement on the sensor)."},
}};

// Every (layout name, tooltip) in the order the dialog sets them: the
// control table, then the scale and offset blocks.
inline std::vector<std::pair<std::string, std::string_view>> Rows() {
  // The names are owned strings because the block names exist only once they are joined here,
  // whereas the texts can remain views of the constant tables. A new list is built on every call,
  // with 88 + 36 = 124 rows for the present tables.
  std::vector<std::pair<std::string, std::string_view>> rows;
  // Copies the control table first and in its own order, including any row left empty at its end.
  for (const Tooltip& row : kControls) rows.emplace_back(std::string(row.name), row.text);
  // Blocks form the outer loop, so all rows of one sensor stay together before the next sensor
  // starts.
  for (const ScaleOffsetBlock& block : kScaleOffsetBlocks) {
    // The limit comes from the block and not from the suffix table; this is what stops the
    // one-axis sensors after "offset_X".
    for (size_t i = 0; i < block.suffixes; ++i) {
      // Both parts are turned into std::string before they are joined, since + is not available
      // for two string views. For the pressure block, i = 2 gives
      // "sensor_settings_novice_pressure_scaling_X" with the X-axis scale text.
      rows.emplace_back(std::string(block.prefix) + std::string(kScaleOffsetSuffixes[i].name),
                        kScaleOffsetSuffixes[i].text);
    }
  }
  // The result may outlive the caller's use of this header's tables without care for lifetime:
  // names are copies, and the texts refer to literals with static storage.
  return rows;
}

}  // namespace novice_tooltips
