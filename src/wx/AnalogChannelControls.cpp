/*
 * Moves the analog page's values between wxWidgets controls and plain records, leaving the parsing
 * and the rules to the functions it calls. Reading goes one way: the controls are copied into an
 * entry or an edit, checked, and the result is painted back onto the fields as colours. Showing
 * goes the other way, from a view to the controls, and its steps run in a fixed order because the
 * lists of later controls depend on earlier ones. No state is kept here; what must outlast a call
 * lives in the controls or in the caller's arguments.
 */
#include "wx/AnalogChannelControls.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include "wx/SensorPageControls.h"
#include "wx/sensor/ADCFieldRules.h"
#include "wx/sensor/SensorRateRules.h"

namespace {

// The "<undefined>" item is appended once and then reused, so showing mixed inputs repeatedly does
// not pile up copies. Custom is found by text, and if it is not on offer the search gives
// wxNOT_FOUND, which clears the selection. The other modes rely on the item position being equal
// to the enum value.
void SelectAnalogMode(wxChoice& mode, const AnalogInputsView& view) {
  if (view.modeMixed) {
    if (mode.FindString(kAnalogUndefinedText) == wxNOT_FOUND) mode.Append(kAnalogUndefinedText);
    mode.SetSelection(mode.FindString(kAnalogUndefinedText));
  } else if (view.mode == AnalogMode::Custom) {
    mode.SetSelection(mode.FindString(kAnalogCustomText, false));
  } else {
    mode.SetSelection(static_cast<int>(view.mode));
  }
}

wxString ShownAnalogText(bool mixed, const std::string& text) {
  return mixed ? kAnalogUndefinedText : wxString::FromUTF8(text);
}

// An index outside the list becomes no selection, so a choice of three items takes 0 to 2, while 3
// or -1 clears it.
void SelectAnalogItem(wxChoice& choice, int item) {
  choice.SetSelection(item >= 0 && item < static_cast<int>(choice.GetCount()) ? item : wxNOT_FOUND);
}

// ChangeValue sends no text event, so filling these fields does not set off the dialogs' edit
// handlers.
void ShowAnalogInputTexts(const AnalogChannelControls& controls, const AnalogInputsView& view) {
  controls.current.entry->ChangeValue(ShownAnalogText(view.currentMixed, view.current));
  controls.gain.entry->ChangeValue(ShownAnalogText(view.gainMixed, view.gain));
  controls.lowPass.entry->ChangeValue(ShownAnalogText(view.lowPassMixed, view.lowPass));
  const wxString coupling = ShownAnalogText(view.couplingMixed, view.coupling);
  // A view without a coupling leaves the present selection alone instead of clearing it.
  if (coupling.empty()) return;
  if (coupling == kAnalogUndefinedText &&
      controls.coupling->FindString(kAnalogUndefinedText) == wxNOT_FOUND)
    controls.coupling->Append(kAnalogUndefinedText);
  controls.coupling->SetStringSelection(coupling);
}

}  // namespace

// Gathers the raw texts and list positions into one entry and lets ReadAnalogChannel judge them
// together. A list without a selection is passed on as wxNOT_FOUND (-1). The two charge lists and
// the coupling get no paint, since the marks handled here belong to the four typed fields.
AnalogChannelRead ReadAnalogChannelControls(const AnalogChannelControls& controls,
                                            AnalogMode mode) {
  AnalogChannelEntry entry;
  entry.mode = mode;
  entry.coupling = controls.coupling->GetStringSelection();
  entry.gain = controls.gain.entry->GetValue();
  entry.capacitance = controls.capacitance.entry->GetValue();
  entry.chargeGain = controls.chargeGain->GetSelection();
  entry.cornerFrequency = controls.cornerFrequency->GetSelection();
  entry.lowPass = controls.lowPass.entry->GetValue();
  entry.current = controls.current.entry->GetValue();
  AnalogChannelRead read = ReadAnalogChannel(entry);
  PaintAnalogFieldMark(controls.gain.window, read.gain);
  PaintAnalogFieldMark(controls.capacitance.window, read.capacitance);
  PaintAnalogFieldMark(controls.lowPass.window, read.lowPass);
  PaintAnalogFieldMark(controls.current.window, read.current);
  return read;
}

void ApplyAnalogModeView(wxChoice& mode, const AnalogChannelControls& controls,
                         const AnalogModeView& view) {
  // The coupling list is rebuilt before its selection is set, because Clear drops the selection
  // along with the items.
  wxChoice& coupling = *controls.coupling;
  coupling.Clear();
  for (const wxString& item : view.couplingItems) coupling.Append(item);
  controls.capacitance.window->Enable(view.capacitance);
  controls.chargeGain->Enable(view.chargeGain);
  controls.cornerFrequency->Enable(view.cornerFrequency);
  controls.current.window->Enable(view.current);
  coupling.Enable(view.coupling);
  controls.gain.window->Enable(view.gain);
  controls.lowPass.window->Enable(view.lowPass);
  if (view.couplingSelection.empty())
    coupling.SetSelection(wxNOT_FOUND);
  else
    coupling.SetStringSelection(view.couplingSelection);
  // Must come after the Enable calls above: EmptyChargeLists disables both lists, and that has to
  // win over whatever view.chargeGain and view.cornerFrequency just set.
  if (view.clearChargeLists) EmptyChargeLists(*controls.chargeGain, *controls.cornerFrequency);
  if (view.dropUndefinedMode) {
    const int undefined = mode.FindString(kAnalogUndefinedText);
    if (undefined != wxNOT_FOUND) mode.Delete(static_cast<unsigned>(undefined));
  }
  // Marks painted for the former mode would be misleading under the new one, so the typed fields
  // return to the default colour until the next read paints them.
  for (wxWindow* field : {controls.gain.window, controls.lowPass.window, controls.current.window,
                          controls.capacitance.window})
    field->SetBackgroundColour(wxNullColour);
}

void EmptyChargeLists(wxChoice& chargeGain, wxChoice& corner) {
  chargeGain.Clear();
  corner.Clear();
  chargeGain.Disable();
  corner.Disable();
}

// Rebuilds the list while trying to keep the user's choice: the selected text is saved before
// Clear and searched for, with exact case, among the new items. If it moved from position 3 to
// position 1, position 1 is selected; if it is gone, position 0 is. SetSelection sends no event,
// so the caller has to refill the corner frequencies itself.
void FillChargeGains(wxChoice& chargeGain, int32_t capacitance) {
  const wxString remembered = chargeGain.GetStringSelection();
  chargeGain.Enable();
  chargeGain.Clear();
  for (const std::string& item : ChargeGainItems(capacitance))
    chargeGain.Append(wxString::FromUTF8(item));
  const int again = chargeGain.FindString(remembered, true);
  chargeGain.SetSelection(again == wxNOT_FOUND ? 0 : again);
}

// Keeps the selection by text in the same way as FillChargeGains, but does not enable the list;
// its enabled state stays as ApplyAnalogModeView or EmptyChargeLists left it.
void FillCornerFrequencies(wxChoice& corner, unsigned chargeGain) {
  const wxString remembered = corner.GetStringSelection();
  corner.Clear();
  for (const char* item : CornerFrequencyItems(chargeGain)) corner.Append(item);
  const int again = corner.FindString(remembered, true);
  corner.SetSelection(again == wxNOT_FOUND ? 0 : again);
}

// Inserting at the enum's own position puts Custom right behind the named modes and pushes a
// present "<undefined>" item one place down, so the named modes keep positions equal to their
// values. Calling it again with the same flag changes nothing.
void OfferCustomAnalogMode(wxChoice& mode, bool offerCustom) {
  const int custom = mode.FindString(kAnalogCustomText, false);
  if (offerCustom && custom == wxNOT_FOUND)
    mode.Insert(kAnalogCustomText, static_cast<unsigned>(AnalogMode::Custom));
  else if (!offerCustom && custom != wxNOT_FOUND)
    mode.Delete(static_cast<unsigned>(custom));
}

std::optional<ADC2InputEdit> ReadADC2InputFields(const ADC2InputFields& fields, uint32_t mode,
                                                 wxString& errors) {
  ADC2InputEdit edit;
  edit.mode = mode;
  edit.adjustScale = AnalogInputBoxOf(*fields.adjustScaling);
  edit.adjustOffset = AnalogInputBoxOf(*fields.adjustOffset);
  // The text is parsed whatever the box says; the box decides whether a failed parse counts as a
  // refusal.
  const std::optional<float> scale = ParseADC2Scale(fields.scaling->GetValue());
  const bool scaleRefused = !scale && edit.adjustScale != AdoptBox::Unchecked;
  fields.scaling->SetBackgroundColour(scaleRefused ? kRejectedField : wxNullColour);
  if (scaleRefused) errors += "Invalid ADC scale value!\n";
  const std::optional<int32_t> offset = ParseADC2Offset(fields.offset->GetValue());
  const bool offsetRefused = !offset && edit.adjustOffset != AdoptBox::Unchecked;
  fields.offset->SetBackgroundColour(offsetRefused ? kRejectedField : wxNullColour);
  if (offsetRefused) errors += "Invalid ADC offset value!\n";
  // Tested after both fields are handled, so one call can report and paint a bad scale and a bad
  // offset together.
  if (scaleRefused || offsetRefused) return std::nullopt;
  // The fallbacks apply when an unchecked box stands beside text that does not parse: the edit
  // then carries scale 1.0 or offset 0.
  edit.scale = scale.value_or(1.0f);
  edit.offset = offset.value_or(0);
  return edit;
}

void ShowADC2CombinedInputs(const ADC2InputFields& fields, wxChoice& mode,
                            const ADC2CombinedView& view) {
  SetAnalogInputBox(*fields.adjustScaling, view.adoptScale, view.adoptScaleDiffers);
  SetAnalogInputBox(*fields.adjustOffset, view.adoptOffset, view.adoptOffsetDiffers);
  fields.scaling->ChangeValue(view.scaleDiffers ? kAnalogUndefinedText
                                                : wxString::Format("%.4f", view.scale));
  fields.offset->ChangeValue(view.offsetDiffers ? kAnalogUndefinedText
                                                : wxString::Format("%d", view.offset));
  // The upper bound is checked before the cast: with three items, mode 2 is selected and mode 3
  // shows no selection.
  mode.SetSelection(view.modeDiffers || view.mode >= mode.GetCount() ? wxNOT_FOUND
                                                                     : static_cast<int>(view.mode));
}

// The setters used here raise no events, so the follow-ups stand in for the handlers a user's own
// edit would start. Selecting the charge gain before capacitanceShown has filled its list would
// find no item, and the same holds for the corner and chargeGainShown. The coupling comes last
// because applying a mode rebuilds its items. All three follow-ups must be set, as calling an
// empty std::function throws.
void ShowAnalogInputsView(wxChoice& mode, const AnalogChannelControls& controls,
                          const AnalogInputsView& view, const AnalogShowFollowUps& followUps) {
  SelectAnalogMode(mode, view);
  followUps.modeShown();
  controls.capacitance.entry->ChangeValue(ShownAnalogText(view.capacitanceMixed, view.capacitance));
  followUps.capacitanceShown();
  SelectAnalogItem(*controls.chargeGain, view.chargeGain);
  followUps.chargeGainShown();
  SelectAnalogItem(*controls.cornerFrequency, view.cornerFrequency);
  ShowAnalogInputTexts(controls, view);
}

// A mixed value wins over `value`. The undetermined state needs a check box made with the
// wxCHK_3STATE style.
void SetAnalogInputBox(wxCheckBox& box, bool value, bool mixed) {
  box.Set3StateValue(mixed ? wxCHK_UNDETERMINED : (value ? wxCHK_CHECKED : wxCHK_UNCHECKED));
}

AdoptBox AnalogInputBoxOf(const wxCheckBox& box) {
  switch (box.Get3StateValue()) {
    case wxCHK_CHECKED: return AdoptBox::Checked;
    case wxCHK_UNDETERMINED: return AdoptBox::Undetermined;
    default: return AdoptBox::Unchecked;
  }
}

std::optional<velmora::ChannelConfig> EditAnalogChannel(
    const AnalogChannelControls& controls, std::optional<AnalogMode> mode,
    const velmora::IndustrialBoardNonDiff& board, unsigned index, uint32_t key,
    std::map<uint32_t, int32_t>& capacities, wxString& errors, wxString& notices) {
  // No mode returns none without adding an error, whereas a refused field also leaves its text in
  // `errors`; a caller can tell the two apart that way.
  if (!mode) return std::nullopt;
  // Custom leaves the controls unread and unpainted and `capacities` unchanged. The index is used
  // unchecked, so it must lie within the board's channels.
  if (*mode == AnalogMode::Custom) return board.channelConfig[index];
  // The capacitance is stored whenever the read offers one, even if another field makes the
  // channel itself come back as none.
  const AnalogChannelRead read = ReadAnalogChannelControls(controls, *mode);
  // Kept under the key the page reads it back by, the channel's own.
  if (read.capacitanceToKeep) capacities[key] = *read.capacitanceToKeep;
  errors += read.errors;
  notices += read.notices;
  return read.channel;
}

void PaintAnalogFieldMark(wxWindow* field, const std::optional<FieldMark>& mark) {
  if (!mark) return;
  switch (*mark) {
    case FieldMark::Default: field->SetBackgroundColour(wxNullColour); break;
    case FieldMark::Adjusted: field->SetBackgroundColour(kAdjustedField); break;
    case FieldMark::Rejected: field->SetBackgroundColour(kRejectedField); break;
  }
}

// Positions below Custom convert straight to the enum. From there on the position is ambiguous:
// without a Custom item, "<undefined>" can stand in Custom's own place, so the text decides.
std::optional<AnalogMode> SelectedAnalogMode(const wxChoice& mode) {
  const int selection = mode.GetSelection();
  if (selection == wxNOT_FOUND) return std::nullopt;
  // The named modes stand first, in the order of their values.
  if (selection < static_cast<int>(AnalogMode::Custom)) return static_cast<AnalogMode>(selection);
  if (mode.GetString(static_cast<unsigned>(selection)).IsSameAs("Custom", false))
    return AnalogMode::Custom;
  return std::nullopt;
}

std::optional<int32_t> ParseAnalogCapacitance(const wxString& text) {
  const auto value = ParseInt(text);
  // The range is checked on the parsed value before it is narrowed to int32_t, so the cast cannot
  // change it. 0 and negative numbers are refused; 1 is the smallest accepted.
  if (!value || *value <= 0 || *value > kMaxSensorCapacitance) return std::nullopt;
  return static_cast<int32_t>(*value);
}
