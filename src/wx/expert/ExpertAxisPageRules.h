// The expert sensor dialog's single-axis pages (barometer, temperature, the
// data-acquisition channels) and its GNSS page without a window: which page
// and kind a single-axis sensor has, the barometer's mode choice, the
// sensitivity a range label stands for, the warning for a channel a node does
// not report, and the GNSS page's numbers as shown and as read back.
//
// Shared with the default-mode pages: the option-label tables
// (OptionLabels.h), the range item of a stored sensitivity (RangeItemFor,
// SensorPageRules.h), the sensor labels and chip names (SensorLabels.h) and
// the whole-text integer reading (ParseInt, SensorRateRules.h); with the
// motion pages, a title's chip part (ChipTitle, ExpertMotionRules.h). Where the
// expert pages differ: a range label stands for a sensitivity only when it
// is a whole number, so the single-axis labels ("260 - 1260", "-40 - 85")
// write 0 where the default-mode pages write the range's lower end; the
// GNSS numbers are refused, not cut, outside their fields.
//
// Window-free (wxBase only); texts use the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

namespace velmora {
struct GPSConfiguration;
}

// Sensors 0 and 3 are barometers, 1, 4 and 5 temperature sensors, 2 the
// data-acquisition channels; any other ID has no page.
enum class SingleAxisKind { None, Barometer, Temperature, ZuvoChannel };
SingleAxisKind SingleAxisKindOf(uint32_t sensorID);
// The page's prefix: "sensor_settings_pressure_", "sensor_settings_temperature_",
// "sensor_settings_zuvo_"; empty without a page.
wxString ExpertSingleAxisPrefix(uint32_t sensorID);

// The barometer's mode choice (SingleAxisModeLabels order): normal 0,
// low-power 1, wake-on-motion 3 and auto-zero 4 are items 0 to 3; a mode of
// no other item shows as auto-zero.
int BarometerModeItem(uint32_t mode);
// The mode an item writes and whether the barometer then wakes from low
// power (wake-on-motion); an item outside the choice (none selected) keeps
// `current`.
struct BarometerMode {
  uint32_t mode = 0;
  bool wakeupFromLowPower = false;
};
BarometerMode BarometerModeOf(int item, uint32_t current);

// A range label's sensitivity: the label as a whole decimal number within
// 16 bits; 0 for any other label.
uint16_t SingleAxisSensitivity(const wxString& label);

// "<label> configuration not available!" (or "capability") for the sensor's
// tree item of the instance: "Barometer", "Temperature" or "zuvoDAQ Channel
// <n>".
wxString SingleAxisUnavailable(uint32_t sensorID, int32_t instance, bool capability);

// The GNSS page's six numbers as texts: on time and elevation mask signed,
// the others unsigned.
struct GnssNumberTexts {
  wxString onTime;
  wxString offTime;
  wxString searchTime;
  wxString elevationMask;
  wxString powerMask;
  wxString pushToFixPeriod;
};
GnssNumberTexts ShownGnssNumbers(const velmora::GPSConfiguration& gnss);

// The numbers read back, each the whole text as a decimal integer within
// its field (the on time 200 to 900 ms, the off, search and push-to-fix
// times 0 to 4294967295, the elevation mask -32768 to 32767, the power mask
// 0 to 255); a refused one is none and adds one "Invalid GNSS value!\n" to
// `lines`, in the order of the fields.
struct GnssNumbers {
  std::optional<int64_t> onTime;
  std::optional<int64_t> offTime;
  std::optional<int64_t> searchTime;
  std::optional<int64_t> elevationMask;
  std::optional<int64_t> powerMask;
  std::optional<int64_t> pushToFixPeriod;
  wxString lines;

  bool Accepted() const {
    return onTime && offTime && searchTime && elevationMask && powerMask && pushToFixPeriod;
  }
};
GnssNumbers ReadGnssNumbers(const GnssNumberTexts& texts);
// Writes accepted numbers into the settings; a refused one leaves its field.
void WriteGnssNumbers(velmora::GPSConfiguration& gnss, const GnssNumbers& numbers);
