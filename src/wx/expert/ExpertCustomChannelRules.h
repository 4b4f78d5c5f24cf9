// The expert sensor dialog's custom-channel page without a window: how a
// custom channel (a sampling channel no configuration record describes,
// kept on the computer for the library's decoder) shows in the page's
// fields and how the fields are checked and built into a channel layout.
//
// The config-type choice names what the channel's values stand for: index 0
// a custom channel, 1 to 4 the single-, dual-, triple- and quad-axis
// sensors (with a sensor id), 5 to 7 the status, IMA and RTC streams, 8 an
// analog input group (its group number kept as the instance mask). The data
// type choice's index is the decoder's data type: 0 signed, 1 unsigned, 2
// signed fixed point with Q fraction bits.
//
// Window-free (wxBase only); numbers use the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "data/ConfigType.h"
#include "data/config/ConfigChannel.h"
#include "wx/expert/ExpertSamplingRules.h"

// The data type whose values carry fraction bits.
inline constexpr int kCustomFixedPointType = 2;
// The config-type index of the analog input groups.
inline constexpr int kCustomGroupIndex = 8;

// The config type of a choice index; a custom channel for an index outside
// the table.
velmora::ConfigType CustomChannelType(int index);
// The choice index of a config type; 0 for a type outside the table.
int CustomChannelTypeIndex(velmora::ConfigType type);
// Whether the channel names its sensor (indexes 1 to 4) or its group (8).
bool CustomChannelUsesSensor(int index);

// The shortest text that reads back as the same factor.
wxString CustomFactorText(double factor);

// The page's fields; the two choices by index.
struct CustomChannelTexts {
  wxString channel;
  wxString wordSize;
  wxString values;
  wxString fixedPointQ;
  wxString conversion;
  wxString sensorID;
  wxString modulo;
  int dataType = 0;
  int configType = 0;
};

// The channel's number and layout in the page's fields: the first factor (1
// without one), the group of an analog input channel in the sensor field.
CustomChannelTexts ShowCustomChannel(uint32_t number, const velmora::Channel& channel);

struct CustomChannelRead {
  bool valid = false;
  // One line per refused field, in field order.
  wxString lines;
  // Refused fields red, the others the default background. The Q field is
  // checked only for fixed-point data, the sensor field only for the types
  // that use it; unchecked fields keep the default mark.
  FieldMark channelMark = FieldMark::Default;
  FieldMark wordSizeMark = FieldMark::Default;
  FieldMark valuesMark = FieldMark::Default;
  FieldMark fixedPointQMark = FieldMark::Default;
  FieldMark conversionMark = FieldMark::Default;
  FieldMark sensorIDMark = FieldMark::Default;
  FieldMark moduloMark = FieldMark::Default;
  uint32_t number = 0;
  velmora::Channel channel;
};

// Accepted: a channel number of 0 to 255, a word size of 8, 16, 24 or 32, 1
// to 255 values (the layout's byte), Q from 0 to the word size typed, any
// finite factor (one copy per value), a sensor id or group of 0 to 255 and
// a modulo of 1 to 4294967295. For other than fixed-point data Q is 0.
CustomChannelRead ReadCustomChannel(const CustomChannelTexts& texts);
