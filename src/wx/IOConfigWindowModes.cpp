// IOConfigWindow: the trigger and sync mode pages, loaded from what the node
// reported and read back for Apply.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/simplebook.h>

#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/IOConfigWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/ioconfig/IOConfigLayout.h"
#include "wx/ioconfig/IOModePageRules.h"
#include "wx/ioconfig/IOVoltageRules.h"

namespace io_layout = io_config_layout;

namespace {

// A control the port cannot use: disabled, and hidden in default mode.
void IOModesGate(wxWindow* control, bool usable, bool expert) {
  control->Enable(usable);
  // Expert mode keeps an unusable control in view but greyed; only the enabled state and
  // visibility change here. The control's value stays, and the page readers take it from hidden
  // and disabled controls too, so a loader must still set it.
  control->Show(expert || usable);
}

// A received value that the box's list lacks joins the list for good.
void IOModesSetCombo(wxComboBox* box, const wxString& text) {
  // The search ignores case, so a text that differs from an entry only in case is not added again.
  // Appending comes before SetValue because a read-only combo box ignores a value its list lacks.
  if (box->FindString(text, false) == wxNOT_FOUND) box->Append(text);
  box->SetValue(text);
}

// Rebuilds the choice from scratch, so loading another port leaves none of the previous port's
// entries behind.
void IOModesFill(wxChoice* choice, const IOChoiceItems& items) {
  choice->Clear();
  for (const wxString& item : items.items) choice->Append(item);
  // The selection is an index into the items just appended. Without one nothing is selected, and
  // GetStringSelection then gives the readers an empty text.
  choice->SetSelection(items.selection ? static_cast<int>(*items.selection) : wxNOT_FOUND);
}

// The input part of the trigger page or of the sync page's input.
struct IOModesInputControls {
  // These are child windows of the dialog, not owned here. The struct is filled before the lookup
  // is checked, so its pointers may be used only after look.Complete has returned true.
  wxCheckBox* invert;
  wxCheckBox* fiftyOhm;
  wxCheckBox* lowEnable;
  wxComboBox* low;
  wxCheckBox* highEnable;
  wxComboBox* high;
};

// Sets each value from the report whether or not the port can use it, so that reading the page
// back returns what the node reported for controls the user cannot reach. Each threshold's check
// box and value box share one capability: without capInputLowThreshold both low controls are
// greyed, and in default mode hidden, yet still hold the reported state.
void IOModesLoadInput(const IOModesInputControls& c, const velmora::IOModeDescriptorInput& input,
                      const velmora::IOCapabilityDescriptor& capability, bool expert) {
  IOModesGate(c.invert, capability.capInputPolarityInverse, expert);
  c.invert->SetValue(input.invertPolarity);
  IOModesGate(c.fiftyOhm, capability.capInput50imp, expert);
  c.fiftyOhm->SetValue(input.enable50OhmImp);
  IOModesGate(c.lowEnable, capability.capInputLowThreshold, expert);
  c.lowEnable->SetValue(input.setLowLevelThreshold);
  IOModesSetCombo(c.low, IOThresholdText(input.lowLevelThreshold));
  IOModesGate(c.low, capability.capInputLowThreshold, expert);
  IOModesGate(c.highEnable, capability.capInputHighThreshold, expert);
  c.highEnable->SetValue(input.setHighLevelThreshold);
  IOModesSetCombo(c.high, IOThresholdText(input.highLevelThreshold));
  IOModesGate(c.high, capability.capInputHighThreshold, expert);
}

IOInputValues IOModesReadInput(const IOModesInputControls& c) {
  // The values are matched by position: both enable flags come before both threshold texts, unlike
  // the order in IOModesInputControls. Two swapped check boxes would still compile and send the
  // wrong setting.
  return {c.invert->GetValue(),     c.fiftyOhm->GetValue(), c.lowEnable->GetValue(),
          c.highEnable->GetValue(), c.low->GetValue(),      c.high->GetValue()};
}

// The output part of the trigger page or of the sync page's output.
struct IOModesOutputControls {
  wxCheckBox* invert;
  wxCheckBox* fiftyOhm;
  // The voltage travels as the text of the selected entry, not as an index, and is judged together
  // with the 50 ohm box: CheckVoltage takes both.
  wxChoice* voltage;
};

IOOutputValues IOModesReadOutput(const IOModesOutputControls& c) {
  return {c.invert->GetValue(), c.fiftyOhm->GetValue(), c.voltage->GetStringSelection()};
}

}  // namespace

// Selection 0 is input. Anything else, including a missing radio box, loads the output page.
// GetIOModeTrigger decides the same way, and the two must stay alike or Apply would read a page
// other than the one loaded. The direction is taken from the box as it stands; this loader does
// not set it from the report.
bool IOConfigWindow::LoadIOModeTrigger() {
  auto* direction = FindLayoutControl<wxRadioBox>(this, io_layout::kTriggerInOut);
  return direction && direction->GetSelection() == 0 ? LoadIOModeTriggerInput()
                                                     : LoadIOModeTriggerOutput();
}

bool IOConfigWindow::LoadIOModeTriggerInput() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  const IOModesInputControls input{look.Find<wxCheckBox>(io_layout::kInputInvertPolarity),
                                   look.Find<wxCheckBox>(io_layout::kInput50Ohm),
                                   look.Find<wxCheckBox>(io_layout::kInputLowEnable),
                                   look.Find<wxComboBox>(io_layout::kInputLow),
                                   look.Find<wxCheckBox>(io_layout::kInputHighEnable),
                                   look.Find<wxComboBox>(io_layout::kInputHigh)};
  auto* enable = look.Find<wxCheckBox>(io_layout::kInputTriggerEnable);
  auto* type = look.Find<wxChoice>(io_layout::kInputTriggerType);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kInputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kInputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kInputResetFrame);
  auto* timestamp = look.Find<wxCheckBox>(io_layout::kInputSendTimestamp);
  auto* holdOff = look.Find<wxComboBox>(io_layout::kInputHoldOff);
  // The read and set buttons are shared by both trigger directions, so each direction's loader has
  // to put all three into its own state.
  auto* read = look.Find<wxButton>(io_layout::kInputRead);
  auto* setHigh = look.Find<wxButton>(io_layout::kOutputSetHigh);
  auto* setLow = look.Find<wxButton>(io_layout::kOutputSetLow);
  // All lookups are done before the first control is changed, so a missing control leaves the page
  // untouched and reports it as not usable for Apply.
  if (!look.Complete("LoadIOModeTriggerInput")) return false;

  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOReceivedModes modes = GetIOReceivedModes(SelectedConfiguration(), ioID);
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  IOModesLoadInput(input, modes.input, capability, IsExpert());
  // The reported type is passed on only if the node reported a trigger input for this port.
  // Otherwise modes.triggerInput holds no received type, and nullopt keeps its content from being
  // offered as one.
  IOModesFill(
      type, IOTriggerInputTypeItems(capability, modes.hasTriggerInput
                                                    ? std::optional(modes.triggerInput.triggerType)
                                                    : std::nullopt));
  // The enable box has no flag of its own in the report: it is checked exactly when a trigger
  // input was reported for the port.
  enable->SetValue(modes.hasTriggerInput);
  startLog->SetValue(modes.triggerInput.startLogging);
  stopLog->SetValue(modes.triggerInput.stopLogging);
  resetFrame->SetValue(modes.triggerInput.resetFrameCounter);
  timestamp->SetValue(modes.triggerInput.sendTimestampMessage);
  IOModesSetCombo(holdOff, IORealText(modes.triggerInput.holdOffTime));
  // An input can be read but not driven, so the set buttons are off here. The output loader does
  // the reverse.
  read->Enable();
  setHigh->Disable();
  setLow->Disable();
  wxCommandEvent none;
  // Setting a check box or choice from code sends no command event, so the handler is run by hand.
  // It must come after the values are set, since it stands in for the user's click on the finished
  // page.
  OnTriggerInput(none);
  // One of the four input capabilities is enough: a port with only a low threshold passes. With
  // none of them the page stays filled, but the bar shows the warning and false tells the caller
  // that Apply may not send it.
  if (capability.capInput50imp || capability.capInputPolarityInverse ||
      capability.capInputHighThreshold || capability.capInputLowThreshold)
    return true;
  ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return false;
}

bool IOConfigWindow::LoadIOModeTriggerOutput() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  const IOModesOutputControls output{look.Find<wxCheckBox>(io_layout::kOutputInvertPolarity),
                                     look.Find<wxCheckBox>(io_layout::kOutput50Ohm),
                                     look.Find<wxChoice>(io_layout::kOutputVoltage)};
  auto* enable = look.Find<wxCheckBox>(io_layout::kOutputTriggerEnable);
  auto* type = look.Find<wxChoice>(io_layout::kOutputTriggerType);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kOutputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kOutputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kOutputResetFrame);
  auto* pulse = look.Find<wxComboBox>(io_layout::kOutputPulse);
  auto* resetStopLog = look.Find<wxCheckBox>(io_layout::kOutputResetStopLog);
  auto* resetGpio = look.Find<wxCheckBox>(io_layout::kOutputResetGpio);
  auto* read = look.Find<wxButton>(io_layout::kInputRead);
  auto* setHigh = look.Find<wxButton>(io_layout::kOutputSetHigh);
  auto* setLow = look.Find<wxButton>(io_layout::kOutputSetLow);
  if (!look.Complete("LoadIOModeTriggerOutput")) return false;

  // Puts the toggle button back to disabled and low before the new port's state is loaded, so it
  // does not carry over from the port shown before.
  UpdateIOToggleButton(false, false);
  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOReceivedModes modes = GetIOReceivedModes(SelectedConfiguration(), ioID);
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  const bool expert = IsExpert();
  // The flag picks the termination: false asks for any high impedance voltage range, true for any
  // 50 ohm range. Both results are used again in the final support test.
  const bool anyHighImpedance = IOAnyVoltageRange(capability, false);
  const bool anyFiftyOhm = IOAnyVoltageRange(capability, true);
  IOModesGate(output.invert, capability.capOutputPolarityInverse, expert);
  output.invert->SetValue(modes.output.invertPolarity);
  // The 50 ohm box is usable only if the port has at least one voltage range at that termination;
  // there would be no voltage to choose otherwise.
  IOModesGate(output.fiftyOhm, anyFiftyOhm, expert);
  output.fiftyOhm->SetValue(modes.output.enable50OhmImp);
  const IOChoiceItems voltages = IOVoltageItems(capability, modes.output);
  IOModesFill(output.voltage, voltages);
  IOModesGate(output.voltage, voltages.offered, expert);
  // Must follow the filling of the voltage choice, because it checks the text now selected there.
  // The termination comes from the same report the 50 ohm box was just set from, so the two agree.
  CheckVoltage(ioID, output.voltage->GetStringSelection(), modes.output.enable50OhmImp);
  IOModesFill(
      type, IOTriggerOutputTypeItems(
                capability, modes.hasTriggerOutput ? std::optional(modes.triggerOutput.triggerType)
                                                   : std::nullopt));
  enable->SetValue(modes.hasTriggerOutput);
  startLog->SetValue(modes.triggerOutput.startLogging);
  stopLog->SetValue(modes.triggerOutput.stopLogging);
  resetFrame->SetValue(modes.triggerOutput.resetFrameCounter);
  IOModesSetCombo(pulse, IORealText(modes.triggerOutput.pulseDuration));
  resetStopLog->SetValue(modes.triggerOutput.levelResetStopLogging);
  resetGpio->SetValue(modes.triggerOutput.levelResetGPIOReset);
  read->Disable();
  // The set buttons work only while the node reports a trigger output on this port. Checking the
  // enable box on the page does not change what was reported.
  setHigh->Enable(modes.hasTriggerOutput);
  setLow->Enable(modes.hasTriggerOutput);
  wxCommandEvent none;
  OnTriggerOutput(none);
  // Polarity inversion or a voltage range at either termination makes the page usable. A port with
  // only 50 ohm ranges passes; one with neither inversion nor ranges gets the warning and false.
  if (capability.capOutputPolarityInverse || anyHighImpedance || anyFiftyOhm) return true;
  ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return false;
}

// Unlike the trigger loaders, one call fills both directions of the page, so switching sides finds
// both loaded from the same report.
bool IOConfigWindow::LoadIOModeSync() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* direction = look.Find<wxRadioBox>(io_layout::kSyncInOut);
  auto* book = look.Find<wxSimplebook>(io_layout::kSyncInOutBook);
  const IOModesInputControls input{look.Find<wxCheckBox>(io_layout::kSyncInInvertPolarity),
                                   look.Find<wxCheckBox>(io_layout::kSyncIn50Ohm),
                                   look.Find<wxCheckBox>(io_layout::kSyncInLowEnable),
                                   look.Find<wxComboBox>(io_layout::kSyncInLow),
                                   look.Find<wxCheckBox>(io_layout::kSyncInHighEnable),
                                   look.Find<wxComboBox>(io_layout::kSyncInHigh)};
  auto* inFreq = look.Find<wxComboBox>(io_layout::kSyncInFreq);
  auto* inPhase = look.Find<wxComboBox>(io_layout::kSyncInPhase);
  const IOModesOutputControls output{look.Find<wxCheckBox>(io_layout::kSyncOutInvertPolarity),
                                     look.Find<wxCheckBox>(io_layout::kSyncOut50Ohm),
                                     look.Find<wxChoice>(io_layout::kSyncOutVoltage)};
  auto* outFreq = look.Find<wxComboBox>(io_layout::kSyncOutFreq);
  auto* outPhase = look.Find<wxComboBox>(io_layout::kSyncOutPhase);
  if (!look.Complete("LoadIOModeSync")) return false;

  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOReceivedModes modes = GetIOReceivedModes(SelectedConfiguration(), ioID);
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  const bool expert = IsExpert();
  // The reported direction replaces the one chosen in the box, so a caller that wants to keep the
  // user's choice has to put it back after loading. Box and book share their numbering: an output
  // report gives selection 1 and book page 1.
  direction->SetSelection(modes.inputDirection ? 0 : 1);
  book->SetSelection(static_cast<size_t>(direction->GetSelection()));
  IOModesLoadInput(input, modes.input, capability, expert);
  const bool anyHighImpedance = IOAnyVoltageRange(capability, false);
  const bool anyFiftyOhm = IOAnyVoltageRange(capability, true);
  IOModesGate(output.invert, capability.capOutputPolarityInverse, expert);
  output.invert->SetValue(modes.output.invertPolarity);
  IOModesGate(output.fiftyOhm, anyFiftyOhm, expert);
  output.fiftyOhm->SetValue(modes.output.enable50OhmImp);
  const IOChoiceItems voltages = IOVoltageItems(capability, modes.output);
  IOModesFill(output.voltage, voltages);
  IOModesGate(output.voltage, voltages.offered, expert);
  CheckVoltage(ioID, output.voltage->GetStringSelection(), modes.output.enable50OhmImp);
  // The report holds one frequency and one phase for the port, not one per direction, so the same
  // texts go into the input and the output boxes.
  const wxString frequency = IORealText(modes.sync.syncFreq);
  const wxString phase = IORealText(modes.sync.phaseShift);
  // Only the gates differ between the rows: with capSyncInput alone, the input frequency and phase
  // are usable and the output pair is greyed, or hidden in default mode. The first row names the
  // tuple type and the other rows take it over, so a new row needs the same three parts.
  for (auto [box, text, usable] : {std::tuple{inFreq, frequency, capability.capSyncInput},
                                   {outFreq, frequency, capability.capSyncOutput},
                                   {inPhase, phase, capability.capSyncInput},
                                   {outPhase, phase, capability.capSyncOutput}}) {
    IOModesSetCombo(box, text);
    IOModesGate(box, usable, expert);
  }
  // Sync input is enough by itself, while sync output also needs a voltage range to drive. A port
  // with capSyncOutput but no range at either termination, and no sync input, gets the warning.
  // The test looks at both directions, not just the one shown.
  if (capability.capSyncInput || (capability.capSyncOutput && (anyHighImpedance || anyFiftyOhm)))
    return true;
  ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return false;
}

// The last step of the trigger and sync readers: turns the outcome of the page rules into red
// fields, a message in the bar and the pointer Apply sends. Null means there is nothing to send.
std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::TakeReading(
    const IOPageReading& reading, const std::map<IOPageField, wxWindow*>& fields) {
  for (const IOFieldMark& mark : reading.marks) {
    const auto field = fields.find(mark.field);
    // Each reader passes only the boxes of its own page, so a mark without a box is skipped rather
    // than treated as an error.
    if (field == fields.end()) continue;
    // A valid mark matters as much as an invalid one: the null colour restores the default
    // background and so clears the red left by an earlier attempt. The colour shows only after the
    // repaint below.
    field->second->SetBackgroundColour(mark.invalid ? wxColour(255, 0, 0) : wxNullColour);
    field->second->Refresh();
  }
  Refresh();
  // Any error withholds the whole configuration, even if the other fields are fine. This comes
  // after the marking, so the user sees the faulty fields along with the message.
  if (!reading.errors.empty()) {
    ShowInfoMessage(reading.errors, wxICON_ERROR);
    return nullptr;
  }
  wxCommandEvent none;
  // An empty event does not carry the id of the bar's own Hide button, so it clears an earlier
  // error or warning but leaves collected store results on show.
  OnInfoBarHide(none);
  return reading.settings;
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTrigger() {
  auto* direction = FindLayoutControl<wxRadioBox>(this, io_layout::kTriggerInOut);
  return direction && direction->GetSelection() == 0 ? GetIOModeTriggerInput()
                                                     : GetIOModeTriggerOutput();
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTriggerInput() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  const IOModesInputControls input{look.Find<wxCheckBox>(io_layout::kInputInvertPolarity),
                                   look.Find<wxCheckBox>(io_layout::kInput50Ohm),
                                   look.Find<wxCheckBox>(io_layout::kInputLowEnable),
                                   look.Find<wxComboBox>(io_layout::kInputLow),
                                   look.Find<wxCheckBox>(io_layout::kInputHighEnable),
                                   look.Find<wxComboBox>(io_layout::kInputHigh)};
  auto* enable = look.Find<wxCheckBox>(io_layout::kInputTriggerEnable);
  auto* type = look.Find<wxChoice>(io_layout::kInputTriggerType);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kInputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kInputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kInputResetFrame);
  auto* timestamp = look.Find<wxCheckBox>(io_layout::kInputSendTimestamp);
  auto* holdOff = look.Find<wxComboBox>(io_layout::kInputHoldOff);
  if (!look.Complete("GetIOModeTriggerInput")) return nullptr;
  // The loaders look the port up by its plain number, but a configuration to send needs one that
  // can be addressed. Without it the reader ends before touching the marks or the bar.
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;

  IOTriggerInputValues page;
  page.input = IOModesReadInput(input);
  // An unchecked trigger does not end the reading. The flag goes along with the other values, and
  // ReadIOTriggerInput decides what they amount to.
  page.trigger = enable->GetValue();
  page.type = type->GetStringSelection();
  page.startLog = startLog->GetValue();
  page.stopLog = stopLog->GetValue();
  page.resetFrame = resetFrame->GetValue();
  page.sendTimestamp = timestamp->GetValue();
  page.holdOff = holdOff->GetValue();
  // Ties the fields the rules can mark to the boxes that show them. A field left out here would
  // still block Apply through its error text, but would not turn red.
  return TakeReading(ReadIOTriggerInput(*ioID, page), {{IOPageField::LowThreshold, input.low},
                                                       {IOPageField::HighThreshold, input.high},
                                                       {IOPageField::HoldOff, holdOff}});
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTriggerOutput() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  const IOModesOutputControls output{look.Find<wxCheckBox>(io_layout::kOutputInvertPolarity),
                                     look.Find<wxCheckBox>(io_layout::kOutput50Ohm),
                                     look.Find<wxChoice>(io_layout::kOutputVoltage)};
  auto* enable = look.Find<wxCheckBox>(io_layout::kOutputTriggerEnable);
  auto* type = look.Find<wxChoice>(io_layout::kOutputTriggerType);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kOutputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kOutputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kOutputResetFrame);
  auto* pulse = look.Find<wxComboBox>(io_layout::kOutputPulse);
  auto* resetStopLog = look.Find<wxCheckBox>(io_layout::kOutputResetStopLog);
  auto* resetGpio = look.Find<wxCheckBox>(io_layout::kOutputResetGpio);
  if (!look.Complete("GetIOModeTriggerOutput")) return nullptr;
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;

  IOTriggerOutputValues page;
  page.output = IOModesReadOutput(output);
  // Checks the voltage again with what the user has now chosen, not what was reported. It returns
  // nothing, so it cannot stop the reading; only the errors from ReadIOTriggerOutput do.
  // TakeReading runs later and has the last word on the info bar.
  CheckVoltage(*ioID, page.output.voltage, page.output.fiftyOhm);
  page.trigger = enable->GetValue();
  page.type = type->GetStringSelection();
  page.startLog = startLog->GetValue();
  page.stopLog = stopLog->GetValue();
  page.resetFrame = resetFrame->GetValue();
  page.pulse = pulse->GetValue();
  page.resetStopLog = resetStopLog->GetValue();
  page.resetGpio = resetGpio->GetValue();
  // The pulse is the only box on this page with free text to mark; the voltage comes from a fixed
  // choice.
  return TakeReading(ReadIOTriggerOutput(*ioID, page), {{IOPageField::Pulse, pulse}});
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeSync() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* direction = look.Find<wxRadioBox>(io_layout::kSyncInOut);
  const IOModesInputControls input{look.Find<wxCheckBox>(io_layout::kSyncInInvertPolarity),
                                   look.Find<wxCheckBox>(io_layout::kSyncIn50Ohm),
                                   look.Find<wxCheckBox>(io_layout::kSyncInLowEnable),
                                   look.Find<wxComboBox>(io_layout::kSyncInLow),
                                   look.Find<wxCheckBox>(io_layout::kSyncInHighEnable),
                                   look.Find<wxComboBox>(io_layout::kSyncInHigh)};
  auto* inFreq = look.Find<wxComboBox>(io_layout::kSyncInFreq);
  auto* inPhase = look.Find<wxComboBox>(io_layout::kSyncInPhase);
  const IOModesOutputControls output{look.Find<wxCheckBox>(io_layout::kSyncOutInvertPolarity),
                                     look.Find<wxCheckBox>(io_layout::kSyncOut50Ohm),
                                     look.Find<wxChoice>(io_layout::kSyncOutVoltage)};
  auto* outFreq = look.Find<wxComboBox>(io_layout::kSyncOutFreq);
  auto* outPhase = look.Find<wxComboBox>(io_layout::kSyncOutPhase);
  if (!look.Complete("GetIOModeSync")) return nullptr;
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;

  IOSyncValues page;
  // Follows the direction box as the user left it, which may differ from the reported direction.
  // Only that side's controls are read; the values of the other side keep their initial state.
  page.input = direction->GetSelection() == 0;
  // The boxes are picked once and used both for reading and for marking, so an invalid frequency
  // or phase turns red on the side it was read from.
  wxComboBox* frequency = page.input ? inFreq : outFreq;
  wxComboBox* phase = page.input ? inPhase : outPhase;
  if (page.input) {
    page.inputs = IOModesReadInput(input);
  } else {
    page.outputs = IOModesReadOutput(output);
    CheckVoltage(*ioID, page.outputs.voltage, page.outputs.fiftyOhm);
  }
  page.frequency = frequency->GetValue();
  page.phase = phase->GetValue();
  // Unlike the trigger readers, this one also hands over the node's reported configuration, so the
  // result depends on the last report as well as on the page.
  return TakeReading(ReadIOSync(*ioID, page, SelectedConfiguration()),
                     {{IOPageField::LowThreshold, input.low},
                      {IOPageField::HighThreshold, input.high},
                      {IOPageField::Frequency, frequency},
                      {IOPageField::Phase, phase}});
}
