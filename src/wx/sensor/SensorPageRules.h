// The sensor pages' rules without a window: the range item a sensitivity
// shows, the sensitivity a range text stores, the sensor rate a divider
// shows, when a node is asked to take a new divider, and the sampling channel
// a sensor keeps or moves to.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "data/ConfigType.h"

namespace velmora {
struct Channel;
}

// The page of an axis sensor, by the prefix of its controls' names: triple-
// axis 0, 3, 5, 8 "sensor_settings_novice_accel_", 1, 6, 9 "..._gyro_", 2, 7
// "..._compass_"; single-axis 0, 3 "..._pressure_", 1, 4, 5
// "..._temperature_". Empty for a sensor without a page.
wxString TripleAxisPagePrefix(uint32_t sensorID);
wxString SingleAxisPagePrefix(uint32_t sensorID);
// The range texts a sensor's page offers; none for a sensor without a list.
std::vector<wxString> TripleAxisRangeLabels(uint32_t sensorID);
std::vector<wxString> SingleAxisRangeLabels(uint32_t sensorID);

// The decimal digits at the start of the text as a number ("31.25" gives 31,
// "2000" 2000); 0 when the text starts with no digit; at most 65535.
uint16_t LeadingInteger(const wxString& text);
// A single-axis range text's sensitivity: the part before its first '-' read
// as above ("260 - 1260" gives 260, "-40 - 85" gives 0).
uint16_t SingleAxisRangeValue(const wxString& text);

// The range item that shows a stored sensitivity: the item whose text is the
// number; else the first item whose leading integer is the number (15, 31
// and 62 stand for "15.625", "31.25" and "62.5"); else, from the last item
// to the first, the first whose leading integer is below it; else item 0.
// None for an empty list.
std::optional<size_t> RangeItemFor(const std::vector<wxString>& items, uint32_t sensitivity);

// The sensor rate a page shows for a divider of the global rate; a divider
// of 0 (possible in a node's 32-bit field) counts as 1.
double ShownSensorRate(unsigned globalRate, uint32_t mod);
// Whether the node is asked to take the divider: it differs from the
// received one, or the received record already asked.
bool AdoptMod(uint32_t mod, uint32_t receivedMod, bool receivedAdoptMod);

// Who owns a sampling channel: records of the type, and of this sensor when
// one is given.
struct ChannelOwner {
  velmora::ConfigType type = velmora::ConfigType::None;
  std::optional<uint8_t> sensorID;
};
// The sampling channel of a sampling sensor: `current` when the channel map
// does not hold it or holds it for the owner; else the lowest number from 0
// to 255 that the map does not hold or holds for the owner; none when every
// number belongs to another sensor.
std::optional<uint8_t> SensorSamplingChannel(const std::map<uint32_t, velmora::Channel>& channels,
                                             uint8_t current, const ChannelOwner& owner);
