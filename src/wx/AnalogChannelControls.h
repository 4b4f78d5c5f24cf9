// The analog board page's channel controls, as both sensor dialogs lay them
// out (text controls in one, combo boxes in the other): read into an
// AnalogChannelForm entry, each field painted after the mark the read gave
// it. The dialogs word the messages and keep the capacitance.
#pragma once

#include <cstdint>
#include <optional>

#include "wx/sensor/AnalogChannelForm.h"

class wxChoice;
class wxString;
class wxTextEntry;
class wxWindow;

// A typed field: the window painted and the text read are one control.
// Implicit, so that a dialog lists its controls as they are.
struct AnalogTextField {
  template <class Control>
  AnalogTextField(Control* control) : window(control), entry(control) {}
  wxWindow* window;
  wxTextEntry* entry;
};

struct AnalogChannelControls {
  const wxChoice* coupling;
  AnalogTextField gain;
  AnalogTextField capacitance;
  const wxChoice* chargeGain;
  const wxChoice* cornerFrequency;
  AnalogTextField lowPass;
  AnalogTextField current;
};

// Reads the controls as a channel of `mode` (not Custom) and paints the
// fields the mode reads: default, adjusted (orange) or rejected (red).
AnalogChannelRead ReadAnalogChannelControls(const AnalogChannelControls& controls, AnalogMode mode);

// Paints one field after its mark; no mark leaves it as it is.
void PaintAnalogFieldMark(wxWindow* field, const std::optional<FieldMark>& mark);

// The mode the choice selects: the layout's four named modes by position,
// "Custom" by its text (either case); none for no selection and for
// "<undefined>".
std::optional<AnalogMode> SelectedAnalogMode(const wxChoice& mode);

// A sensor capacitance the pages take: whole pF from 1 to 2^31 - 1.
std::optional<int32_t> ParseAnalogCapacitance(const wxString& text);
