// The sampling-channel check of the pages that let the user choose the
// channel a record's data travels on (the extended accelerometer, the RTC,
// the sampler part of the axis records): a channel that the node's channel
// map gives to another owner is replaced by the lowest number from 0 to 255
// that is free or the owner's own, and refused when there is none. The page
// colours its field by the mark and shows the lines; the record takes the
// channel. The field keeps the user's text either way.
//
// Window-free (wxBase only); texts use the C locale.
#pragma once

#include <cstdint>
#include <map>

#include "wx/expert/ExpertSamplingRules.h"
#include "wx/sensor/SensorPageRules.h"

namespace velmora {
struct Channel;
}

// `channel`: the number the user entered (already parsed, 0 to 255).
// `channels`: the node's channel map (VelmoraConfig::GetChannelMap); null
// when the dialog holds no configuration set of the node, and the channel is
// then used as entered. `owner`: the page's record: a type alone (the RTC
// page's {ConfigType::RTCConfig, std::nullopt}: any record of the kind owns
// its channels), or a type and a sensor.
//
// In use: "Channel %ld is in use:" then " using channel %ld.\n" (orange) or
// " no free channel available!\n" (red, no channel).
SamplingChannelResult CheckSamplingChannel(uint8_t channel,
                                           const std::map<uint32_t, velmora::Channel>* channels,
                                           const ChannelOwner& owner);
