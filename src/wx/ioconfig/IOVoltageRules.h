// The digital I/O dialog's output voltage and trigger control rules, without
// a window: the voltage ranges a port's capability offers with and without
// its 50-ohm termination, the voltages a range text names, the warning a
// chosen range gives against the node's other ports (the gateway
// synchronisation drives the 5 V and 6.6 V levels of all ports alike), and
// which trigger controls are enabled and, in default mode, shown, and
// whether a port's capability supports a mode page at all.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <span>
#include <vector>

#include "data/config/IOCapabilityDescriptor.h"
#include "wx/common/XrcControl.h"
#include "wx/ioconfig/IOConfigRules.h"

// The range texts of one termination state, in list order: high impedance
// "0.0 - 3.3", "0.0 - 5.0", "0.0 - 6.6", "0.0 - 10.0", "-10.0 - 10.0"; 50 ohm
// "0.0 - 3.3", "0.0 - 5.0", "-5.0 - 5.0".
const std::vector<wxString>& IOVoltageRangeList(bool fiftyOhm);
// The ranges of that list the capability offers.
std::vector<wxString> IOOfferedVoltageRanges(const velmora::IOCapabilityDescriptor& capability,
                                             bool fiftyOhm);
// Whether the capability offers any range of that termination state.
bool IOAnyVoltageRange(const velmora::IOCapabilityDescriptor& capability, bool fiftyOhm);

// The two ends of a range text in millivolts: the leading decimal numbers of
// the text before and after its last "-" (leading blanks skipped, 0 when
// there is none), times 1000, truncated toward zero. A text without "-" is
// all top end.
struct IOVoltageEnds {
  int16_t low = 0;
  int16_t high = 0;
};
IOVoltageEnds IOVoltageEndsOf(const wxString& range);
inline int IOTopVoltage(const wxString& range) { return IOVoltageEndsOf(range).high; }
// "%.1f - %.1f" of the two ends in volts.
wxString IOVoltageRangeText(int16_t lowMillivolts, int16_t highMillivolts);
// Whether an output's level asks the gateway synchronisation for 6.6 V (3.3 V
// at 50 ohm) rather than 5 V (2.5 V at 50 ohm).
bool IOSelects6v6(int highMillivolts, bool fiftyOhm);

// The warning a range chosen for port `ioID` gives, one line per finding,
// each ending in a line break; empty when there is none. A text outside its
// termination's list is named; with a gateway synchronisation and another
// port driving the 5 V / 6.6 V pair, a range that needs the other selection
// warns that the other port changes too, or that it would drive an
// unsupported 2.5 V at 50 ohm. `node` null: the node reported no
// configuration.
wxString IOVoltageWarning(const IOConfigDescriptors* node, long ioID, const wxString& range,
                          bool fiftyOhm);

// The input trigger's controls: which are enabled, and which default mode
// shows (by capability alone; expert mode shows every one).
struct IOTriggerInputControls {
  bool enable = false;  // the trigger's check box
  bool type = false;    // the type caption and choice
  bool actions = false;
  bool startLog = false;
  bool stopLog = false;
  bool resetFrame = false;
  bool sendTimestamp = false;
  bool holdOff = false;  // caption and box
};
struct IOTriggerInputView {
  IOTriggerInputControls enabled;
  IOTriggerInputControls shown;
};
// `checked`: the trigger's box; `type`: the type choice's selected text.
IOTriggerInputView IOTriggerInputRules(const velmora::IOCapabilityDescriptor& capability,
                                       bool checked, const wxString& type);

struct IOTriggerOutputControls {
  bool enable = false;
  bool type = false;
  bool actions = false;
  bool startLog = false;
  bool stopLog = false;
  bool resetFrame = false;
  bool pulse = false;  // caption and box
  bool reset = false;  // caption and both boxes
};
struct IOTriggerOutputView {
  IOTriggerOutputControls enabled;
  IOTriggerOutputControls shown;
};
IOTriggerOutputView IOTriggerOutputRules(const velmora::IOCapabilityDescriptor& capability,
                                         bool checked, const wxString& type);

// A control of the trigger page that a view sets: its layout row and the
// entry of the view that decides it.
template <class Controls>
struct IOTriggerViewRow {
  const XrcControl* control;
  bool Controls::*entry;
};
// The input trigger's controls in page order: the type's caption and choice
// follow `type`, the action caption `actions`, the hold-off's caption and
// box `holdOff`, each other control its own entry.
std::span<const IOTriggerViewRow<IOTriggerInputControls>> IOTriggerInputViewRows();
// The output trigger's, likewise: the pulse's caption and box follow
// `pulse`, the reset caption and both reset boxes `reset`.
std::span<const IOTriggerViewRow<IOTriggerOutputControls>> IOTriggerOutputViewRows();

// Whether the capability supports a mode page (otherwise the page warns
// that the mode is not supported and Apply stays off): the trigger input
// any input setting (polarity, 50 ohm, either threshold); the trigger
// output its polarity or any voltage range; sync a sync input, or a sync
// output with any voltage range.
bool IOTriggerInputSupported(const velmora::IOCapabilityDescriptor& capability);
bool IOTriggerOutputSupported(const velmora::IOCapabilityDescriptor& capability);
bool IOSyncSupported(const velmora::IOCapabilityDescriptor& capability);
