// The default-mode dialog's analog board page (front end of one input or of
// all), its ADC block and the IEPE page. The rules live in AnalogFrontEnd.h,
// AnalogChannelForm.h, ADCFieldRules.h and ADC2Rebuild.h, shared with the
// expert dialog; this file reads and fills the controls and words the
// messages.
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
#include "wx/LayoutLookup.h"
#include "wx/NodeInfo.h"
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

const wxString kAnalogUndefined = "<undefined>";
const wxString kAnalogCustom = "Custom";
const wxColour kAnalogInvalid(255, 0, 0);
const wxColour kAnalogAdjusted(255, 128, 0);
constexpr double kIepeVoltageLowest = 9;
constexpr double kIepeVoltageHighest = 23;

int AnalogControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString::FromUTF8(control.name.data(), control.name.size()));
}

// A neutral event: the handlers then rebuild nothing.
wxCommandEvent AnalogNeutralEvent() {
  wxCommandEvent event(wxEVT_NULL, 0);
  return event;
}

void PaintAnalogField(wxWindow* field, const wxColour& colour) {
  field->SetBackgroundColour(colour);
}

void RemoveAnalogChoiceItem(wxChoice& choice, const wxString& text) {
  const int found = choice.FindString(text, false);
  if (found != wxNOT_FOUND) choice.Delete(static_cast<unsigned>(found));
}

AdoptBox AnalogAdoptState(const wxCheckBox& box) {
  switch (box.Get3StateValue()) {
    case wxCHK_CHECKED: return AdoptBox::Checked;
    case wxCHK_UNDETERMINED: return AdoptBox::Undetermined;
    default: return AdoptBox::Unchecked;
  }
}

void SetAnalogBoxState(wxCheckBox& box, bool value, bool mixed) {
  box.Set3StateValue(mixed ? wxCHK_UNDETERMINED : (value ? wxCHK_CHECKED : wxCHK_UNCHECKED));
}

}  // namespace

// ---- Binding

void SensorConfigNoviceDialog::BindAnalogControls() {
  Bind(wxEVT_CHOICE, &SensorConfigNoviceDialog::OnChoiceAnalogMode, this,
       AnalogControlId(novice_layout::kAnalogMode));
  Bind(wxEVT_CHOICE, &SensorConfigNoviceDialog::OnChangeSensorChargegain, this,
       AnalogControlId(novice_layout::kAnalogChargeGain));
  Bind(wxEVT_CHOICE, &SensorConfigNoviceDialog::OnChangeSensorCoupling, this,
       AnalogControlId(novice_layout::kAnalogCoupling));
  Bind(wxEVT_COMBOBOX, &SensorConfigNoviceDialog::OnChangeSensorCapacity, this,
       AnalogControlId(novice_layout::kAnalogSensorCapacity));
  Bind(wxEVT_TEXT, &SensorConfigNoviceDialog::OnChangeSensorCapacity, this,
       AnalogControlId(novice_layout::kAnalogSensorCapacity));
  Bind(wxEVT_CHECKBOX, &SensorConfigNoviceDialog::OnCheckIEPEEnable, this,
       AnalogControlId(novice_layout::kIepeEnabled));
}

// ---- Analog board: controls to a record

std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetKrynBoardConfig(
    uint32_t node, int channel, wxString& errors, wxString& notices) {
  ControlLookup look = Lookup();
  auto* mode = look.Find<wxChoice>(novice_layout::kAnalogMode);
  auto* coupling = look.Find<wxChoice>(novice_layout::kAnalogCoupling);
  auto* gainField = look.Find<wxComboBox>(novice_layout::kAnalogGain);
  auto* capacity = look.Find<wxComboBox>(novice_layout::kAnalogSensorCapacity);
  auto* chargeGain = look.Find<wxChoice>(novice_layout::kAnalogChargeGain);
  auto* corner = look.Find<wxChoice>(novice_layout::kAnalogCornerFreq);
  auto* current = look.Find<wxComboBox>(novice_layout::kAnalogCurrentInject);
  auto* lowPass = look.Find<wxComboBox>(novice_layout::kAnalogLpf);
  auto* iepeEnabled = look.Find<wxCheckBox>(novice_layout::kIepeEnabled);
  auto* iepeVoltage = look.Find<wxComboBox>(novice_layout::kIepeVoltage);
  if (!look.Complete("GetKrynBoardConfig")) return nullptr;
  const wxString port = Frame().GetSelectedPort();
  auto& sets = Store().Current(port);
  const auto set = sets.find(node);
  if (set == sets.end() || !set->second.HasConfig(ConfigType::KrynBoardConfig)) return nullptr;
  const KrynBoardConfig& before = set->second.GetKrynBoardConfig();
  auto result = std::make_shared<KrynBoardConfig>();

  if (channel == -1) {
    const auto volts = ParseReal(iepeVoltage->GetValue());
    const bool valid = volts && *volts >= kIepeVoltageLowest && *volts <= kIepeVoltageHighest;
    PaintAnalogField(iepeVoltage, valid ? wxNullColour : kAnalogInvalid);
    Refresh();
    if (!valid) {
      ShowInfoMessage("Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)\n", wxICON_ERROR);
      return nullptr;
    }
    result->voltageIEPE.boardType = 1;
    result->voltageIEPE.enable = iepeEnabled->IsChecked();
    result->voltageIEPE.potEnable = iepeEnabled->IsChecked();
    result->voltageIEPE.voltage = static_cast<uint8_t>(std::trunc(*volts * 10));
    // The IEPE page changes the supply only: every board stays as it is.
    result->nonDiffBoard = before.nonDiffBoard;
    return result;
  }
  result->voltageIEPE = before.voltageIEPE;

  const std::optional<AnalogMode> chosen = SelectedAnalogMode(*mode);
  if (mode->GetSelection() == wxNOT_FOUND || mode->GetStringSelection() == kAnalogUndefined) {
    notices += "Invalid sensor mode. Ignoring sensor board configuration.\n";
    return nullptr;
  }
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
  NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);

  wxString working = notices;
  std::set<AnalogMode> editedModes;
  const auto edit = [&](const velmora::IndustrialBoardNonDiff& board, unsigned index,
                        uint32_t key) -> std::optional<ChannelConfig> {
    if (channel == 0) working = notices;
    if (!chosen) return std::nullopt;
    editedModes.insert(*chosen);
    // A Custom channel keeps what the node has.
    if (*chosen == AnalogMode::Custom) return board.channelConfig[index];
    const AnalogChannelRead read = ReadAnalogChannelControls(
        {coupling, gainField, capacity, chargeGain, corner, lowPass, current}, *chosen);
    // Kept under the key the page reads it back by.
    if (read.capacitanceToKeep) info.krynCapacity[key] = *read.capacitanceToKeep;
    errors += read.errors;
    working += read.notices;
    Refresh();
    return read.channel;
  };
  auto boards = RebuildAnalogBoards(before, channel, edit);
  notices = working;
  if (!boards) return nullptr;
  result->nonDiffBoard = std::move(*boards);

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
  ControlLookup look = Lookup();
  auto* mode = look.Find<wxChoice>(novice_layout::kAnalogMode);
  auto* coupling = look.Find<wxChoice>(novice_layout::kAnalogCoupling);
  auto* gainField = look.Find<wxComboBox>(novice_layout::kAnalogGain);
  auto* capacity = look.Find<wxComboBox>(novice_layout::kAnalogSensorCapacity);
  auto* chargeGain = look.Find<wxChoice>(novice_layout::kAnalogChargeGain);
  auto* corner = look.Find<wxChoice>(novice_layout::kAnalogCornerFreq);
  auto* current = look.Find<wxComboBox>(novice_layout::kAnalogCurrentInject);
  auto* lowPass = look.Find<wxComboBox>(novice_layout::kAnalogLpf);
  auto* iepeEnabled = look.Find<wxCheckBox>(novice_layout::kIepeEnabled);
  auto* iepeVoltage = look.Find<wxComboBox>(novice_layout::kIepeVoltage);
  if (!look.Complete("UseKrynBoardConfig")) return false;
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::KrynBoardConfig) || !GetSelectedNode(node)) return false;
  const KrynBoardConfig& boards = config.GetKrynBoardConfig();
  wxEventBlocker blocker(this);
  wxCommandEvent neutral = AnalogNeutralEvent();

  if (channel == -1) {
    iepeEnabled->SetValue(boards.voltageIEPE.enable);
    iepeVoltage->ChangeValue(wxString::Format("%.1f", boards.voltageIEPE.voltage / 10.0));
    OnCheckIEPEEnable(neutral);
    return true;
  }
  const wxString port = Frame().GetSelectedPort();
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
  const NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
  const AnalogInputsView view = ViewAnalogInputs(boards, channel, info.krynCapacity);

  // The "Custom" item is there while the last shown channel is Custom.
  if (view.shown > 0) {
    const int custom = mode->FindString(kAnalogCustom, false);
    if (view.mode == AnalogMode::Custom && custom == wxNOT_FOUND)
      mode->Insert(kAnalogCustom, static_cast<unsigned>(AnalogMode::Custom));
    else if (view.mode != AnalogMode::Custom && custom != wxNOT_FOUND)
      mode->Delete(static_cast<unsigned>(custom));
  }
  const auto shown = [](bool mixed, const std::string& text) {
    return mixed ? kAnalogUndefined : wxString::FromUTF8(text);
  };
  if (view.modeMixed) {
    if (mode->FindString(kAnalogUndefined) == wxNOT_FOUND) mode->Append(kAnalogUndefined);
    mode->SetSelection(mode->FindString(kAnalogUndefined));
  } else if (view.mode == AnalogMode::Custom) {
    mode->SetSelection(mode->FindString(kAnalogCustom, false));
  } else {
    mode->SetSelection(static_cast<int>(view.mode));
  }
  OnChoiceAnalogMode(neutral);
  capacity->ChangeValue(shown(view.capacitanceMixed, view.capacitance));
  OnChangeSensorCapacity(neutral);
  chargeGain->SetSelection(
      view.chargeGain < static_cast<int>(chargeGain->GetCount()) ? view.chargeGain : wxNOT_FOUND);
  OnChangeSensorChargegain(neutral);
  corner->SetSelection(view.cornerFrequency < static_cast<int>(corner->GetCount())
                           ? view.cornerFrequency
                           : wxNOT_FOUND);
  current->ChangeValue(shown(view.currentMixed, view.current));
  gainField->ChangeValue(shown(view.gainMixed, view.gain));
  lowPass->ChangeValue(shown(view.lowPassMixed, view.lowPass));
  const wxString couplingText = shown(view.couplingMixed, view.coupling);
  if (!couplingText.empty()) {
    if (couplingText == kAnalogUndefined && coupling->FindString(kAnalogUndefined) == wxNOT_FOUND)
      coupling->Append(kAnalogUndefined);
    coupling->SetStringSelection(couplingText);
  }
  return true;
}

// ---- Analog board: handlers

void SensorConfigNoviceDialog::OnChoiceAnalogMode(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* mode = look.Find<wxChoice>(novice_layout::kAnalogMode);
  auto* coupling = look.Find<wxChoice>(novice_layout::kAnalogCoupling);
  auto* chargeGain = look.Find<wxChoice>(novice_layout::kAnalogChargeGain);
  auto* capacity = look.Find<wxComboBox>(novice_layout::kAnalogSensorCapacity);
  auto* current = look.Find<wxComboBox>(novice_layout::kAnalogCurrentInject);
  auto* corner = look.Find<wxChoice>(novice_layout::kAnalogCornerFreq);
  auto* gainField = look.Find<wxComboBox>(novice_layout::kAnalogGain);
  auto* lowPass = look.Find<wxComboBox>(novice_layout::kAnalogLpf);
  auto* iepeVoltage = look.Find<wxComboBox>(novice_layout::kIepeVoltage);
  if (!look.Complete("OnChoiceAnalogMode")) return;
  const wxString text = mode->GetStringSelection();
  {
    wxEventBlocker blocker(this);
    coupling->Clear();
    if (text == "Voltage") {
      coupling->Append("AC");
      coupling->Append("DC");
    } else {
      coupling->Append("dQ");
      coupling->Append("AC");
      coupling->Append("DC");
    }
    const bool iepe = text == "IEPE";
    const bool charge = text == "Charge";
    const bool voltage = text == "Voltage";
    const bool resistive = text == "Resistive";
    const bool named = iepe || charge || voltage || resistive;
    capacity->Enable(charge);
    chargeGain->Enable(charge);
    corner->Enable(charge);
    current->Enable(iepe || resistive);
    coupling->Enable(voltage);
    gainField->Enable(named);
    lowPass->Enable(named);
    if (iepe)
      coupling->SetStringSelection("AC");
    else if (charge)
      coupling->SetStringSelection("dQ");
    else if (voltage)
      coupling->SetStringSelection(voltageCouplingAC_ ? "AC" : "DC");
    else if (resistive)
      coupling->SetStringSelection("DC");
    else
      coupling->SetSelection(wxNOT_FOUND);
    if (charge && capacity->GetValue().empty()) {
      chargeGain->Clear();
      corner->Clear();
      chargeGain->Disable();
      corner->Disable();
    }
    if (named || text.IsSameAs(kAnalogCustom, false))
      RemoveAnalogChoiceItem(*mode, kAnalogUndefined);
    RemoveAnalogChoiceItem(*coupling, kAnalogUndefined);
  }
  for (wxWindow* field : {static_cast<wxWindow*>(iepeVoltage), static_cast<wxWindow*>(gainField),
                          static_cast<wxWindow*>(lowPass), static_cast<wxWindow*>(current),
                          static_cast<wxWindow*>(capacity)})
    PaintAnalogField(field, wxNullColour);
  Refresh();
  if (event.GetId() == mode->GetId()) {
    if (text == "Charge") OnChangeSensorCapacity(event);
    OnSettingChanged(event);
  }
}

void SensorConfigNoviceDialog::OnChangeSensorCapacity(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* chargeGain = look.Find<wxChoice>(novice_layout::kAnalogChargeGain);
  auto* capacity = look.Find<wxComboBox>(novice_layout::kAnalogSensorCapacity);
  // Only checked: the handler stops without it as well.
  look.Find<wxTreeCtrl>(novice_layout::kTree);
  if (!look.Complete("OnChangeSensorCapacity")) return;
  if (capacity->IsEnabled() && capacity->GetValue() != kAnalogUndefined) {
    const auto cs = ParseAnalogCapacitance(capacity->GetValue());
    PaintAnalogField(capacity, cs ? wxNullColour : kAnalogInvalid);
    Refresh();
    if (!cs) {
      ShowInfoMessage("Invalid sensor capacitance!\n", wxICON_ERROR);
    } else {
      wxEventBlocker blocker(this);
      const wxString remembered = chargeGain->GetStringSelection();
      chargeGain->Enable();
      chargeGain->Clear();
      for (const std::string& item : ChargeGainItems(*cs))
        chargeGain->Append(wxString::FromUTF8(item));
      const int again = chargeGain->FindString(remembered, true);
      chargeGain->SetSelection(again == wxNOT_FOUND ? 0 : again);
    }
  }
  OnChangeSensorChargegain(event);
  if (event.GetId() == capacity->GetId()) OnSettingChanged(event);
}

void SensorConfigNoviceDialog::OnChangeSensorChargegain(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* mode = look.Find<wxChoice>(novice_layout::kAnalogMode);
  auto* capacity = look.Find<wxComboBox>(novice_layout::kAnalogSensorCapacity);
  auto* chargeGain = look.Find<wxChoice>(novice_layout::kAnalogChargeGain);
  auto* corner = look.Find<wxChoice>(novice_layout::kAnalogCornerFreq);
  if (!look.Complete("OnChangeSensorChargegain")) return;
  {
    wxEventBlocker blocker(this);
    const int selection = chargeGain->GetSelection();
    if (selection == wxNOT_FOUND || chargeGain->GetCount() == 0 ||
        mode->GetStringSelection() != "Charge" || !ParseAnalogCapacitance(capacity->GetValue())) {
      chargeGain->Clear();
      corner->Clear();
      chargeGain->Disable();
      corner->Disable();
    } else {
      const wxString remembered = corner->GetStringSelection();
      corner->Enable();
      corner->Clear();
      for (const char* item : CornerFrequencyItems(static_cast<unsigned>(selection)))
        corner->Append(item);
      const int again = corner->FindString(remembered, true);
      corner->SetSelection(again == wxNOT_FOUND ? 0 : again);
    }
  }
  if (event.GetId() == chargeGain->GetId()) OnSettingChanged(event);
}

void SensorConfigNoviceDialog::OnChangeSensorCoupling(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* coupling = look.Find<wxChoice>(novice_layout::kAnalogCoupling);
  if (!look.Complete("OnChangeSensorCoupling")) return;
  voltageCouplingAC_ = coupling->GetStringSelection() == "AC";
  if (event.GetId() == coupling->GetId()) OnSettingChanged(event);
}

void SensorConfigNoviceDialog::OnCheckIEPEEnable(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* enabled = look.Find<wxCheckBox>(novice_layout::kIepeEnabled);
  auto* voltage = look.Find<wxComboBox>(novice_layout::kIepeVoltage);
  if (!look.Complete("OnCheckIEPEEnable")) return;
  voltage->Enable(enabled->IsChecked());
  PaintAnalogField(voltage, wxNullColour);
  Refresh();
  if (event.GetId() == enabled->GetId()) OnSettingChanged(event);
}

// ---- ADC block

void SensorConfigNoviceDialog::EnableAnalogScaleFields(bool scaling, bool offset) {
  if (auto* field = FindLayoutControl<wxComboBox>(this, novice_layout::kAnalogAdcScaling))
    field->Enable(scaling);
  if (auto* field = FindLayoutControl<wxComboBox>(this, novice_layout::kAnalogAdcOffset))
    field->Enable(offset);
}

std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetADC2Config(
    uint32_t node, int channel, wxString& errors, wxString& notices) {
  ControlLookup look = Lookup();
  auto* sampling = look.Find<wxCheckBox>(novice_layout::kAnalogAdcEnableSampling);
  auto* transmit = look.Find<wxCheckBox>(novice_layout::kAnalogAdcTransmit);
  auto* logging = look.Find<wxCheckBox>(novice_layout::kAnalogAdcLog);
  auto* rateField = look.Find<wxComboBox>(novice_layout::kAnalogAdcSamplingRate);
  auto* inputMode = look.Find<wxChoice>(novice_layout::kAnalogAdcInputMode);
  auto* adjustScaling = look.Find<wxCheckBox>(novice_layout::kAnalogAdcAdjustScaling);
  auto* adjustOffset = look.Find<wxCheckBox>(novice_layout::kAnalogAdcAdjustOffset);
  auto* scaleField = look.Find<wxComboBox>(novice_layout::kAnalogAdcScaling);
  auto* offsetField = look.Find<wxComboBox>(novice_layout::kAnalogAdcOffset);
  if (!look.Complete("GetADC2Config")) return nullptr;
  const wxString port = Frame().GetSelectedPort();
  auto& sets = Store().Current(port);
  const auto set = sets.find(node);
  if (set == sets.end() || !set->second.HasConfig(ConfigType::ADC2Config)) return nullptr;
  const ADC2Config& before = set->second.GetADC2Config();

  bool refused = false;
  for (const wxCheckBox* box : {sampling, transmit, logging}) {
    if (box->Get3StateValue() != wxCHK_UNDETERMINED) continue;
    notices +=
        "The checkbox for 'Enabled' or 'Transmit Data & Log to Flash' has an undetermined state. "
        "Ignoring ADC Settings.\n";
    refused = true;
    break;
  }
  if (inputMode->GetSelection() == wxNOT_FOUND) {
    notices += "Input mode has an invalid state. Ignoring ADC Settings.\n";
    refused = true;
  }
  const AdoptBox scaleBox = AnalogAdoptState(*adjustScaling);
  const AdoptBox offsetBox = AnalogAdoptState(*adjustOffset);
  const std::optional<float> scale = ParseADC2Scale(scaleField->GetValue());
  if (!scale && scaleBox != AdoptBox::Unchecked) {
    PaintAnalogField(scaleField, kAnalogInvalid);
    errors += "Invalid ADC scale value!\n";
    refused = true;
  } else {
    PaintAnalogField(scaleField, wxNullColour);
  }
  const std::optional<int32_t> offset = ParseADC2Offset(offsetField->GetValue());
  if (!offset && offsetBox != AdoptBox::Unchecked) {
    PaintAnalogField(offsetField, kAnalogInvalid);
    errors += "Invalid ADC offset value!\n";
    refused = true;
  } else {
    PaintAnalogField(offsetField, wxNullColour);
  }
  Refresh();
  if (refused) return nullptr;

  velmora::ADCGroupDescriptor group =
      before.groups.empty() ? velmora::ADCGroupDescriptor() : before.groups.front();
  group.enableSampling = sampling->IsChecked();
  group.enableTransmit = transmit->IsChecked();
  group.enableLogging = logging->IsChecked();

  const unsigned globalRate = GetSamplingRate(port, node);
  const auto entered = ParseReal(rateField->GetValue());
  const auto divider = entered ? SensorDivider(globalRate, *entered) : std::nullopt;
  PaintAnalogField(rateField, divider ? wxNullColour : kAnalogInvalid);
  Refresh();
  if (!divider) {
    ShowInfoMessage("Invalid sampling rate!\n", wxICON_ERROR);
    return nullptr;
  }
  double rate = *entered;
  wxString rateNotice;
  if (!CheckSensorRate(globalRate, globalRate, rate, rateNotice)) {
    PaintAnalogField(rateField, kAnalogAdjusted);
    notices += rateNotice;
  }
  group.mod = static_cast<uint16_t>(SensorDivider(globalRate, rate).value_or(*divider));
  group.adoptMod = false;

  const AnalogGroupSettings settings{group.enableSampling, group.enableTransmit,
                                     group.enableLogging, group.mod, group.wordSize};
  ADC2InputEdit edit;
  edit.mode = static_cast<uint32_t>(inputMode->GetSelection());
  edit.adjustScale = scaleBox;
  edit.scale = scale.value_or(1.0f);
  edit.adjustOffset = offsetBox;
  edit.offset = offset.value_or(0);
  std::optional<size_t> boards;
  if (set->second.HasConfig(ConfigType::KrynBoardConfig))
    boards = set->second.GetKrynBoardConfig().nonDiffBoard.size();
  const ADC2Allocate allocate = [this](ADC2Config& target, const AnalogGroupSettings& wanted) {
    return AllocateADC2Channel(target, wanted.enableSampling, wanted.enableTransmit,
                               wanted.enableLogging, wanted.mod, wanted.wordSize);
  };
  auto rebuilt = RebuildADC2(before, channel, edit, settings, boards, allocate);
  if (!rebuilt) return nullptr;
  return std::make_shared<ADC2Config>(std::move(*rebuilt));
}

bool SensorConfigNoviceDialog::UseADC2Config(const VelmoraConfig& config, int channel) {
  ControlLookup look = Lookup();
  auto* sampling = look.Find<wxCheckBox>(novice_layout::kAnalogAdcEnableSampling);
  auto* transmit = look.Find<wxCheckBox>(novice_layout::kAnalogAdcTransmit);
  auto* logging = look.Find<wxCheckBox>(novice_layout::kAnalogAdcLog);
  auto* rateField = look.Find<wxComboBox>(novice_layout::kAnalogAdcSamplingRate);
  auto* inputMode = look.Find<wxChoice>(novice_layout::kAnalogAdcInputMode);
  auto* adjustScaling = look.Find<wxCheckBox>(novice_layout::kAnalogAdcAdjustScaling);
  auto* adjustOffset = look.Find<wxCheckBox>(novice_layout::kAnalogAdcAdjustOffset);
  auto* scaleField = look.Find<wxComboBox>(novice_layout::kAnalogAdcScaling);
  auto* offsetField = look.Find<wxComboBox>(novice_layout::kAnalogAdcOffset);
  if (!look.Complete("UseADC2Config")) return false;
  inputMode->Disable();
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::ADC2Config) || !GetSelectedNode(node)) return false;
  const unsigned globalRate = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (globalRate == 0) return false;
  const ADC2Config& record = config.GetADC2Config();
  wxEventBlocker blocker(this);

  if (channel > 0) {
    const velmora::ADCInputDescriptor* input = nullptr;
    for (const auto& candidate : record.inputs) {
      if (candidate.inputADCIndex + 1 == channel) {
        input = &candidate;
        break;
      }
    }
    const velmora::ADCInputDescriptor shownInput = input ? *input : velmora::ADCInputDescriptor();
    inputMode->SetSelection(static_cast<int>(shownInput.mode) <
                                    static_cast<int>(inputMode->GetCount())
                                ? static_cast<int>(shownInput.mode)
                                : wxNOT_FOUND);
    SetAnalogBoxState(*adjustScaling, shownInput.adoptScale, false);
    SetAnalogBoxState(*adjustOffset, shownInput.adoptOffset, false);
    scaleField->ChangeValue(wxString::Format("%.4f", shownInput.scale));
    offsetField->ChangeValue(wxString::Format("%d", shownInput.offset));
    EnableAnalogScaleFields(shownInput.adoptScale, shownInput.adoptOffset);
    PaintAnalogField(scaleField, wxNullColour);
    PaintAnalogField(offsetField, wxNullColour);
    const velmora::ADCGroupDescriptor* group = nullptr;
    for (const auto& candidate : record.groups) {
      if (input && candidate.samplingChannel == input->samplingChannel) {
        group = &candidate;
        break;
      }
    }
    if (group) {
      SetAnalogBoxState(*sampling, group->enableSampling, false);
      SetAnalogBoxState(*transmit, group->enableTransmit, false);
      SetAnalogBoxState(*logging, group->enableLogging, false);
      FillSensorRateBox(rateField, globalRate, globalRate,
                        static_cast<double>(globalRate) / ShownADC2Divider(group->mod));
    } else {
      for (wxCheckBox* box : {sampling, transmit, logging}) SetAnalogBoxState(*box, false, false);
      FillSensorRateBox(rateField, globalRate, globalRate, globalRate);
    }
    return true;
  }

  const ADC2CombinedView view = ViewAllADC2Inputs(record);
  SetAnalogBoxState(*sampling, view.enableSampling, view.samplingDiffers);
  SetAnalogBoxState(*transmit, view.enableTransmit, view.transmitDiffers);
  SetAnalogBoxState(*logging, view.enableLogging, view.loggingDiffers);
  const uint16_t divider = ShownADC2Divider(view.mod);
  FillSensorRateBox(rateField, globalRate, globalRate, static_cast<double>(globalRate) / divider);
  if (view.modDiffers) rateField->ChangeValue(kAnalogUndefined);
  SetAnalogBoxState(*adjustScaling, view.adoptScale, view.adoptScaleDiffers);
  SetAnalogBoxState(*adjustOffset, view.adoptOffset, view.adoptOffsetDiffers);
  scaleField->ChangeValue(view.scaleDiffers ? kAnalogUndefined
                                            : wxString::Format("%.4f", view.scale));
  offsetField->ChangeValue(view.offsetDiffers ? kAnalogUndefined
                                              : wxString::Format("%d", view.offset));
  inputMode->SetSelection(view.modeDiffers || view.mode >= inputMode->GetCount()
                              ? wxNOT_FOUND
                              : static_cast<int>(view.mode));
  EnableAnalogScaleFields(view.adoptScaleDiffers || view.adoptScale,
                          view.adoptOffsetDiffers || view.adoptOffset);
  PaintAnalogField(scaleField, wxNullColour);
  PaintAnalogField(offsetField, wxNullColour);
  return true;
}
