// The analog page's controls, as both sensor dialogs lay them out (text
// controls in one, combo boxes in the other): a channel read into an
// AnalogChannelForm entry, each field painted after the mark the read gave
// it; the mode choice's view applied; the inputs' view shown; the
// three-state boxes of the analog inputs. The dialogs word the messages,
// keep the capacitance and run their own handlers between the steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wx/sensor/ADC2Rebuild.h"
#include "wx/sensor/AnalogChannelForm.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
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
  wxChoice* coupling;
  AnalogTextField gain;
  AnalogTextField capacitance;
  wxChoice* chargeGain;
  wxChoice* cornerFrequency;
  AnalogTextField lowPass;
  AnalogTextField current;
};

// Reads the controls as a channel of `mode` (not Custom) and paints the
// fields the mode reads: default, adjusted (orange) or rejected (red).
AnalogChannelRead ReadAnalogChannelControls(const AnalogChannelControls& controls, AnalogMode mode);

// Applies the mode choice's view: the coupling items and selection, the
// fields enabled, the charge lists emptied, "<undefined>" dropped from
// `mode`, and the channel's typed fields back to the default colour.
void ApplyAnalogModeView(wxChoice& mode, const AnalogChannelControls& controls,
                         const AnalogModeView& view);

// Shows the inputs' mode: "Custom" offered while `offerCustom` holds (the
// last shown input cannot be edited) and taken away otherwise, then
// "<undefined>" (appended when missing) for mixed modes, "Custom", or the
// named mode selected.
void OfferCustomAnalogMode(wxChoice& mode, bool offerCustom);
void SelectAnalogMode(wxChoice& mode, const AnalogInputsView& view);

// A text of the inputs' view: "<undefined>" where the inputs differ.
wxString ShownAnalogText(bool mixed, const std::string& text);

// Selects item `item` of the choice; none when it has no such item.
void SelectAnalogItem(wxChoice& choice, int item);

// Shows the view's current, gain, low-pass and coupling; a coupling is
// selected only when the view names one ("<undefined>" appended for mixed).
void ShowAnalogInputTexts(const AnalogChannelControls& controls, const AnalogInputsView& view);

// The scale and offset of the analog inputs' page.
struct ADC2InputFields {
  wxCheckBox* adjustScaling;
  wxComboBox* scaling;
  wxCheckBox* adjustOffset;
  wxComboBox* offset;
};

// Reads the fields into an edit of input mode `mode`. A field is read only
// where its box asks for it (checked or undetermined: an unchecked one may
// hold anything, "<undefined>" among it); a refused one is painted red and
// named in `errors` ("Invalid ADC scale value!\n", then the offset's), an
// accepted or unread one takes the default colour. None when one was refused.
std::optional<ADC2InputEdit> ReadADC2InputFields(const ADC2InputFields& fields, uint32_t mode,
                                                 wxString& errors);

// A three-state box of the analog inputs' page, set and read.
void SetAnalogInputBox(wxCheckBox& box, bool value, bool mixed);
AdoptBox AnalogInputBoxOf(const wxCheckBox& box);

// Paints one field after its mark; no mark leaves it as it is.
void PaintAnalogFieldMark(wxWindow* field, const std::optional<FieldMark>& mark);

// The mode the choice selects: the layout's four named modes by position,
// "Custom" by its text (either case); none for no selection and for
// "<undefined>".
std::optional<AnalogMode> SelectedAnalogMode(const wxChoice& mode);

// A sensor capacitance the pages take: whole pF from 1 to 2^31 - 1.
std::optional<int32_t> ParseAnalogCapacitance(const wxString& text);
