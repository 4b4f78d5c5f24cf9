/*
 * Builds the list that pairs the expert dialog's control names with their panel and tooltip text.
 * Texts for single controls are written out in one table; texts that recur across sensors come
 * from crossing a table of name prefixes with a table of name suffixes, where a bit mask in each
 * suffix picks the prefixes it applies to. AllRows joins both sources, and Rows narrows the result
 * to panels that kPages marks as laid out. The tables are constant and each call builds a new
 * vector, so the functions share no changing state. The prefix order and the bit constants must
 * stay in step.
 */
#include "wx/expert/ExpertTooltips.h"

#include <algorithm>

namespace expert_tooltips {

namespace {

// These strings are the join key to kPages: Rows compares them exactly, case included. A
// misspelled panel still compiles, but its rows match no page and silently disappear from the
// result, so change a name here and in the page table together.
constexpr std::string_view kGlobal = "GlobalPanel";
constexpr std::string_view kRadio = "RadioPanel";
constexpr std::string_view kAccel = "AccelPanel";
constexpr std::string_view kCompass = "CompassPanel";
constexpr std::string_view kGyro = "GyroPanel";
// Two groups of names share this panel: the fixed "sensor_settings_analog_" rows of the front end
// and the names built from the "sensor_settings_analog_adc_" prefix.
constexpr std::string_view kAnalog = "AnalogPanel";
constexpr std::string_view kIepe = "IEPEPanel";
constexpr std::string_view kLogging = "LoggingPanel";
constexpr std::string_view kRtc = "RTCPanel";
constexpr std::string_view kIma = "IMAPanel";
constexpr std::string_view kCorrelation = "CorrelationPanel";
// Kept apart from the analog panel although the names look alike: "sensor_settings_adc_" rows
// belong here, "sensor_settings_analog_adc_" rows to kAnalog.
constexpr std::string_view kAdc = "ADCPanel";
constexpr std::string_view kStatus = "StatusPanel";
constexpr std::string_view kPressure = "PressurePanel";
constexpr std::string_view kTemperature = "TemperaturePanel";
constexpr std::string_view kGnss = "GNSSPanel";
constexpr std::string_view kScheduler = "SchedulerPanel";

// Used twice, by the fixed row of the RTC rate and by the "sampling_rate" suffix that serves all
// nine prefixes, so an edit changes the text of ten controls. The line break is part of the text.
constexpr std::string_view kRateRule =
    "The sampling rate used for this sensor\n(should be larger than 0, and equal to or a divisor "
    "of the global sampling rate).";

// Bits of kPrefixes.
constexpr uint16_t kAccelBit = 1 << 0;
// Each bit's position is the index of its entry in kPrefixes: compass is entry 1, so its bit is 1
// << 1. AllRows derives the bit from the index and never uses these names, so inserting or moving
// a prefix without renumbering the constants would hand suffixes to the wrong sensors, with no
// compile error.
constexpr uint16_t kCompassBit = 1 << 1;
constexpr uint16_t kGyroBit = 1 << 2;
constexpr uint16_t kImaBit = 1 << 3;
constexpr uint16_t kAdcBit = 1 << 4;
constexpr uint16_t kAnalogAdcBit = 1 << 5;
constexpr uint16_t kPressureBit = 1 << 6;
constexpr uint16_t kTemperatureBit = 1 << 7;
constexpr uint16_t kGpsBit = 1 << 8;
// Nine ones, bits 0 to 8, one for each entry of kPrefixes. A tenth prefix would need 0x3FF here;
// otherwise even the suffixes meant for every sensor would skip it.
constexpr uint16_t kAllPrefixes = 0x1FF;
// Bits 0 to 2 (0x007), the sensors whose controls come per axis; the Y, Z and axes suffixes are
// limited to them.
constexpr uint16_t kMotion = kAccelBit | kCompassBit | kGyroBit;
// Bits 6 and 7 (0x0C0), the sensors with a single value. They reuse the "_X" control names for it,
// which is why the X suffixes carry a second wording that doesn't mention an axis.
constexpr uint16_t kOneValue = kPressureBit | kTemperatureBit;

}  // namespace

// Rows for controls whose text fits one control only; anything that repeats across the sensor
// prefixes belongs in kSuffixes instead. No name here equals one that the prefixes and suffixes
// produce, and AllRows doesn't look for duplicates, so check both sources before adding a row. The
// size must be raised with each new row: too many entries fail to compile, while a size too large
// leaves rows with an empty name.
const std::array<Tooltip, 114> kFixedRows{{
    // Tree and buttons.
    {"sensor_settings_tree", kDialogPanel,
     "Select an item to show its configuration of the selected node."},
    {"sensor_settings_apply", kDialogPanel,
     "Apply the configuration to the checked nodes in the node list."},
    {"sensor_settings_close", kDialogPanel, "Close this window, ignore any modifications."},
    {"sensor_settings_node_list_request", kDialogPanel,
     "Request the selected configuration of the selected node."},
    {"sensor_settings_node_list_request_all", kDialogPanel,
     "Request all configurations of all nodes."},
    {"sensor_settings_node_list_broadcast", kDialogPanel,
     "Address all nodes at once (broadcast) instead of the selected or checked nodes."},
    // Global sampling.
    {"sensor_settings_global_enable_sampling", kGlobal,
     "Enable or disable sampling of all sensors of the node."},
    {"sensor_settings_global_enable_transmit", kGlobal,
     "Enable or disable transmitting the sampled data."},
    {"sensor_settings_global_enable_zero_packets", kGlobal,
     "Enable or disable sending messages that carry no samples."},
    {"sensor_settings_global_sampling_rate", kGlobal,
     "The global sampling rate of the sensor node. The sampling rate of the individual sensors "
     "is a divider of this rate."},
    {"sensor_settings_global_frame_size", kGlobal, "The number of samples sent in one message."},
    {"sensor_settings_global_trigger_source", kGlobal,
     "Select whether the node samples synchronously with the network or stand-alone."},
    {"sensor_settings_global_timer_source", kGlobal, "Select the clock that times the sampling."},
    {"sensor_settings_global_transmit_type", kGlobal,
     "Select how to transmit the sample data (radio, USB, Bluetooth)."},
    // Radio.
    {"sensor_settings_radio_chip", kRadio, "The radio chip of the node."},
    {"sensor_settings_radio_enable", kRadio, "Enable or disable the radio."},
    {"sensor_settings_radio_listen_all_slots", kRadio,
     "Listen to the messages of all slots, not only to those of the node's own slot."},
    {"sensor_settings_radio_channel", kRadio, "Select the radio channel to use."},
    {"sensor_settings_radio_gain", kRadio, "Select the gain of the radio's receiver."},
    {"sensor_settings_radio_transmit_power", kRadio,
     "The transmit power used by the radio (7dBm, 10dBm or 21dBm)."},
    {"sensor_settings_radio_transmit_power_dbm", kRadio,
     "The power (in dBm) to use for transmitting data (-18dBm - +12dBm)."},
    {"sensor_settings_radio_nodes", kRadio,
     "The maximum number of nodes to use in the wireless network (excluding the gateway)."},
    {"sensor_settings_radio_slot_freq", kRadio,
     "The number of radio slots per second (slot frequency, in Hz)."},
    {"sensor_settings_radio_transmit_rate", kRadio,
     "The transmission rate used by the radio (kilobit per second)."},
    // Accelerometer.
    {"sensor_settings_accel_rate", kAccel,
     "Select the internal sampling rate of the accelerometer."},
    {"sensor_settings_accel_range", kAccel,
     "Select the range of the accelerometer (the maximum acceleration measurable)."},
    {"sensor_settings_accel_hpf", kAccel, "Enable the high-pass filter of the accelerometer."},
    {"sensor_settings_accel_hpf_freq", kAccel,
     "Select the cut-off frequency of the high-pass filter."},
    {"sensor_settings_accel_force_calibration", kAccel,
     "Force the accelerometer to restore its factory calibration values."},
    // Compass.
    {"sensor_settings_compass_rate", kCompass, "Select the internal sampling rate of the compass."},
    {"sensor_settings_compass_range", kCompass,
     "Select the range of the compass (the maximum magnetic field strength measurable)."},
    // Gyroscope.
    {"sensor_settings_gyro_range", kGyro,
     "Select the range of the gyroscope (the maximum rotational speed measurable)."},
    {"sensor_settings_gyro_rate", kGyro,
     "Divider value to determine the internal gyroscope sampling rate. 8kHz/divider or "
     "1kHz/divider (8kHz when the low pass filter is set to 256Hz)."},
    {"sensor_settings_gyro_filter", kGyro, "Select the low-pass filter of the gyroscope."},
    {"sensor_settings_gyro_temp_comp", kGyro, "Enable temperature compensation of the gyroscope."},
    // Pressure.
    {"sensor_settings_pressure_range", kPressure,
     "Select the range of the barometer (the maximum pressure measurable)."},
    {"sensor_settings_pressure_diff", kPressure,
     "Measure the pressure difference instead of the absolute pressure."},
    // Temperature.
    {"sensor_settings_temperature_range", kTemperature,
     "Select the range of the temperature sensor (the maximum temperature measurable)."},
    // Analog input ADC.
    {"sensor_settings_analog_adc_index", kAnalog,
     "The ADC index of the input (the pin on the board)."},
    {"sensor_settings_analog_adc_sampling_channel", kAnalog,
     "The sampling channel used by the ADC input(s)."},
    {"sensor_settings_analog_adc_input_mode", kAnalog,
     "Select the input mode for the ADC input(s)."},
    {"sensor_settings_analog_adc_word_size", kAnalog,
     "The number of bits used for a measurement of the ADC input(s)."},
    // IEPE.
    {"sensor_settings_iepe_enabled", kIepe, "Enable or disable the IEPE voltage."},
    {"sensor_settings_iepe_voltage", kIepe,
     "The IEPE supply voltage, in volts (the same for all inputs)."},
    // Analog front end.
    {"sensor_settings_analog_mode", kAnalog, "Select which mode to use for the attached sensor."},
    {"sensor_settings_analog_sensor_capacity", kAnalog,
     "The capacitance of the attached charge-sensor (in pF)."},
    {"sensor_settings_analog_charge_gain", kAnalog, "Select a desirable charge gain."},
    {"sensor_settings_analog_corner_freq", kAnalog, "Select a desirable corner frequency."},
    {"sensor_settings_analog_current_inject", kAnalog,
     "The constant current for the sensor (in mA)."},
    {"sensor_settings_analog_coupling", kAnalog, "Shows which type of coupling is used."},
    {"sensor_settings_analog_gain", kAnalog, "The gain used to amplify the signal."},
    {"sensor_settings_analog_lpf", kAnalog, "The frequency of the low-pass filter (in Hz)."},
    // Flash logging.
    {"sensor_settings_logging_autostart", kLogging,
     "Start logging to flash when the node is turned on."},
    {"sensor_settings_logging_logtype", kLogging,
     "Store logfile entries based on RTC-timestamps (should be set) or frame numbers."},
    {"sensor_settings_logging_framesize", kLogging,
     "The number of samples stored in one logfile entry (1 to 255)."},
    // RTC.
    {"sensor_settings_rtc_enable", kRtc, "Enable or disable RTC (real-time clock) sampling."},
    {"sensor_settings_rtc_external_trigger", kRtc, "Sample the RTC on an external trigger."},
    {"sensor_settings_rtc_transmit", kRtc, "Include RTC timestamps when transmitting data."},
    {"sensor_settings_rtc_logging", kRtc, "Include RTC timestamps when logging to flash."},
    {"sensor_settings_rtc_sampling_rate_type", kRtc,
     "Enter the RTC sampling rate in Hz, or the interval between RTC samples in seconds."},
    {"sensor_settings_rtc_sampling_rate", kRtc, kRateRule},
    {"sensor_settings_rtc_sampling_channel", kRtc,
     "The sampling channel used for transmitting the RTC timestamps (0 to 255)."},
    // IMA.
    {"sensor_settings_ima_interval", kIma, "The number of seconds used for an IMA sample."},
    {"sensor_settings_ima_values", kIma, "The number of IMA values to send per message."},
    {"sensor_settings_ima_sampling_channel", kIma,
     "The sampling channel used for transmitting the IMA values."},
    {"sensor_settings_ima_subscribed_channel", kIma,
     "The sampling channel whose data the IMA values are computed from."},
    // Correlation.
    {"sensor_settings_corr_window_size", kCorrelation,
     "The size of the correlation window (1 to 24)."},
    {"sensor_settings_corr_window_overlap", kCorrelation,
     "The overlap used by the correlation window (1 to 24)."},
    {"sensor_settings_corr_history", kCorrelation, "The correlation history (4 to 12)."},
    {"sensor_settings_corr_min_history", kCorrelation,
     "The minimum correlation history (1 to [history])."},
    // ADC scale and offset.
    {"sensor_settings_adc_first_scale", kAdc,
     "The scale factor for the first ADC channel (the measurement is multiplied with this "
     "value)."},
    {"sensor_settings_adc_second_scale", kAdc,
     "The scale factor for the second ADC channel (the measurement is multiplied with this "
     "value)."},
    {"sensor_settings_adc_first_offset", kAdc,
     "The offset for the first ADC channel (this value is added to the (scaled) measurement)."},
    {"sensor_settings_adc_second_offset", kAdc,
     "The offset for the second ADC channel (this value is added to the (scaled) measurement)."},
    {"sensor_settings_analog_adc_scaling", kAnalog,
     "The scale factor for the input (the measurement on the sensor is multiplied with this "
     "value)."},
    {"sensor_settings_analog_adc_offset", kAnalog,
     "The offset for the input (this value is added to the (scaled) measurement on the sensor)."},
    // ADC channels and digital inputs.
    {"sensor_settings_adc_first_channel", kAdc,
     "Select the analog input sampled by the first ADC channel."},
    {"sensor_settings_adc_second_channel", kAdc,
     "Select the analog input sampled by the second ADC channel."},
    {"sensor_settings_adc_first_gpio", kAdc, "Use the first ADC channel's pin as a digital input."},
    {"sensor_settings_adc_second_gpio", kAdc,
     "Use the second ADC channel's pin as a digital input."},
    // Status.
    {"sensor_settings_status_enable", kStatus,
     "Enable or disable Status sampling (battery, temperature, power)."},
    {"sensor_settings_status_interval", kStatus,
     "The number of seconds between subsequent status messages (1s - 60s)."},
    {"sensor_settings_status_channel", kStatus,
     "The sampling channel used for transmitting the status values."},
    // GNSS: power modes and constellations, numbers, fields of the sample.
    {"sensor_settings_gps_enable_trickle_power", kGnss, "Enable Adaptive Trickle Power mode."},
    {"sensor_settings_gps_enable_push_to_fix", kGnss, "Enable Push-to-Fix power-mode."},
    {"sensor_settings_gps_enable_static_navigation", kGnss,
     "Enable static navigation (freeze position and heading when speed is below a certain "
     "threshold)."},
    {"sensor_settings_gps_enable_track_smoothing", kGnss,
     "Enable track smoothing (remove 'jumps' due to inaccurate positions)."},
    {"sensor_settings_gps_enable_gps", kGnss, "Enable GNSS"},
    {"sensor_settings_gps_enable_glonass", kGnss, "Enable Glonass"},
    {"sensor_settings_gps_enable_galileo", kGnss, "Enable Galileo"},
    {"sensor_settings_gps_enable_beidou", kGnss, "Enable Beidou"},
    {"sensor_settings_gps_on_time", kGnss,
     "Number of milliseconds of a tracking period (200 - 900)."},
    {"sensor_settings_gps_off_time", kGnss,
     "Number of milliseconds to sleep when unable to acquire satellites."},
    {"sensor_settings_gps_search_time", kGnss,
     "Number of milliseconds to try to acquire satellites."},
    {"sensor_settings_gps_elevation_mask", kGnss,
     "Minimum angle of a satellite above the horizon, in 10ths of degrees (-200 to 900)."},
    {"sensor_settings_gps_power_mask", kGnss,
     "Minimum signal power of a satellite in dBHz (20 to 50 for org1410, 9 to 37 for org1510)."},
    {"sensor_settings_gps_push_to_fix_period", kGnss,
     "Number of seconds in a push-to-fix cycle (10 - 7200)."},
    {"sensor_settings_gps_enable_utc", kGnss, "Include the UTC date and time in the GNSS sample."},
    {"sensor_settings_gps_enable_latlon", kGnss,
     "Include the Latitude and Longitude in the GNSS sample."},
    {"sensor_settings_gps_enable_alt_elps", kGnss,
     "Include the Altitude from Ellipsoid in the GNSS sample."},
    {"sensor_settings_gps_enable_alt_msl", kGnss,
     "Include the Altitude from Mean Sea Level in the GNSS sample."},
    {"sensor_settings_gps_enable_sog", kGnss, "Include the Speed over Ground in the GNSS sample."},
    {"sensor_settings_gps_enable_cog", kGnss, "Include the Course over Ground in the GNSS sample."},
    {"sensor_settings_gps_enable_svif", kGnss,
     "Include the Number of used Satellites in the GNSS sample."},
    {"sensor_settings_gps_enable_hdop", kGnss,
     "Include the Horizontal Dilution of Position in the GNSS sample."},
    {"sensor_settings_gps_enable_ehpe", kGnss,
     "Include the Estimated Horizontal Position Error in the GNSS sample."},
    {"sensor_settings_gps_enable_evpe", kGnss,
     "Include the Estimated Vertical Position Error in the GNSS sample."},
    {"sensor_settings_gps_enable_ete", kGnss,
     "Include the Estimated Time Error in the GNSS sample."},
    {"sensor_settings_gps_enable_ehve", kGnss,
     "Include the Estimated Horizontal Velocity Error in the GNSS sample."},
    // Scheduler.
    {"sensor_settings_scheduler_enable", kScheduler, "Enable scheduler."},
    {"sensor_settings_scheduler_recurrence", kScheduler,
     "Wakeup for status-report interval recurrence."},
    {"sensor_settings_scheduler_interval", kScheduler, "Wakeup for status-report interval."},
    {"sensor_settings_scheduler_duration", kScheduler,
     "Wakeup for status-report duration (seconds)."},
    {"sensor_settings_scheduler_reboot_channel", kScheduler,
     "System (re)boot event channel. 255 to disable."},
}};

// The order is fixed by the bit constants above: entry 0 is kAccelBit, entry 8 is kGpsBit. Append
// new prefixes at the end with the next free bit. Each prefix keeps its trailing underscore,
// because the suffix is joined on directly. Global, radio, status and the other panels missing
// here take their texts from kFixedRows alone.
const std::array<TooltipPrefix, 9> kPrefixes{{
    {"sensor_settings_accel_", kAccel},
    {"sensor_settings_compass_", kCompass},
    {"sensor_settings_gyro_", kGyro},
    {"sensor_settings_ima_", kIma},
    {"sensor_settings_adc_", kAdc},
    {"sensor_settings_analog_adc_", kAnalog},
    {"sensor_settings_pressure_", kPressure},
    {"sensor_settings_temperature_", kTemperature},
    {"sensor_settings_gps_", kGnss},
}};

// Each entry holds the name's ending, its text and the prefixes it exists for; the X entries add a
// mask of prefixes that get the other wording, and that wording. The adjust entries remove IMA and
// GPS from the full set: 0x1FF without 0x008 and 0x100 is 0x0F7, seven sensors. A mask bit set for
// a control that the dialog lacks still produces a row. In total the masks yield 105 rows, from 20
// for each motion sensor down to 4 for IMA.
const std::array<TooltipSuffix, 20> kSuffixes{{
    {"enable_sampling", "Enable or disable sampling of this sensor.", kAllPrefixes},
    {"enable_transmit", "Enable or disable transmitting data from this sensor.", kAllPrefixes},
    {"enable_logging", "Enable or disable on-node logging for this sensor.", kAllPrefixes},
    {"sampling_rate", kRateRule, kAllPrefixes},
    {"adjust_scaling", "Enable to adjust the scale(s).",
     static_cast<uint16_t>(kAllPrefixes & ~(kImaBit | kGpsBit))},
    {"adjust_offset", "Enable to adjust the offset(s).",
     static_cast<uint16_t>(kAllPrefixes & ~(kImaBit | kGpsBit))},
    {"ext_instance_mask", "A bitmask to indicate which sensors are targeted.",
     kMotion | kOneValue | kGpsBit},
    {"ext_channel", "The sampling channel used for transmitting the data.",
     kMotion | kOneValue | kGpsBit},
    {"ext_word_size", "The number of bits used for a measurement.", kMotion | kOneValue},
    {"scaling_X",
     "The scale factor for the X-axis (the measurement on the sensor is multiplied with this "
     "value).",
     kMotion | kOneValue, kOneValue,
     "The scale factor for the measurement (the measurement on the sensor is multiplied with "
     "this value)."},
    {"offset_X",
     "The offset for the X-axis (this value is added to the (scaled) measurement on the sensor).",
     kMotion | kOneValue, kOneValue,
     "The offset for the measurement (this value is added to the (scaled) measurement on the "
     "sensor)."},
    {"scaling_Y",
     "The scale factor for the Y-axis (the measurement on the sensor is multiplied with this "
     "value).",
     kMotion},
    {"scaling_Z",
     "The scale factor for the Z-axis (the measurement on the sensor is multiplied with this "
     "value).",
     kMotion},
    {"offset_Y",
     "The offset for the Y-axis (this value is added to the (scaled) measurement on the sensor).",
     kMotion},
    {"offset_Z",
     "The offset for the Z-axis (this value is added to the (scaled) measurement on the sensor).",
     kMotion},
    {"axes_X", "Enable the X-axis.", kMotion},
    {"axes_Y", "Enable the Y-axis.", kMotion},
    {"axes_Z", "Enable the Z-axis.", kMotion},
    {"ext_value_mask", "A bitmask to indicate which values are targeted (e.g. axis mask).",
     kMotion},
    {"mode", "Select the operation mode of the sensor.", kMotion | kPressureBit},
}};

// Returns every row whether or not its panel is laid out: the 114 fixed ones in table order, then
// the generated ones grouped by prefix and, within a prefix, in suffix order. With the 105
// generated rows that makes 219. Rows starts from this list, so a new row has to come in through
// the tables to reach both.
std::vector<TooltipRow> AllRows() {
  std::vector<TooltipRow> rows;
  // The name and panel become std::string so that fixed rows have the same form as generated ones,
  // whose names exist only once they are joined.
  for (const Tooltip& row : kFixedRows)
    rows.push_back({std::string(row.name), std::string(row.panel), row.text});
  for (size_t p = 0; p < kPrefixes.size(); ++p) {
    // Turns the index into the mask bit, so entry 6 (pressure) gives 0x40, the value of
    // kPressureBit. The masks are 16 bits wide, which leaves room for sixteen prefixes; the cast
    // would cut the bit of a seventeenth to zero, and no suffix would match it.
    const auto bit = static_cast<uint16_t>(1u << p);
    for (const TooltipSuffix& suffix : kSuffixes) {
      // Skips combinations the mask doesn't name: "axes_X" has 0x007, so with the temperature bit
      // 0x080 the result is zero and no "sensor_settings_temperature_axes_X" row arises.
      if (!(suffix.prefixMask & bit)) continue;
      // The full name is prefix plus suffix, and the alternative mask then picks the wording. For
      // "scaling_X", accelerometer bit 0x01 is not in kOneValue (0x0C0), so
      // "sensor_settings_accel_scaling_X" speaks of the X-axis; pressure bit 0x40 is, so
      // "sensor_settings_pressure_scaling_X" speaks of the measurement. The alternative mask
      // matters only for prefixes that passed the check above, so its bits should also be in the
      // prefix mask.
      rows.push_back({std::string(kPrefixes[p].prefix) + std::string(suffix.suffix),
                      std::string(kPrefixes[p].panel),
                      suffix.alternativeMask & bit ? suffix.alternative : suffix.text});
    }
  }
  return rows;
}

// Gives the rows whose panel has a page that is laid out, in the order of AllRows. A panel's
// tooltips therefore appear or vanish as a whole with its flag in kPages, and the text tables need
// no change when a page is added. The dialog's own rows pass the same test, so they need a
// laid-out entry for kDialogPanel.
std::vector<TooltipRow> Rows() {
  std::vector<TooltipRow> rows = AllRows();
  // True for a row to drop. Written as a negative because remove_if takes the condition for
  // removal; a panel that kPages doesn't list at all is dropped just like one listed but not laid
  // out.
  const auto notLaidOut = [](const TooltipRow& row) {
    return std::none_of(kPages.begin(), kPages.end(), [&](const TooltipPage& page) {
      // Both conditions must hold for the same entry, so if a panel were listed more than once,
      // one laid-out entry would be enough to keep its rows.
      return page.laidOut && page.panel == row.panel;
    });
  };
  // remove_if only moves the kept rows to the front, in their old order, and returns where they
  // end; erase then cuts off the leftovers. Without the erase the vector would keep its full
  // length, with rows in an unspecified state at the end. If nothing matches, the range is empty
  // and nothing is erased.
  rows.erase(std::remove_if(rows.begin(), rows.end(), notLaidOut), rows.end());
  return rows;
}

}  // namespace expert_tooltips
