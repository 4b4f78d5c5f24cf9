// One sensor-board channel as the analog page of either sensor dialog gives
// it: the page's mode, coupling and typed texts read into a new channel's
// front end (AnalogFrontEnd.h), with a line for each refused field, the
// worded replacements of unsupported gains and the mark each field takes.
// The dialogs paint the marks, show the texts and keep the capacitance; a
// Custom channel is theirs too (it is copied from the node's board).
//
// Window-free (wxBase only); numbers are read in the C locale, as every
// field of the sensor dialogs.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "data/config/KRynBoardConfig.h"
#include "wx/expert/ExpertSamplingRules.h"
#include "wx/sensor/AnalogFrontEnd.h"

// The texts the mode and coupling choices show beside their items: the
// mode of inputs that cannot be edited, and the value of inputs that differ.
inline const wxString kAnalogCustomText = "Custom";
inline const wxString kAnalogUndefinedText = "<undefined>";

// How the page's front-end controls follow the mode choice: which fields
// take input, the coupling choice's items and selection, whether the charge
// lists are emptied and whether the mode choice drops "<undefined>".
struct AnalogModeView {
  bool capacitance = false;
  bool chargeGain = false;
  bool cornerFrequency = false;
  bool current = false;
  bool coupling = false;
  bool gain = false;
  bool lowPass = false;
  std::vector<wxString> couplingItems;
  // The coupling selected; empty for none.
  wxString couplingSelection;
  // Charge without a capacitance: the charge gains and corners wait for one.
  bool clearChargeLists = false;
  // A mode was chosen ("Custom" in any case counts).
  bool dropUndefinedMode = false;
  bool operator==(const AnalogModeView&) const = default;
};

// The view of the mode choice's text: "IEPE" fixes the coupling to "AC",
// "Charge" to "dQ", "Resistive" to "DC"; "Voltage" alone lets it be chosen
// from "AC" and "DC" and shows `voltageAC`'s; any other text (Custom,
// "<undefined>", none) enables nothing and selects no coupling.
// `capacitanceEmpty`: the capacitance field holds no text.
AnalogModeView AnalogModeViewOf(const wxString& mode, bool voltageAC, bool capacitanceEmpty);

// What the page shows for the channel. The selections are item indexes, -1
// for none (read as item 0).
struct AnalogChannelEntry {
  AnalogMode mode = AnalogMode::Voltage;
  // The coupling choice's text: "AC", "DC", "dQ" or anything else.
  wxString coupling;
  wxString gain;
  wxString capacitance;
  int chargeGain = -1;
  int cornerFrequency = -1;
  wxString lowPass;
  wxString current;
};

struct AnalogChannelRead {
  // The built channel; none when a field was refused.
  std::optional<velmora::ChannelConfig> channel;
  // One line per refused field, in the order gain, capacitance, coupling,
  // low-pass, current.
  wxString errors;
  // The gain replacements, one line each.
  wxString notices;
  // How each field the mode reads is marked; none for a field the mode
  // leaves alone.
  std::optional<FieldMark> gain;
  std::optional<FieldMark> capacitance;
  std::optional<FieldMark> lowPass;
  std::optional<FieldMark> current;
  // The sensor capacitance to keep for the channel (Charge, with a valid
  // gain and capacitance).
  std::optional<int32_t> capacitanceToKeep;
};

// Reads a channel of mode IEPE, Charge, Voltage or Resistive (Custom builds
// nothing and reads nothing).
//
// IEPE and Voltage with AC coupling take a real gain of the wide range;
// Charge a real gain above 0 in steps of capacitance / feedback capacitance,
// with a whole capacitance of 1 to 2^31 - 1 pF; Voltage with DC coupling and
// Resistive a whole gain. Voltage needs the coupling "AC" or "DC". The
// low-pass corner is 100 to 10000 Hz (whole Hz), the injected current of
// IEPE and Resistive 0 to 5.4 mA (whole tenths).
AnalogChannelRead ReadAnalogChannel(const AnalogChannelEntry& entry);

// "This gain value is not supported. Using nearest lower value: 200\n" (or
// "higher"), one decimal for a tenth.
wxString AnalogGainNoticeText(const AnalogGainNotice& notice);
