// IOConfigWindow: the output voltage choices and their warnings, and the
// trigger controls the port's capability enables.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/IOConfigWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/ioconfig/IOConfigLayout.h"
#include "wx/ioconfig/IOVoltageRules.h"

namespace io_layout = io_config_layout;

// Shows the rule's warning for this voltage or, when the rule returns an empty text, closes the
// info bar so that a warning about an earlier choice does not linger. The voltage is the choice's
// text as displayed, and it is empty when the choice has no selection.
void IOConfigWindow::CheckVoltage(long ioID, const wxString& voltage, bool is50Ohm) {
  const wxString warning = IOVoltageWarning(&SelectedConfiguration(), ioID, voltage, is50Ohm);
  if (!warning.empty()) {
    ShowInfoMessage(warning, wxICON_WARNING);
    return;
  }
  wxCommandEvent none;
  OnInfoBarHide(none);
}

// Refills a voltage choice with the ranges the port offers at the given impedance. Both impedance
// handlers come here, so the trigger and sync pages follow the same steps; only the controls they
// pass differ.
void IOConfigWindow::UpdateVoltageChoice(bool is50Ohm, wxChoice* choice) {
  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  // Read before Clear(), which drops the selection together with the entries.
  const wxString remembered = choice->GetStringSelection();
  choice->Clear();
  for (const wxString& range : IOOfferedVoltageRanges(capability, is50Ohm)) choice->Append(range);
  choice->Enable(choice->GetCount() > 0);
  // Keeps the user's range when the new list still has it, else takes the first entry. With "3.3V"
  // remembered and a new list of "5V" and "6V", SetStringSelection fails and index 0, "5V", is
  // selected. An empty list is left without a selection, and the choice was disabled above.
  if (!choice->SetStringSelection(remembered) && choice->GetCount() > 0) choice->SetSelection(0);
  CheckVoltage(ioID, choice->GetStringSelection(), is50Ohm);
  if (is50Ohm) {
    ShowInfoMessage("This will double the effective output voltage.", wxICON_WARNING);
  } else {
    wxCommandEvent none;
    OnInfoBarHide(none);
  }
}

// Toggling the impedance changes which ranges are on offer, so the list itself is rebuilt, not
// just checked again.
void IOConfigWindow::OnTriggerImpedanceEnable(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* fiftyOhm = look.Find<wxCheckBox>(io_layout::kOutput50Ohm);
  auto* voltage = look.Find<wxChoice>(io_layout::kOutputVoltage);
  if (!look.Complete("OnTriggerImpedanceEnable")) return;
  UpdateVoltageChoice(fiftyOhm->GetValue(), voltage);
}

// The sync output's counterpart of OnTriggerImpedanceEnable, working on its own check box and
// choice.
void IOConfigWindow::OnSyncImpedanceEnable(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* fiftyOhm = look.Find<wxCheckBox>(io_layout::kSyncOut50Ohm);
  auto* voltage = look.Find<wxChoice>(io_layout::kSyncOutVoltage);
  if (!look.Complete("OnSyncImpedanceEnable")) return;
  UpdateVoltageChoice(fiftyOhm->GetValue(), voltage);
}

// Picking a voltage leaves the offered ranges as they are, so only the warning is brought up to
// date; refilling the list here would be needless.
void IOConfigWindow::OnTriggerVoltageSelect(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* fiftyOhm = look.Find<wxCheckBox>(io_layout::kOutput50Ohm);
  auto* voltage = look.Find<wxChoice>(io_layout::kOutputVoltage);
  if (!look.Complete("OnTriggerVoltageSelect")) return;
  CheckVoltage(IOPortIoID(GetSelectedPortLabel()), voltage->GetStringSelection(),
               fiftyOhm->GetValue());
}

// Same check as OnTriggerVoltageSelect, for the sync output's pair of controls.
void IOConfigWindow::OnSyncVoltageSelect(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* fiftyOhm = look.Find<wxCheckBox>(io_layout::kSyncOut50Ohm);
  auto* voltage = look.Find<wxChoice>(io_layout::kSyncOutVoltage);
  if (!look.Complete("OnSyncVoltageSelect")) return;
  CheckVoltage(IOPortIoID(GetSelectedPortLabel()), voltage->GetStringSelection(),
               fiftyOhm->GetValue());
}

namespace {

// Enables each control as its rule says and, in default mode, shows it as
// the capability says; the page is laid out again for what it now shows.
void IOVoltageApplyView(const std::vector<std::pair<wxWindow*, std::pair<bool, bool>>>& controls,
                        bool expert) {
  // In each pair the first flag enables and the second shows. Both are plain bools, so swapping
  // them in a caller's list still compiles.
  for (const auto& [control, view] : controls) {
    control->Enable(view.first);
    // In expert mode the visibility is left as it stands; only the enabling follows the rules.
    if (!expert) control->Show(view.second);
  }
  // Only the first control's parent is laid out, so the controls of one list must share that
  // parent. The size test keeps front() off an empty list.
  if (!controls.empty() && controls.front().first->GetParent())
    controls.front().first->GetParent()->Layout();
}

}  // namespace

// Recomputes the whole input trigger section from the port's capability, the enable box and the
// selected type. Nothing is read from the event, so the result depends only on the current state
// of the controls. If one control is missing, the method returns before any of them is touched.
void IOConfigWindow::OnTriggerInput(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* enable = look.Find<wxCheckBox>(io_layout::kInputTriggerEnable);
  auto* typeText = look.Find<wxStaticText>(io_layout::kInputTriggerTypeText);
  auto* type = look.Find<wxChoice>(io_layout::kInputTriggerType);
  auto* actionText = look.Find<wxStaticText>(io_layout::kInputActionText);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kInputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kInputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kInputResetFrame);
  auto* timestamp = look.Find<wxCheckBox>(io_layout::kInputSendTimestamp);
  auto* holdOffText = look.Find<wxStaticText>(io_layout::kInputHoldOffText);
  auto* holdOff = look.Find<wxComboBox>(io_layout::kInputHoldOff);
  if (!look.Complete("OnTriggerInput")) return;

  // The type is passed as its displayed text, so the choice's entries must match the texts
  // IOTriggerInputRules compares with.
  const IOTriggerInputView view = IOTriggerInputRules(
      IOPortCapability(SelectedCapabilities(), IOPortIoID(GetSelectedPortLabel())),
      enable->GetValue(), type->GetStringSelection());
  const auto& on = view.enabled;
  const auto& shown = view.shown;
  // A caption shares the flags of the control it describes, which keeps the two from being enabled
  // or shown separately. The enable box is in the list too, since the rules can also disable or
  // hide it.
  IOVoltageApplyView({{enable, {on.enable, shown.enable}},
                      {typeText, {on.type, shown.type}},
                      {type, {on.type, shown.type}},
                      {actionText, {on.actions, shown.actions}},
                      {startLog, {on.startLog, shown.startLog}},
                      {stopLog, {on.stopLog, shown.stopLog}},
                      {resetFrame, {on.resetFrame, shown.resetFrame}},
                      {timestamp, {on.sendTimestamp, shown.sendTimestamp}},
                      {holdOffText, {on.holdOff, shown.holdOff}},
                      {holdOff, {on.holdOff, shown.holdOff}}},
                     IsExpert());
}

// The output trigger's counterpart of OnTriggerInput, with its own rule function and with pulse
// and reset controls in place of the timestamp and hold-off ones.
void IOConfigWindow::OnTriggerOutput(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* enable = look.Find<wxCheckBox>(io_layout::kOutputTriggerEnable);
  auto* typeText = look.Find<wxStaticText>(io_layout::kOutputTriggerTypeText);
  auto* type = look.Find<wxChoice>(io_layout::kOutputTriggerType);
  auto* actionText = look.Find<wxStaticText>(io_layout::kOutputActionText);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kOutputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kOutputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kOutputResetFrame);
  auto* pulseText = look.Find<wxStaticText>(io_layout::kOutputPulseText);
  auto* pulse = look.Find<wxComboBox>(io_layout::kOutputPulse);
  auto* resetText = look.Find<wxStaticText>(io_layout::kOutputResetText);
  auto* resetStopLog = look.Find<wxCheckBox>(io_layout::kOutputResetStopLog);
  auto* resetGpio = look.Find<wxCheckBox>(io_layout::kOutputResetGpio);
  if (!look.Complete("OnTriggerOutput")) return;

  const IOTriggerOutputView view = IOTriggerOutputRules(
      IOPortCapability(SelectedCapabilities(), IOPortIoID(GetSelectedPortLabel())),
      enable->GetValue(), type->GetStringSelection());
  const auto& on = view.enabled;
  const auto& shown = view.shown;
  // The reset caption and both reset boxes take the same on.reset and shown.reset flags, so the
  // three change as a group. A new control for this section needs an entry here, or its state will
  // not follow the rules.
  IOVoltageApplyView({{enable, {on.enable, shown.enable}},
                      {typeText, {on.type, shown.type}},
                      {type, {on.type, shown.type}},
                      {actionText, {on.actions, shown.actions}},
                      {startLog, {on.startLog, shown.startLog}},
                      {stopLog, {on.stopLog, shown.stopLog}},
                      {resetFrame, {on.resetFrame, shown.resetFrame}},
                      {pulseText, {on.pulse, shown.pulse}},
                      {pulse, {on.pulse, shown.pulse}},
                      {resetText, {on.reset, shown.reset}},
                      {resetStopLog, {on.reset, shown.reset}},
                      {resetGpio, {on.reset, shown.reset}}},
                     IsExpert());
}
