// The expert sensor dialog's "Radio" page rules without a window: the three
// transmit-power levels of the first record version, and the reading of the
// page's fields into a new radio record with the node's version and chip.
//
// Shared with the default-mode page (GlobalSamplingRules.h): the channel
// (11 to 26) and node-count (1 to 63) fields and the node-count text.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

#include "data/config/RadioConfig.h"
#include "wx/expert/ExpertSamplingRules.h"

namespace expert_radio {

inline constexpr const char* kUnknownVersionText =
    "Unable to determine the radio config version or radio chip. Please request the radio "
    "configuration again.\n";

// The level a version-0 power shows (0 below 7, 1 below 12, else 2), and
// the power a level sends (6, 11 for level 1 and any unknown level, 255).
int PowerLevel(uint8_t power);
uint8_t LevelPower(int level);

// The page's fields as the user left them.
struct PageValues {
  // The selected channel item's text; empty without a selection.
  wxString channel;
  wxString nodes;
  wxString slotFrequency;
  // Read for version 1 only.
  wxString powerDbm;
  wxString transmissionRate;
  bool enableRadio = true;
  bool listenAllSlots = false;
  bool highGain = false;
  int powerLevel = 1;
};

struct PageMarks {
  FieldMark channel = FieldMark::Default;
  FieldMark nodes = FieldMark::Default;
  FieldMark slotFrequency = FieldMark::Default;
  FieldMark powerDbm = FieldMark::Default;
  FieldMark transmissionRate = FieldMark::Default;
};

struct PageRead {
  // None when a field was refused.
  std::optional<velmora::RadioConfig> record;
  PageMarks marks;
  wxString lines;
};
// A new record of the node's version and chip from the fields; every refused
// field is marked and adds its line. Version 0 reads neither the power in
// dBm nor the transmission rate: both go out as 0.
PageRead ReadPage(const PageValues& values, const velmora::RadioConfig& node);

}  // namespace expert_radio
