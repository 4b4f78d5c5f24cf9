// The default-mode dialog's analog board page (front end of one input or of
// all), its ADC block and the IEPE page. The rules live in AnalogFrontEnd.h,
// AnalogChannelForm.h, ADCFieldRules.h and ADC2Rebuild.h, the steps on the
// controls in AnalogChannelControls.h, all shared with the expert dialog;
// the pages' controls are NovicePageControls.h. This file runs the steps
// between its handlers and words the messages.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/KRynBoardConfig.h"
#include "wx/AnalogChannelControls.h"
#include "wx/ControlLookup.h"
#include "wx/NodeInfo.h"
#include "wx/NovicePageControls.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/ADC2Rebuild.h"
#include "wx/sensor/ADCFieldRules.h"
#include "wx/sensor/AnalogChannelForm.h"
#include "wx/sensor/AnalogFrontEnd.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::ADC2Config;
using velmora::ChannelConfig;
using velmora::ConfigType;
using velmora::KrynBoardConfig;
using velmora::VelmoraConfig;
namespace novice_layout = sensor_config_novice_layout;

namespace {

// The mode choice's positions are the modes' values (SelectedAnalogMode).
static_assert(novice_layout::kAnalogModeItems.size() == static_cast<size_t>(AnalogMode::Custom));

// Red marks refused input; the orange below marks a rate that was changed before being used.
const wxColour kAnalogInvalid(255, 0, 0);
const wxColour kAnalogAdjusted(255, 128, 0);
// Both limits are in volts and allowed themselves. The message in GetKrynBoardConfig repeats them
// as text and has to change with them. The record keeps tenths in a uint8_t, so an upper limit
// above 25.5 would no longer fit.
constexpr double kIepeVoltageLowest = 9;
constexpr double kIepeVoltageHighest = 23;

// The name is passed with its length, so it needs no terminating zero. The result is the id that
// controls loaded from XRC under this name carry.
int AnalogControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString::FromUTF8(control.name.data(), control.name.size()));
}

// A neutral event: the handlers then rebuild nothing.
wxCommandEvent AnalogNeutralEvent() {
  // The id 0 matters: the handlers compare it with their control's id and, as it matches none,
  // skip OnSettingChanged.
  wxCommandEvent event(wxEVT_NULL, 0);
  return event;
}

void PaintAnalogField(wxWindow* field, const wxColour& colour) {
  field->SetBackgroundColour(colour);
}

}  // namespace

// ---- Binding

void SensorConfigNoviceDialog::BindAnalogControls() {
  // The handlers are bound at the dialog and rely on command events travelling up from the
  // controls. That is also why a wxEventBlocker on the dialog silences them while a page is being
  // filled.
  Bind(wxEVT_CHOICE, &SensorConfigNoviceDialog::OnChoiceAnalogMode, this,
       AnalogControlId(novice_layout::kAnalogMode));
  Bind(wxEVT_CHOICE, &SensorConfigNoviceDialog::OnChangeSensorChargegain, this,
       AnalogControlId(novice_layout::kAnalogChargeGain));
  Bind(wxEVT_CHOICE, &SensorConfigNoviceDialog::OnChangeSensorCoupling, this,
       AnalogControlId(novice_layout::kAnalogCoupling));
  Bind(wxEVT_COMBOBOX, &SensorConfigNoviceDialog::OnChangeSensorCapacity, this,
       AnalogControlId(novice_layout::kAnalogSensorCapacity));
  // The capacitance can be picked from the list or typed, and both ways lead to the same handler.
  Bind(wxEVT_TEXT, &SensorConfigNoviceDialog::OnChangeSensorCapacity, this,
       AnalogControlId(novice_layout::kAnalogSensorCapacity));
  Bind(wxEVT_CHECKBOX, &SensorConfigNoviceDialog::OnCheckIEPEEnable, this,
       AnalogControlId(novice_layout::kIepeEnabled));
}

// ---- Analog board: controls to a record

std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetKrynBoardConfig(
    uint32_t node, int channel, wxString& errors, wxString& notices) {
  // Channel -1 reads the IEPE supply, 0 stands for all inputs and a higher number for one input.
  // The result is a new record filled partly from the page and partly from the node's current one,
  // which is not changed. Null means that there is nothing to send.
  ControlLookup look = Lookup();
  const NoviceAnalogBoardPage page(look);
  if (!look.Complete("GetKrynBoardConfig")) return nullptr;
  const wxString port = Frame().GetSelectedPort();
  auto& sets = Store().Current(port);
  const auto set = sets.find(node);
  if (set == sets.end() || !set->second.HasConfig(ConfigType::KrynBoardConfig)) return nullptr;
  const KrynBoardConfig& before = set->second.GetKrynBoardConfig();
  auto result = std::make_shared<KrynBoardConfig>();

  if (channel == -1) {
    // Text that is no number and a number outside the limits are treated alike: red field,
    // message, no record.
    const auto volts = ParseReal(page.iepeVoltage->GetValue());
    const bool valid = volts && *volts >= kIepeVoltageLowest && *volts <= kIepeVoltageHighest;
    PaintAnalogField(page.iepeVoltage, valid ? wxNullColour : kAnalogInvalid);
    Refresh();
    if (!valid) {
      ShowInfoMessage("Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)\n", wxICON_ERROR);
      return nullptr;
    }
    result->voltageIEPE.boardType = 1;
    result->voltageIEPE.enable = page.iepeEnabled->IsChecked();
    result->voltageIEPE.potEnable = page.iepeEnabled->IsChecked();
    // Stored in whole tenths of a volt, cut off and not rounded: 12.5 becomes 125 and 12.57 also
    // becomes 125. The limits above keep the value between 90 and 230.
    result->voltageIEPE.voltage = static_cast<uint8_t>(std::trunc(*volts * 10));
    // The IEPE page changes the supply only: every board stays as it is.
    result->nonDiffBoard = before.nonDiffBoard;
    return result;
  }
  // The reverse of the IEPE page: editing inputs leaves the supply as the node has it.
  result->voltageIEPE = before.voltageIEPE;

  const std::optional<AnalogMode> chosen = SelectedAnalogMode(*page.mode);
  if (page.mode->GetSelection() == wxNOT_FOUND ||
      page.mode->GetStringSelection() == kAnalogUndefinedText) {
    notices += "Invalid sensor mode. Ignoring sensor board configuration.\n";
    return nullptr;
  }
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
  NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);

  // Messages are gathered in a copy. For all inputs the copy is reset before each edit, so a
  // notice that every input would raise appears once, as the last edited input left it. For a
  // single input the notices simply add up.
  wxString working = notices;
  std::set<AnalogMode> editedModes;
  const auto edit = [&](const velmora::IndustrialBoardNonDiff& board, unsigned index,
                        uint32_t key) -> std::optional<ChannelConfig> {
    if (channel == 0) working = notices;
    // Remembers that an edit took place with this mode; the reminders at the end look at edited
    // modes only.
    if (chosen) editedModes.insert(*chosen);
    auto built = EditAnalogChannel(page.Channel(), chosen, board, index, key, info.krynCapacity,
                                   errors, working);
    Refresh();
    return built;
  };
  auto boards = RebuildAnalogBoards(before, channel, edit);
  // Taken over before the check for failure, so that the notices are kept when no record results.
  notices = working;
  if (!boards) return nullptr;
  result->nonDiffBoard = std::move(*boards);

  // These two checks only remind: the record is returned either way. They compare the edited mode
  // with the supply copied from the node, not with what the IEPE page shows at the moment.
  const bool supplied =
      editedModes.count(AnalogMode::IEPE) || editedModes.count(AnalogMode::Resistive);
  if (supplied && !result->voltageIEPE.enable)
    notices += "Do not forget to enable the IEPE Voltage when using IEPE (or Resistive) mode!\n";
  const bool unsupplied =
      editedModes.count(AnalogMode::Charge) || editedModes.count(AnalogMode::Voltage);
  if (unsupplied && result->voltageIEPE.enable)
    notices += "Do not forget to disable the IEPE Voltage when using Voltage or Charge mode!\n";
  return result;
}

// ---- Analog board: a record to the controls

bool SensorConfigNoviceDialog::UseKrynBoardConfig(const VelmoraConfig& config, int channel) {
  // Shows the stored boards, with the same meaning of channel as in GetKrynBoardConfig. False
  // means that a control, the record or a selected node is missing, and the page is then
  // unchanged.
  ControlLookup look = Lookup();
  const NoviceAnalogBoardPage page(look);
  if (!look.Complete("UseKrynBoardConfig")) return false;
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::KrynBoardConfig) || !GetSelectedNode(node)) return false;
  const KrynBoardConfig& boards = config.GetKrynBoardConfig();
  // Filling the controls must not look like an edit. The blocker stops their events, and the
  // handlers that are needed are called directly with the neutral event.
  wxEventBlocker blocker(this);
  wxCommandEvent neutral = AnalogNeutralEvent();

  if (channel == -1) {
    page.iepeEnabled->SetValue(boards.voltageIEPE.enable);
    // Tenths back to volts: 125 is shown as 12.5.
    page.iepeVoltage->ChangeValue(wxString::Format("%.1f", boards.voltageIEPE.voltage / 10.0));
    // Sets the voltage field's enabled state to match the box just filled.
    OnCheckIEPEEnable(neutral);
    return true;
  }
  const wxString port = Frame().GetSelectedPort();
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
  const NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
  const AnalogInputsView view = ViewAnalogInputs(boards, channel, info.krynCapacity);

  // The "Custom" item is there while the last shown channel is Custom.
  if (view.shown > 0) OfferCustomAnalogMode(*page.mode, view.mode == AnalogMode::Custom);
  // The dependent lists are refilled by the page's own handlers, so a shown record and a user's
  // edit take the same path. The neutral event keeps this from being reported as a change.
  ShowAnalogInputsView(
      *page.mode, page.Channel(), view,
      {[&] { OnChoiceAnalogMode(neutral); }, [&] { OnChangeSensorCapacity(neutral); },
       [&] { OnChangeSensorChargegain(neutral); }});
  return true;
}

// ---- Analog board: handlers

void SensorConfigNoviceDialog::OnChoiceAnalogMode(wxCommandEvent& event) {
  // Adapts the page to the chosen mode. The steps after the block run only for an event of the
  // mode choice itself.
  ControlLookup look = Lookup();
  const NoviceAnalogBoardPage page(look);
  if (!look.Complete("OnChoiceAnalogMode")) return;
  const wxString text = page.mode->GetStringSelection();
  {
    // The blocker's scope ends before the follow-up handlers, which set blockers of their own
    // where they need them.
    wxEventBlocker blocker(this);
    ApplyAnalogModeView(
        *page.mode, page.Channel(),
        AnalogModeViewOf(text, voltageCouplingAC_, page.capacity->GetValue().empty()));
  }
  PaintAnalogField(page.iepeVoltage, wxNullColour);
  Refresh();
  if (event.GetId() == page.mode->GetId()) {
    // A switch to Charge needs the gain list, which depends on the capacitance. The event still
    // carries the mode choice's id, so the called handlers do not report a change and
    // OnSettingChanged runs once, below.
    if (text == "Charge") OnChangeSensorCapacity(event);
    OnSettingChanged(event);
  }
}

// First link of a chain: the capacitance determines the charge gains, and the selected gain
// determines the corner frequencies.
void SensorConfigNoviceDialog::OnChangeSensorCapacity(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  const NoviceAnalogBoardPage page(look);
  // Only checked: the handler stops without it as well.
  look.Find<wxTreeCtrl>(novice_layout::kTree);
  if (!look.Complete("OnChangeSensorCapacity")) return;
  // A disabled field or one with the undefined text is not judged; the gain handler below still
  // runs.
  if (page.capacity->IsEnabled() && page.capacity->GetValue() != kAnalogUndefinedText) {
    const auto cs = ParseAnalogCapacitance(page.capacity->GetValue());
    PaintAnalogField(page.capacity, cs ? wxNullColour : kAnalogInvalid);
    Refresh();
    if (!cs) {
      ShowInfoMessage("Invalid sensor capacitance!\n", wxICON_ERROR);
    } else {
      wxEventBlocker blocker(this);
      FillChargeGains(*page.chargeGain, *cs);
    }
  }
  // Also called after a refused capacitance. OnChangeSensorChargegain parses the field again,
  // fails likewise and empties both lists, so no gains of an older value remain.
  OnChangeSensorChargegain(event);
  if (event.GetId() == page.capacity->GetId()) OnSettingChanged(event);
}

void SensorConfigNoviceDialog::OnChangeSensorChargegain(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  const NoviceAnalogBoardPage page(look);
  if (!look.Complete("OnChangeSensorChargegain")) return;
  {
    wxEventBlocker blocker(this);
    // Has to be read after OnChangeSensorCapacity refilled the list; on that path it is the
    // selection the refilling left.
    const int selection = page.chargeGain->GetSelection();
    // Charge gains stand for a valid capacitance of a Charge input only.
    if (selection == wxNOT_FOUND || page.chargeGain->GetCount() == 0 ||
        page.mode->GetStringSelection() != "Charge" ||
        !ParseAnalogCapacitance(page.capacity->GetValue())) {
      EmptyChargeLists(*page.chargeGain, *page.corner);
    } else {
      page.corner->Enable();
      // The gain's position, not its text, selects the set of corner frequencies.
      FillCornerFrequencies(*page.corner, static_cast<unsigned>(selection));
    }
  }
  if (event.GetId() == page.chargeGain->GetId()) OnSettingChanged(event);
}

void SensorConfigNoviceDialog::OnChangeSensorCoupling(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  const NoviceAnalogBoardPage page(look);
  if (!look.Complete("OnChangeSensorCoupling")) return;
  // Kept in the dialog because OnChoiceAnalogMode passes it on when it works out the view of a
  // mode.
  voltageCouplingAC_ = page.coupling->GetStringSelection() == "AC";
  if (event.GetId() == page.coupling->GetId()) OnSettingChanged(event);
}

void SensorConfigNoviceDialog::OnCheckIEPEEnable(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  const NoviceAnalogBoardPage page(look);
  if (!look.Complete("OnCheckIEPEEnable")) return;
  // The voltage can be edited only while the supply is ticked.
  page.iepeVoltage->Enable(page.iepeEnabled->IsChecked());
  PaintAnalogField(page.iepeVoltage, wxNullColour);
  Refresh();
  if (event.GetId() == page.iepeEnabled->GetId()) OnSettingChanged(event);
}

// ---- ADC block

std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetADC2Config(
    uint32_t node, int channel, wxString& errors, wxString& notices) {
  // Reads the ADC block into a record. State problems and field errors are gathered before the
  // first exit, so the user learns of them together; the rate is judged only after the rest is
  // acceptable.
  ControlLookup look = Lookup();
  const NoviceAnalogAdcBlock adc(look);
  if (!look.Complete("GetADC2Config")) return nullptr;
  const wxString port = Frame().GetSelectedPort();
  auto& sets = Store().Current(port);
  const auto set = sets.find(node);
  if (set == sets.end() || !set->second.HasConfig(ConfigType::ADC2Config)) return nullptr;

  bool refused = false;
  for (const wxCheckBox* box : {adc.sampling, adc.transmit, adc.log}) {
    // An undetermined box has no value to send. UseADC2Config passes on which flags differ when it
    // shows all inputs, and such a box has to be settled first. One notice covers the three boxes,
    // hence the break.
    if (box->Get3StateValue() != wxCHK_UNDETERMINED) continue;
    notices +=
        "The checkbox for 'Enabled' or 'Transmit Data & Log to Flash' has an undetermined state. "
        "Ignoring ADC Settings.\n";
    refused = true;
    break;
  }
  if (adc.inputMode->GetSelection() == wxNOT_FOUND) {
    notices += "Input mode has an invalid state. Ignoring ADC Settings.\n";
    refused = true;
  }
  // Called even after a refusal, so that bad scales and offsets are reported too. Without a
  // selected mode the cast yields 4294967295, but refused is set then and the edit is discarded.
  const std::optional<ADC2InputEdit> edit = ReadADC2InputFields(
      adc.ScaleOffset(), static_cast<uint32_t>(adc.inputMode->GetSelection()), errors);
  Refresh();
  if (refused || !edit) return nullptr;

  const ADC2Config& before = set->second.GetADC2Config();
  // Starting from the first stored group keeps its fields that the page does not set; a record
  // without groups starts from a default one.
  velmora::ADCGroupDescriptor group =
      before.groups.empty() ? velmora::ADCGroupDescriptor() : before.groups.front();
  group.enableSampling = adc.sampling->IsChecked();
  group.enableTransmit = adc.transmit->IsChecked();
  group.enableLogging = adc.log->IsChecked();

  const unsigned globalRate = GetSamplingRate(port, node);
  // Unreadable text and a rate without a divider both end as an empty divider, and so in the same
  // message.
  const auto entered = ParseReal(adc.rate->GetValue());
  const auto divider = entered ? SensorDivider(globalRate, *entered) : std::nullopt;
  PaintAnalogField(adc.rate, divider ? wxNullColour : kAnalogInvalid);
  Refresh();
  if (!divider) {
    ShowInfoMessage("Invalid sampling rate!\n", wxICON_ERROR);
    return nullptr;
  }
  // A copy, since CheckSensorRate may leave another rate in it than the one entered. A false
  // result is no failure: the field turns orange, the notice is added and reading goes on.
  double rate = *entered;
  wxString rateNotice;
  if (!CheckSensorRate(globalRate, globalRate, rate, rateNotice)) {
    PaintAnalogField(adc.rate, kAnalogAdjusted);
    notices += rateNotice;
  }
  // The divider is computed again from the rate after the check. If that gives none, the divider
  // of the entered rate is used, which is known to exist here.
  group.mod = static_cast<uint16_t>(SensorDivider(globalRate, rate).value_or(*divider));
  group.adoptMod = false;
  return RebuildADC2FromPage(set->second, channel, group, *edit);
}

bool SensorConfigNoviceDialog::UseADC2Config(const VelmoraConfig& config, int channel) {
  // Shows one input for a channel above 0 and a combined view of all inputs otherwise.
  ControlLookup look = Lookup();
  const NoviceAnalogAdcBlock adc(look);
  if (!look.Complete("UseADC2Config")) return false;
  // Done before the early returns, so the choice is also disabled when there is no ADC record to
  // show.
  adc.inputMode->Disable();
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::ADC2Config) || !GetSelectedNode(node)) return false;
  const unsigned globalRate = GetSamplingRate(Frame().GetSelectedPort(), node);
  // The divisions below would show nothing but 0 without a global rate.
  if (globalRate == 0) return false;
  const ADC2Config& record = config.GetADC2Config();
  wxEventBlocker blocker(this);

  if (channel > 0) {
    const velmora::ADCInputDescriptor* input = nullptr;
    for (const auto& candidate : record.inputs) {
      // Stored indices start at 0 and channels at 1, so channel 3 finds the input with index 2.
      // The first match counts.
      if (candidate.inputADCIndex + 1 == channel) {
        input = &candidate;
        break;
      }
    }
    // An input that the record lacks is shown with the defaults of a new descriptor.
    const velmora::ADCInputDescriptor shownInput = input ? *input : velmora::ADCInputDescriptor();
    // A mode beyond the list leaves the choice empty, and GetADC2Config then refuses the block
    // until one is selected.
    adc.inputMode->SetSelection(static_cast<int>(shownInput.mode) <
                                        static_cast<int>(adc.inputMode->GetCount())
                                    ? static_cast<int>(shownInput.mode)
                                    : wxNOT_FOUND);
    // The last argument is false because a single input cannot differ from itself; the combined
    // view passes real differences there.
    SetAnalogInputBox(*adc.adjustScaling, shownInput.adoptScale, false);
    SetAnalogInputBox(*adc.adjustOffset, shownInput.adoptOffset, false);
    adc.scaling->ChangeValue(wxString::Format("%.4f", shownInput.scale));
    adc.offset->ChangeValue(wxString::Format("%d", shownInput.offset));
    adc.scaling->Enable(shownInput.adoptScale);
    adc.offset->Enable(shownInput.adoptOffset);
    PaintAnalogField(adc.scaling, wxNullColour);
    PaintAnalogField(adc.offset, wxNullColour);
    // Sampling flags and rate belong to a group, which is linked to the input by its sampling
    // channel. Without an input no group is searched for.
    const velmora::ADCGroupDescriptor* group = nullptr;
    for (const auto& candidate : record.groups) {
      if (input && candidate.samplingChannel == input->samplingChannel) {
        group = &candidate;
        break;
      }
    }
    if (group) {
      SetAnalogInputBox(*adc.sampling, group->enableSampling, false);
      SetAnalogInputBox(*adc.transmit, group->enableTransmit, false);
      SetAnalogInputBox(*adc.log, group->enableLogging, false);
      // The rate is the global rate over the divider: 1000 with a shown divider of 8 gives 125.
      FillSensorRateBox(adc.rate, globalRate, globalRate,
                        static_cast<double>(globalRate) / ShownADC2Divider(group->mod));
    } else {
      // Without a group the boxes are cleared and the full global rate is shown.
      for (wxCheckBox* box : {adc.sampling, adc.transmit, adc.log})
        SetAnalogInputBox(*box, false, false);
      FillSensorRateBox(adc.rate, globalRate, globalRate, globalRate);
    }
    return true;
  }

  const ADC2CombinedView view = ViewAllADC2Inputs(record);
  SetAnalogInputBox(*adc.sampling, view.enableSampling, view.samplingDiffers);
  SetAnalogInputBox(*adc.transmit, view.enableTransmit, view.transmitDiffers);
  SetAnalogInputBox(*adc.log, view.enableLogging, view.loggingDiffers);
  const uint16_t divider = ShownADC2Divider(view.mod);
  // The cast keeps the fraction: 1000 over 3 is about 333.33, where integer division would give
  // 333.
  FillSensorRateBox(adc.rate, globalRate, globalRate, static_cast<double>(globalRate) / divider);
  // Has to follow the filling of the box, which would otherwise overwrite the undefined text.
  if (view.modDiffers) adc.rate->ChangeValue(kAnalogUndefinedText);
  ShowADC2CombinedInputs(adc.ScaleOffset(), *adc.inputMode, view);
  // The field stays open when the inputs disagree, so that one value can be entered for all of
  // them.
  adc.scaling->Enable(view.adoptScaleDiffers || view.adoptScale);
  adc.offset->Enable(view.adoptOffsetDiffers || view.adoptOffset);
  PaintAnalogField(adc.scaling, wxNullColour);
  PaintAnalogField(adc.offset, wxNullColour);
  return true;
}
