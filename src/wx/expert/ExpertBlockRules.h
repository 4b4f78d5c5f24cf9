// The expert sensor dialog's IMA, correlation and status page rules without a
// window: the reading of each page's fields into a new record, with the
// sampling channel the record moves to when another record holds the one
// typed.
//
// Shared with the default-mode pages (NoviceBlockPageRules.h): the number
// fields (CountInRange) and the free-channel search (ReassignSamplingChannel:
// the IMA record within 0 to 15, its four bits on the wire, the status record
// within 0 to 255). Unlike there, a moved channel is told in a line and a
// channel with no free replacement refuses the page.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

#include "data/ConfigType.h"
#include "data/VelmoraConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/expert/ExpertSamplingRules.h"

namespace expert_blocks {

inline constexpr const char* kUnknownStatusVersionText =
    "Unable do determine status configuration version.\n";

// A typed sampling channel checked against the node's channel map: kept
// when the map does not hold it or holds it for `owner`; else moved to the
// lowest such channel from 0 to `highest` ("Channel %ld is in use: using
// channel %ld.\n", adjusted) or refused when none is left (" no free channel
// available!\n", rejected).
struct ChannelMove {
  std::optional<uint32_t> channel;
  FieldMark mark = FieldMark::Default;
  wxString lines;
};
ChannelMove MoveSamplingChannel(const velmora::ChannelMap& held, uint32_t typed,
                                velmora::ConfigType owner, uint32_t highest);

// The IMA page's own fields (its sampling block is read by the dialog's
// sampling rules).
struct ImaValues {
  wxString interval;
  wxString valuesPerMessage;
  // Read from record version 1 on.
  wxString samplingChannel;
  wxString subscribedChannel;
};
struct ImaMarks {
  FieldMark interval = FieldMark::Default;
  FieldMark valuesPerMessage = FieldMark::Default;
  FieldMark samplingChannel = FieldMark::Default;
  FieldMark subscribedChannel = FieldMark::Default;
};
struct ImaRead {
  bool valid = false;
  ImaMarks marks;
  wxString lines;
};
// Fills the record's interval, count, version and channels (0 for both
// before version 1) and its adopt flags (a value that differs from the
// node's). `node` is the node's current IMA record, none when it holds none:
// its interval, count and version then count as 0. The record is written
// only when `valid`.
ImaRead ReadImaPage(const ImaValues& values, const velmora::IMAConfig* node,
                    const velmora::ChannelMap& held, velmora::IMAConfig& record);

// The correlation page's minimum-history bound: 1 to the history shown.
int MinimumHistoryMaximum(uint8_t history);

// The status page's fields and the boxes it reads.
struct StatusValues {
  wxString interval;
  wxString channel;
  // Version 0's single switch, and the four of version 1.
  bool enable = true;
  bool battery = true;
  bool temperature = true;
  bool powerInput = true;
  bool powerConsumption = true;
};
struct StatusRead {
  // None when a field was refused, no channel was free or the version is
  // unknown.
  std::optional<velmora::StatusConfig> record;
  FieldMark intervalMark = FieldMark::Default;
  FieldMark channelMark = FieldMark::Default;
  wxString lines;
};
// `node`: the node's current set; null when the dialog holds none, the
// version then being unknown without a line and no channel checked. A set
// without a status record gives the unknown-version line.
StatusRead ReadStatusPage(const StatusValues& values, const velmora::VelmoraConfig* node);

}  // namespace expert_blocks
