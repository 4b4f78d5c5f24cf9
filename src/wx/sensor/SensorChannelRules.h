// The sampling-channel rules of the sensor dialogs without a window: the
// channel a new analog-input group takes, the five columns of the default-mode
// dialog's channel page, and the number form of that page.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <string>

#include "wx/sensor/AnalogGroupSettings.h"

namespace velmora {
class ADC2Config;
class VelmoraConfig;
struct Channel;
}  // namespace velmora

// The sampling channel of a group: -1 when none; `exhausted` when every
// channel number from 1 to 255 is taken.
struct AnalogChannelAllocation {
  int32_t channel = -1;
  bool exhausted = false;
};

// The sampling channel of an analog-input group with these settings, from the
// node's current and received configurations (both must hold an ADC2Config,
// else -1). A group of the current configuration with the same settings gives
// its channel and `target` stays as it is; otherwise the lowest number from 1
// to 255 that neither the current channel map nor a current group uses is
// appended to `target` as a new group, which takes the received group's
// adoptMod when that group sits on the new channel with the same mod (true
// otherwise).
AnalogChannelAllocation AllocateADC2Channel(const velmora::VelmoraConfig& current,
                                            const velmora::VelmoraConfig& received,
                                            velmora::ADC2Config& target,
                                            const AnalogGroupSettings& settings);

// The channel page's columns, whose lines line up: channel number, sensor
// label, word size, number of values, conversion factors.
struct ChannelPageColumns {
  wxString channel;
  wxString sensor;
  wxString wordSize;
  wxString values;
  wxString factors;
};

// The columns for the channels of `config` (the label of each comes from it,
// so an analog-input channel names the configuration's inputs). Channel
// numbers 0 to 255 are listed in ascending order, a blank line between two
// channels. A channel with a word size, values and conversion factors shows
// them, one line per factor unless all are equal (then one), and the other
// columns take as many lines; another shows its number and label only.
ChannelPageColumns ChannelPageText(const velmora::VelmoraConfig& config,
                                   const std::map<uint32_t, velmora::Channel>& channels);

// The number in fixed notation with nine decimals and a point, trailing
// zeros cut and the point with them: 2.0 gives "2", 1.25 "1.25".
std::string NumberToText(double value);
