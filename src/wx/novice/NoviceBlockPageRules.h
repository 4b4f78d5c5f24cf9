// Rules of the IMA, RTC, GNSS and status pages that need no window: the rate
// a node's divider shows, the RTC rate box's two units, the text of a GNSS
// receiver's satellite systems and the sampling channel a block takes when
// another block holds its own.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

#include "data/ConfigType.h"
#include "data/VelmoraConfig.h"

namespace velmora {
struct GPSConfiguration;
}

// The rate a block samples at: the global rate over its divider, a divider
// of 0 counting as 1 (the block samples every global sample).
double BlockRate(unsigned globalRate, uint32_t mod);

// The RTC rate box shows an interval in seconds (`seconds`) or a rate in Hz.
double RtcShownValue(unsigned globalRate, uint32_t mod, bool seconds);
// The rate a typed RTC value asks for; none unless it is finite and above 0.
std::optional<double> RtcRequestedRate(std::optional<double> typed, bool seconds);

// "<pending>" for receiver type 255; "GPS" for version 0 with type 0;
// otherwise the enabled systems in the order GPS, Galileo, GLONASS, BeiDou,
// joined by ", " (empty when none is).
wxString GnssConstellationText(const velmora::GPSConfiguration& gnss);

// Who owns a channel-map entry: the block's type and, for the other-axis
// blocks, its sensor ID.
struct SamplingChannelOwner {
  velmora::ConfigType type;
  std::optional<uint8_t> sensorID;
};
// The IMA block carries its channel in four bits: it moves within 0 to 15.
inline constexpr uint32_t kImaHighestChannel = 15;
inline constexpr uint32_t kHighestSamplingChannel = 255;
// `channel` when it is at most `highest` and the map does not hold it or
// holds it for `owner`;
// otherwise the lowest number from 0 to `highest` that is free or the
// owner's; none when there is no such number.
std::optional<uint32_t> ReassignSamplingChannel(const velmora::ChannelMap& held, uint32_t channel,
                                                const SamplingChannelOwner& owner,
                                                uint32_t highest);

// A whole decimal number from `lowest` to `highest`; none otherwise.
std::optional<uint32_t> CountInRange(std::optional<int64_t> value, uint32_t lowest,
                                     uint32_t highest);
