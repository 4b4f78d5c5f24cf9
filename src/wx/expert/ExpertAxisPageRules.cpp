/*
 * Converts between what the single-axis and GNSS pages show and what the settings store, without
 * touching a window. A sensor ID is first sorted into a kind, and that kind decides the page
 * prefix and the wording of the warning. Barometer modes pass through a pair of switches, one for
 * each direction. GNSS numbers go out as texts, come back range-checked, and reach the settings
 * only in a separate write, so a caller can look at the messages or Accepted() in between.
 */
#include "wx/expert/ExpertAxisPageRules.h"

#include <limits>

#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfigSettings.h"
#include "wx/sensor/SensorLabels.h"
#include "wx/sensor/SensorRateRules.h"

namespace {

constexpr uint32_t kAxisPagesWakeOnMotion = 3;
// Mode 2 has no item, so mode and position agree only for 0 and 1: mode 3 is item 2 and mode 4 is
// item 3.
constexpr uint32_t kAxisPagesAutoZero = 4;
// The limits are signed 64-bit so that 4294967295 and a negative elevation mask both compare with
// the parsed value without a sign conversion.
constexpr int64_t kAxisPagesUnsigned32 = std::numeric_limits<uint32_t>::max();
constexpr int64_t kAxisPagesShortestOnTime = 200;
constexpr int64_t kAxisPagesLongestOnTime = 900;
const wxString kAxisPagesInvalidGnss = "Invalid GNSS value!\n";

// The text as a whole number within [lowest, highest]; none otherwise, the
// line added to `lines`.
std::optional<int64_t> AxisPagesNumber(const wxString& text, int64_t lowest, int64_t highest,
                                       wxString& lines) {
  const std::optional<int64_t> value = ParseInt(text);
  // Both ends are included: an on time of 200 or 900 passes, while 199 falls through to the
  // message.
  if (value && *value >= lowest && *value <= highest) return value;
  lines += kAxisPagesInvalidGnss;
  return std::nullopt;
}

}  // namespace

SingleAxisKind SingleAxisKindOf(uint32_t sensorID) {
  switch (sensorID) {
    case 0:
    case 3: return SingleAxisKind::Barometer;
    case 1:
    case 4:
    case 5: return SingleAxisKind::Temperature;
    case 2: return SingleAxisKind::ZuvoChannel;
    default: return SingleAxisKind::None;
  }
}

wxString ExpertSingleAxisPrefix(uint32_t sensorID) {
  switch (SingleAxisKindOf(sensorID)) {
    case SingleAxisKind::Barometer: return "sensor_settings_pressure_";
    case SingleAxisKind::Temperature: return "sensor_settings_temperature_";
    case SingleAxisKind::ZuvoChannel: return "sensor_settings_zuvo_";
    case SingleAxisKind::None: break;
  }
  return wxString();
}

int BarometerModeItem(uint32_t mode) {
  switch (mode) {
    case 0:
    case 1: return static_cast<int>(mode);
    case kAxisPagesWakeOnMotion: return 2;
    // Modes 0, 1, 3 and 4 survive the way to an item and back; mode 2 lands on item 3, which
    // BarometerModeOf writes as 4.
    default: return 3;
  }
}

BarometerMode BarometerModeOf(int item, uint32_t current) {
  uint32_t mode = current;
  switch (item) {
    case 0:
    case 1: mode = static_cast<uint32_t>(item); break;
    case 2: mode = kAxisPagesWakeOnMotion; break;
    case 3: mode = kAxisPagesAutoZero; break;
    default: break;
  }
  // The flag follows the resulting mode, not the item, so a kept `current` of 3 sets it too.
  return {mode, mode == kAxisPagesWakeOnMotion};
}

uint16_t SingleAxisSensitivity(const wxString& label) {
  const std::optional<int64_t> value = ParseInt(label);
  // The range is checked before the cast, so "70000" gives 0 and not the wrapped 4464.
  if (!value || *value < 0 || *value > std::numeric_limits<uint16_t>::max()) return 0;
  return static_cast<uint16_t>(*value);
}

wxString SingleAxisUnavailable(uint32_t sensorID, int32_t instance, bool capability) {
  wxString label;
  if (SingleAxisKindOf(sensorID) == SingleAxisKind::ZuvoChannel) {
    // Channel numbers beyond the instance mask's eight bits are named too.
    label = wxString::Format("zuvoDAQ Channel %d", instance);
  } else {
    // The label comes from an empty configuration and a channel holding just type and sensor ID,
    // so the instance plays no part in it.
    velmora::Channel channel;
    channel.configType = velmora::ConfigType::SingleAxisConfig;
    channel.sensorID = static_cast<uint8_t>(sensorID);
    label = GetSensorLabel(velmora::VelmoraConfig(), 0, channel);
  }
  return label + (capability ? " capability not available!" : " configuration not available!");
}

GnssNumberTexts ShownGnssNumbers(const velmora::GPSConfiguration& gnss) {
  // The texts are matched to the members of GnssNumberTexts by position, so this order must follow
  // that struct.
  return {wxString::Format("%d", gnss.onTime),
          wxString::Format("%u", gnss.maxOffTime),
          wxString::Format("%u", gnss.maxSearchTime),
          wxString::Format("%d", int{gnss.elevationMask}),
          wxString::Format("%u", unsigned{gnss.powerMask}),
          wxString::Format("%u", gnss.pushToFixPeriod)};
}

GnssNumbers ReadGnssNumbers(const GnssNumberTexts& texts) {
  GnssNumbers numbers;
  wxString& lines = numbers.lines;
  // No read stops the others, so two refused fields give two message lines and the remaining
  // numbers are still filled.
  numbers.onTime =
      AxisPagesNumber(texts.onTime, kAxisPagesShortestOnTime, kAxisPagesLongestOnTime, lines);
  numbers.offTime = AxisPagesNumber(texts.offTime, 0, kAxisPagesUnsigned32, lines);
  numbers.searchTime = AxisPagesNumber(texts.searchTime, 0, kAxisPagesUnsigned32, lines);
  numbers.elevationMask = AxisPagesNumber(texts.elevationMask, std::numeric_limits<int16_t>::min(),
                                          std::numeric_limits<int16_t>::max(), lines);
  numbers.powerMask =
      AxisPagesNumber(texts.powerMask, 0, std::numeric_limits<uint8_t>::max(), lines);
  numbers.pushToFixPeriod = AxisPagesNumber(texts.pushToFixPeriod, 0, kAxisPagesUnsigned32, lines);
  return numbers;
}

void WriteGnssNumbers(velmora::GPSConfiguration& gnss, const GnssNumbers& numbers) {
  // Each accepted number lies within its field.
  if (numbers.onTime) gnss.onTime = static_cast<int32_t>(*numbers.onTime);
  if (numbers.offTime) gnss.maxOffTime = static_cast<uint32_t>(*numbers.offTime);
  if (numbers.searchTime) gnss.maxSearchTime = static_cast<uint32_t>(*numbers.searchTime);
  if (numbers.elevationMask) gnss.elevationMask = static_cast<int16_t>(*numbers.elevationMask);
  if (numbers.powerMask) gnss.powerMask = static_cast<uint8_t>(*numbers.powerMask);
  if (numbers.pushToFixPeriod)
    gnss.pushToFixPeriod = static_cast<uint32_t>(*numbers.pushToFixPeriod);
}
