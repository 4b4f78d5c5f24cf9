// The digital I/O dialog's trigger and sync pages without a window: what a
// port's received modes are, how the records' values show in the page's
// fields and choices, and how a page's values are checked and become the
// configuration Apply sends (with the error lines in page order and the
// fields to mark).
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/config/IOCapabilityDescriptor.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/IOModeDescriptor.h"
#include "wx/ioconfig/IOConfigRules.h"

// The modes a port reported, each the last of its kind in list order, the
// library's defaults for a kind not reported.
struct IOReceivedModes {
  velmora::IOModeDescriptorInput input;
  velmora::IOModeDescriptorOutput output;
  velmora::IOModeDescriptorTriggerInput triggerInput;
  velmora::IOModeDescriptorTriggerOutput triggerOutput;
  velmora::IOModeDescriptorSync sync;
  bool hasTriggerInput = false;
  bool hasTriggerOutput = false;
  // The last input or output mode met was an input.
  bool inputDirection = false;
};
IOReceivedModes GetIOReceivedModes(const IOConfigDescriptors& node, long ioID);

// The shown text of a threshold ("%d") and of a time or frequency ("%g"),
// in the classic locale.
wxString IOThresholdText(int16_t value);
wxString IORealText(float value);
// A field's text as the record takes it: a whole base-10 integer from
// -32768 to 32767; a real number that stays finite as a float (so "nan",
// "inf" and 1e39 are none); a frequency above 0 and at most 2000 Hz.
std::optional<int16_t> IOReadThreshold(const wxString& text);
std::optional<float> IOReadReal(const wxString& text);
std::optional<float> IOReadSyncFrequency(const wxString& text);

// The trigger types: input "Edge" 0, "Level" 1 (any other text 0); output
// "Pulse" 0, "Level" 1, "Toggle" 2 (any other text 1).
uint32_t IOTriggerInputType(const wxString& text);
uint32_t IOTriggerOutputType(const wxString& text);

// The items of a choice and the one to select (none: no selection).
struct IOChoiceItems {
  std::vector<wxString> items;
  std::optional<size_t> selection;
  // Whether the capability offered any item (the choice's enabling).
  bool offered = false;
};
// A trigger type choice: each type the capability offers or a received
// trigger mode has; the received mode's type selected (none when its type
// has no text), else the first item.
IOChoiceItems IOTriggerInputTypeItems(const velmora::IOCapabilityDescriptor& capability,
                                      const std::optional<uint32_t>& received);
IOChoiceItems IOTriggerOutputTypeItems(const velmora::IOCapabilityDescriptor& capability,
                                       const std::optional<uint32_t>& received);
// A voltage choice: the ranges offered for the output's termination, the
// output's own range put first when they lack it, and selected.
IOChoiceItems IOVoltageItems(const velmora::IOCapabilityDescriptor& capability,
                             const velmora::IOModeDescriptorOutput& output);

// The fields a reader checks, to mark.
enum class IOPageField { LowThreshold, HighThreshold, HoldOff, Pulse, Frequency, Phase };
struct IOFieldMark {
  IOPageField field;
  bool invalid;  // red; otherwise the standard colour
};
// What a reader gives: the configuration (none when a line was found), the
// error lines in page order, the marks of the fields it checked.
struct IOPageReading {
  std::shared_ptr<velmora::IOConfiguration> settings;
  wxString errors;
  std::vector<IOFieldMark> marks;
};

// The input settings of the trigger page or of the sync page's input.
struct IOInputValues {
  bool invertPolarity = false;
  bool fiftyOhm = false;
  bool setLow = false;
  bool setHigh = false;
  wxString low;
  wxString high;
};
// The output settings of the trigger page or of the sync page's output.
struct IOOutputValues {
  bool invertPolarity = false;
  bool fiftyOhm = false;
  wxString voltage;  // the selected range; empty without a selection
};
struct IOTriggerInputValues {
  IOInputValues input;
  bool trigger = false;
  wxString type;
  bool startLog = false;
  bool stopLog = false;
  bool resetFrame = false;
  bool sendTimestamp = false;
  wxString holdOff;
};
struct IOTriggerOutputValues {
  IOOutputValues output;
  bool trigger = false;
  wxString type;
  bool startLog = false;
  bool stopLog = false;
  bool resetFrame = false;
  wxString pulse;
  bool resetStopLog = false;
  bool resetGpio = false;
};
struct IOSyncValues {
  bool input = false;  // the direction
  IOInputValues inputs;
  IOOutputValues outputs;
  wxString frequency;  // of the shown direction
  wxString phase;
};

// The port's descriptor with the input (and the trigger input when on).
IOPageReading ReadIOTriggerInput(uint8_t ioID, const IOTriggerInputValues& page);
// The port's descriptor with the output (and the trigger output when on),
// then the gateway synchronisation that the output's level selects.
IOPageReading ReadIOTriggerOutput(uint8_t ioID, const IOTriggerOutputValues& page);
// The port's descriptor with the input or output and the sync; for the
// output the gateway synchronisation too. Only one port of the node may be a
// sync input: `node` is what the node reported.
IOPageReading ReadIOSync(uint8_t ioID, const IOSyncValues& page, const IOConfigDescriptors& node);
