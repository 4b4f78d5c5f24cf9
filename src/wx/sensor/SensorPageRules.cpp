/*
 * Maps a sensor ID to its page's control-name prefix and range texts, and converts between those
 * texts, stored sensitivities, dividers and channel numbers. LeadingInteger does the number
 * reading for both SingleAxisRangeValue and RangeItemFor, so a sensitivity taken from a text leads
 * back to a text with the same leading digits. The functions keep no state and can be called in
 * any order.
 */
#include "wx/sensor/SensorPageRules.h"

#include <algorithm>

#include "data/config/ConfigChannel.h"
#include "wx/OptionLabels.h"

namespace {

template <size_t N>
std::vector<wxString> Labels(const std::array<const wchar_t*, N>& labels) {
  // One wxString is built per table entry in table order, so an index from RangeItemFor is also
  // the index in the table.
  return std::vector<wxString>(labels.begin(), labels.end());
}

}  // namespace

wxString TripleAxisPagePrefix(uint32_t sensorID) {
  switch (sensorID) {
    case 0:
    case 3:
    case 5:
    case 8: return "sensor_settings_novice_accel_";
    case 1:
    case 6:
    case 9: return "sensor_settings_novice_gyro_";
    case 2:
    case 7: return "sensor_settings_novice_compass_";
    default: return wxString();
  }
}

wxString SingleAxisPagePrefix(uint32_t sensorID) {
  switch (sensorID) {
    case 0:
    case 3: return "sensor_settings_novice_pressure_";
    case 1:
    case 4:
    case 5: return "sensor_settings_novice_temperature_";
    default: return wxString();
  }
}

std::vector<wxString> TripleAxisRangeLabels(uint32_t sensorID) {
  switch (sensorID) {
    case 0: return Labels(AccelMPU9250RangeLabels);
    case 1: return Labels(GyroMPU9250RangeLabels);
    case 2: return Labels(CompassAK8963RangeLabels);
    case 3: return Labels(AccelH3LIS331DLRangeLabels);
    case 5: return Labels(AccelICM42605RangeLabels);
    case 6: return Labels(GyroICM42605RangeLabels);
    case 7: return Labels(CompassLIS3MDLRangeLabels);
    case 8: return Labels(AccelLSM6DSRRangeLabels);
    case 9: return Labels(GyroLSM6DSRRangeLabels);
    default: return {};
  }
}

std::vector<wxString> SingleAxisRangeLabels(uint32_t sensorID) {
  switch (sensorID) {
    case 0: return Labels(BarometerLPS25HRangeLabels);
    case 1: return Labels(TempMPU9250RangeLabels);
    case 3: return Labels(BarometerLPS27HHRangeLabels);
    case 4: return Labels(TempICM42605RangeLabels);
    case 5: return Labels(TempLSM6DSRRangeLabels);
    default: return {};
  }
}

uint16_t LeadingInteger(const wxString& text) {
  uint32_t value = 0;
  for (wxUniChar c : text) {
    if (c < '0' || c > '9') break;
    // Clamping at every digit keeps the next step at 655359 or less, so 32 bits cannot overflow
    // however long the text is; "70000" ends as 65535.
    value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), 65535);
  }
  return static_cast<uint16_t>(value);
}

uint16_t SingleAxisRangeValue(const wxString& text) {
  return LeadingInteger(text.BeforeFirst('-'));
}

std::optional<size_t> RangeItemFor(const std::vector<wxString>& items, uint32_t sensitivity) {
  if (items.empty()) return std::nullopt;
  const wxString exact = wxString::Format("%u", sensitivity);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == exact) return i;
  for (size_t i = 0; i < items.size(); ++i)
    if (LeadingInteger(items[i]) == sensitivity) return i;
  // With items 2, 4 and 8 and a sensitivity of 5, 8 is skipped and 4 is taken. Testing before
  // decrementing lets the unsigned index stop after item 0.
  for (size_t i = items.size(); i-- > 0;)
    if (LeadingInteger(items[i]) < sensitivity) return i;
  return size_t{0};
}

double ShownSensorRate(unsigned globalRate, uint32_t mod) {
  return static_cast<double>(globalRate) / static_cast<double>(std::max<uint32_t>(mod, 1));
}

bool AdoptMod(uint32_t mod, uint32_t receivedMod, bool receivedAdoptMod) {
  return mod != receivedMod || receivedAdoptMod;
}

std::optional<uint8_t> SensorSamplingChannel(const std::map<uint32_t, velmora::Channel>& channels,
                                             uint8_t current, const ChannelOwner& owner) {
  // Without a sensorID, a record of the owner's type counts as its own whatever its sensor.
  const auto free = [&](uint32_t number) {
    const auto found = channels.find(number);
    if (found == channels.end()) return true;
    const velmora::Channel& channel = found->second;
    return channel.configType == owner.type &&
           (!owner.sensorID || channel.sensorID == *owner.sensorID);
  };
  if (free(current)) return current;
  // The counter is wider than the result because an 8-bit one would wrap from 255 to 0 and never
  // end the loop.
  for (uint32_t number = 0; number <= 255; ++number)
    if (free(number)) return static_cast<uint8_t>(number);
  return std::nullopt;
}
