// The analog page's controls, as both sensor dialogs lay them out (text
// controls in one, combo boxes in the other): a channel read into an
// AnalogChannelForm entry, each field painted after the mark the read gave
// it; the mode choice's view applied; the inputs' view shown; the
// three-state boxes of the analog inputs. The dialogs word the messages,
// keep the capacitance and run their own handlers between the steps.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// The charge lists: emptied and disabled (no charge gain to offer); the
// charge gains of a capacitance in pF, enabled; the corners of a charge-gain
// item. A refill keeps the item of the same text, else takes the first.
void EmptyChargeLists(wxChoice& chargeGain, wxChoice& corner);
void FillChargeGains(wxChoice& chargeGain, int32_t capacitance);
void FillCornerFrequencies(wxChoice& corner, unsigned chargeGain);

// Offers "Custom" in the mode choice while `offerCustom` holds (the last
// shown input cannot be edited) and takes it away otherwise.
void OfferCustomAnalogMode(wxChoice& mode, bool offerCustom);

// The dialog's handlers that follow each step of showing the inputs: the
// mode's enables the fields, the capacitance's fills the charge gains, the
// charge gain's fills the corners.
struct AnalogShowFollowUps {
  std::function<void()> modeShown;
  std::function<void()> capacitanceShown;
  std::function<void()> chargeGainShown;
};

// Shows the inputs' view, in the order the follow-ups need: the mode
// ("<undefined>", appended when missing, for mixed modes), the capacitance,
// the charge gain and corner items (none when the choice has no such item),
// then the current, gain and low-pass, and the coupling when the view names
// one ("<undefined>" appended for mixed). A mixed text shows "<undefined>".
void ShowAnalogInputsView(wxChoice& mode, const AnalogChannelControls& controls,
                          const AnalogInputsView& view, const AnalogShowFollowUps& followUps);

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

// Shows what all inputs have in common: the adjust boxes (undetermined where
// the inputs differ), the scale ("%.4f") and offset texts ("<undefined>"
// where they differ) and the input mode (none where it differs or is not
// an item of `mode`).
void ShowADC2CombinedInputs(const ADC2InputFields& fields, wxChoice& mode,
                            const ADC2CombinedView& view);

// A three-state box of the analog inputs' page, set and read.
void SetAnalogInputBox(wxCheckBox& box, bool value, bool mixed);
AdoptBox AnalogInputBoxOf(const wxCheckBox& box);

// One channel of the boards' rebuild (RebuildAnalogBoards) as the page
// edits it: none without a mode; a Custom channel keeps the node's (`board`'s
// channel `index`); another is read from the controls, its capacitance kept
// in `capacities` under `key`, its errors and notices added. None when a
// field was refused.
std::optional<velmora::ChannelConfig> EditAnalogChannel(
    const AnalogChannelControls& controls, std::optional<AnalogMode> mode,
    const velmora::IndustrialBoardNonDiff& board, unsigned index, uint32_t key,
    std::map<uint32_t, int32_t>& capacities, wxString& errors, wxString& notices);

// Paints one field after its mark; no mark leaves it as it is.
void PaintAnalogFieldMark(wxWindow* field, const std::optional<FieldMark>& mark);

// The mode the choice selects: the layout's four named modes by position,
// "Custom" by its text (either case); none for no selection and for
// "<undefined>".
std::optional<AnalogMode> SelectedAnalogMode(const wxChoice& mode);

// A sensor capacitance the pages take: whole pF from 1 to 2^31 - 1.
std::optional<int32_t> ParseAnalogCapacitance(const wxString& text);
