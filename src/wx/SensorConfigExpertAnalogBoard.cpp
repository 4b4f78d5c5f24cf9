// SensorConfigExpertDialog: the sensor boards' part of the analog page (one
// input or all of them) and the IEPE supply's page, between controls and the
// node's board record; and the registration of the three analog pages. The
// front end's rules are AnalogFrontEnd.h and AnalogChannelForm.h, shared with
// the default-mode dialog.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <memory>
#include <optional>

#include "data/VelmoraConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "wx/AnalogChannelControls.h"
#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/NodeInfo.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/expert/ExpertAnalogLayout.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/sensor/AnalogChannelForm.h"
#include "wx/sensor/AnalogFrontEnd.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorRateRules.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ChannelConfig;
using velmora::ConfigType;
using velmora::KrynBoardConfig;
using velmora::VelmoraConfig;

namespace {

// The mode choice's positions are the modes' values (SelectedAnalogMode).
static_assert(expert_layout::kAnalogModeItems.size() == static_cast<size_t>(AnalogMode::Custom));

// Both limits are in volts and both are accepted. The record holds tenths of a volt in eight bits:
// 9 becomes 90 and 23 becomes 230, which still fits below 255. A limit above 25.5 would not.
constexpr double kExpertIepeLowest = 9;
constexpr double kExpertIepeHighest = 23;

// The name is passed with its length, so it needs no terminating zero. The numeric id is what Bind
// filters events by.
int ExpertAnalogId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The page's sensor-board controls: the board's panel, the
// second-generation inputs' index and channel rows it shares the page with,
// the front end and the IEPE supply.
struct ExpertAnalogBoardPage {
  // Every control is looked up whichever handler builds the page, so a handler that needs two of
  // them also stops at its Complete check when another one is absent.
  explicit ExpertAnalogBoardPage(ControlLookup& find)
      : adcIndex(find.Find<wxChoice>(expert_layout::kAnalogAdcIndex)),
        adcIndexText(find.Find<wxStaticText>(expert_layout::kAnalogAdcIndexText)),
        adcChannel(find.Find<wxChoice>(expert_layout::kAnalogAdcSamplingChannel)),
        adcChannelText(find.Find<wxStaticText>(expert_layout::kAnalogAdcSamplingChannelText)),
        board(find.Find<wxPanel>(expert_layout::kAnalogBoard)),
        mode(find.Find<wxChoice>(expert_layout::kAnalogMode)),
        coupling(find.Find<wxChoice>(expert_layout::kAnalogCoupling)),
        capacity(find.Find<wxTextCtrl>(expert_layout::kAnalogSensorCapacity)),
        chargeGain(find.Find<wxChoice>(expert_layout::kAnalogChargeGain)),
        corner(find.Find<wxChoice>(expert_layout::kAnalogCornerFreq)),
        current(find.Find<wxTextCtrl>(expert_layout::kAnalogCurrentInject)),
        gain(find.Find<wxTextCtrl>(expert_layout::kAnalogGain)),
        lowPass(find.Find<wxTextCtrl>(expert_layout::kAnalogLpf)),
        iepeEnabled(find.Find<wxCheckBox>(expert_layout::kIepeEnabled)),
        iepeVoltage(find.Find<wxTextCtrl>(expert_layout::kIepeVoltage)) {}

  // The values are matched by position, and their order differs from the members' order below.
  // Gain, capacity, low pass and current are all text controls, so exchanging two of them would
  // still compile and would mix up the fields.
  AnalogChannelControls Channel() const {
    return {coupling, gain, capacity, chargeGain, corner, lowPass, current};
  }

  // The pointers own nothing: the windows belong to their parent window, and the struct lives for
  // one call.
  wxChoice* adcIndex;
  wxStaticText* adcIndexText;
  wxChoice* adcChannel;
  wxStaticText* adcChannelText;
  wxPanel* board;
  wxChoice* mode;
  wxChoice* coupling;
  wxTextCtrl* capacity;
  wxChoice* chargeGain;
  wxChoice* corner;
  wxTextCtrl* current;
  wxTextCtrl* gain;
  wxTextCtrl* lowPass;
  wxCheckBox* iepeEnabled;
  wxTextCtrl* iepeVoltage;
};

}  // namespace

// ---- Registration

void SensorConfigExpertDialog::RegisterAnalogPages() {
  // Each page gets two functions, one to show a configuration and one to read the controls back.
  // They capture this, so they may be called only while the dialog exists.
  ExpertPageOperations& pages = PageOperations();
  pages.krynBoard = {
      [this](const VelmoraConfig& set, int32_t input) { return UseKrynBoardConfig(set, input); },
      [this](uint32_t node, int32_t input, wxString& errors, wxString& warnings) {
        return GetKrynBoardConfig(node, input, errors, warnings);
      }};
  pages.adc2 = {
      [this](const VelmoraConfig& set, int32_t input) { return UseADC2Config(set, input); },
      [this](uint32_t node, int32_t input, wxString& errors, wxString& warnings) {
        return GetADC2Config(node, input, errors, warnings);
      }};
  // This pair takes no input number and no message strings: the page shows both inputs at once,
  // and GetADCConfig displays its lines itself instead of handing them to the caller.
  pages.adc = {[this](const VelmoraConfig& set) { return UseADCConfig(set); },
               [this](uint32_t node) { return GetADCConfig(node); }};

  using Handler = void (SensorConfigExpertDialog::*)(wxCommandEvent&);
  // One row of the event table below. The event type is tied to wxCommandEvent, so an event of
  // another class cannot be paired with these handlers by mistake.
  struct Binding {
    wxEventTypeTag<wxCommandEvent> type;
    const XrcControl* control;
    Handler handler;
  };
  // The capacity's row differs from the others: wxEVT_TEXT is also sent when code calls SetValue
  // on the field. Code that must not start OnChangeSensorCapacity has to use ChangeValue.
  const Binding bindings[] = {
      {wxEVT_CHOICE, &expert_layout::kAnalogMode, &SensorConfigExpertDialog::OnChoiceAnalogMode},
      {wxEVT_TEXT, &expert_layout::kAnalogSensorCapacity,
       &SensorConfigExpertDialog::OnChangeSensorCapacity},
      {wxEVT_CHOICE, &expert_layout::kAnalogChargeGain,
       &SensorConfigExpertDialog::OnChangeSensorChargegain},
      {wxEVT_CHOICE, &expert_layout::kAnalogCoupling,
       &SensorConfigExpertDialog::OnChangeSensorCoupling},
      {wxEVT_CHECKBOX, &expert_layout::kIepeEnabled, &SensorConfigExpertDialog::OnCheckIEPEEnable},
      {wxEVT_CHECKBOX, &expert_layout::kAnalogAdcAdjustScaling,
       &SensorConfigExpertDialog::OnCheckADC2Scale},
      {wxEVT_CHECKBOX, &expert_layout::kAnalogAdcAdjustOffset,
       &SensorConfigExpertDialog::OnCheckADC2Offset},
      {wxEVT_CHECKBOX, &expert_layout::kAdcAdjustScaling,
       &SensorConfigExpertDialog::OnCheckADCScale},
      {wxEVT_CHECKBOX, &expert_layout::kAdcAdjustOffset,
       &SensorConfigExpertDialog::OnCheckADCOffset},
      {wxEVT_CHOICE, &expert_layout::kAdcFirstChannel,
       &SensorConfigExpertDialog::OnChoiceADCChannel},
      {wxEVT_CHOICE, &expert_layout::kAdcSecondChannel,
       &SensorConfigExpertDialog::OnChoiceADCChannel},
  };
  // Command events travel from a control up to its parents, so the dialog can bind them on itself
  // and tell the controls apart by id.
  for (const Binding& binding : bindings)
    Bind(binding.type, binding.handler, this, ExpertAnalogId(*binding.control));
}

// ---- A record to the controls

bool SensorConfigExpertDialog::UseKrynBoardConfig(const VelmoraConfig& config, int32_t input) {
  ControlLookup lookup = Lookup();
  const ExpertAnalogBoardPage page(lookup);
  if (!lookup.Complete("UseKrynBoardConfig")) return false;

  // The panel is shared with the second-generation inputs, whose index and
  // channel say nothing while a board's input is shown.
  const bool boards = config.HasConfig(ConfigType::KrynBoardConfig);
  // Visibility is settled before the early return below. A node without a board record therefore
  // still gets the board panel hidden and the index and channel rows shown.
  page.board->Show(boards);
  for (wxWindow* window :
       {static_cast<wxWindow*>(page.adcIndex), static_cast<wxWindow*>(page.adcIndexText),
        static_cast<wxWindow*>(page.adcChannel), static_cast<wxWindow*>(page.adcChannelText)})
    window->Show(!boards);
  uint32_t node = 0;
  if (!boards || !GetSelectedNode(node)) return false;
  const KrynBoardConfig& record = config.GetKrynBoardConfig();
  // The handlers called with this event take their state from the controls, so it carries no
  // value. Some of them pass it on to OnInfoBarHide.
  wxCommandEvent neutral(wxEVT_NULL, 0);

  // The value -1 stands for the IEPE supply's page. Other values go on to ViewAnalogInputs, where
  // the analog inputs are shown.
  if (input == -1) {
    page.iepeEnabled->SetValue(record.voltageIEPE.enable);
    // The record counts tenths of a volt. The division has to be a floating one: 125 shows as
    // 12.5, where an integer division would give 12.
    page.iepeVoltage->ChangeValue(wxString::Format("%.1f", record.voltageIEPE.voltage / 10.0));
    // Setting the box from code sends no event, so the voltage field is enabled or disabled here
    // by hand. The call also takes away an old refusal mark.
    OnCheckIEPEEnable(neutral);
    return true;
  }
  // The sensor capacities come from the program's settings, not from the board record. The entry
  // is found by node ID and serial number together, and GetKrynBoardConfig uses the same two.
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(Frame().GetSelectedPort(), node);
  const NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
  const AnalogInputsView view = ViewAnalogInputs(record, input, info.krynCapacity);

  // "Custom" is there while the last input shown has no editable mode, and
  // when no input is shown at all: the page then offers nothing to edit.
  OfferCustomAnalogMode(*page.mode, view.mode == AnalogMode::Custom);
  // The three handlers are passed in as callbacks, so the shared function can run them without
  // knowing this dialog. They capture local variables by reference and may therefore be called
  // only during this call.
  ShowAnalogInputsView(
      *page.mode, page.Channel(), view,
      {[&] { OnChoiceAnalogMode(neutral); }, [&] { OnChangeSensorCapacity(neutral); },
       [&] { OnChangeSensorChargegain(neutral); }});
  return true;
}

// ---- The controls to a record

ExpertRecord SensorConfigExpertDialog::GetKrynBoardConfig(uint32_t node, int32_t input,
                                                          wxString& errors, wxString& notices) {
  ControlLookup lookup = Lookup();
  const ExpertAnalogBoardPage page(lookup);
  if (!lookup.Complete("GetKrynBoardConfig")) return {};
  const wxString port = Frame().GetSelectedPort();
  // The stored set is needed as a base: the page edits one part of the board record, and the rest
  // is taken from what was received. Without such a record nothing can be built, and the result is
  // empty with no message.
  auto& sets = Store().Current(port);
  const auto set = sets.find(node);
  if (set == sets.end() || !set->second.HasConfig(ConfigType::KrynBoardConfig)) return {};
  const KrynBoardConfig& received = set->second.GetKrynBoardConfig();
  auto result = std::make_shared<KrynBoardConfig>();

  // The supply reports its refusal in the info bar right here. The inputs' branch below adds to
  // the caller's strings instead.
  if (input == -1) {
    const auto volts = ParseReal(page.iepeVoltage->GetValue());
    // The test for a number comes first, so text that cannot be parsed is never compared. An empty
    // volts makes valid false, and the function returns before volts is read again.
    const bool valid = volts && *volts >= kExpertIepeLowest && *volts <= kExpertIepeHighest;
    page.iepeVoltage->SetBackgroundColour(valid ? wxNullColour : kRejectedField);
    Refresh();
    if (!valid) {
      ShowInfoMessage("Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)\n", wxICON_ERROR);
      return {};
    }
    wxCommandEvent automatic(wxEVT_NULL, 0);
    OnInfoBarHide(automatic);
    result->voltageIEPE.boardType = 1;
    result->voltageIEPE.enable = page.iepeEnabled->IsChecked();
    result->voltageIEPE.potEnable = page.iepeEnabled->IsChecked();
    // Digits beyond the tenth are cut off, not rounded: 12.34 gives 123.4, is stored as 123 and
    // shows as 12.3 the next time. The range check above keeps the result between 90 and 230, so
    // the cast cannot overflow.
    result->voltageIEPE.voltage = static_cast<uint8_t>(std::trunc(*volts * 10));
    result->voltageIEPE.reserved = 0;
    // The supply's page changes the supply only.
    result->nonDiffBoard = received.nonDiffBoard;
    return result;
  }
  // The counterpart of the supply's page: an edit of the inputs returns the supply as it was
  // received, whatever its controls show.
  result->voltageIEPE = received.voltageIEPE;
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
  NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);

  // Starts from the caller's notices, so those collected earlier are kept. The copy lets edit go
  // back to that starting point while notices itself stays unchanged until the rebuild is over.
  wxString working = notices;
  // RebuildAnalogBoards gets this function to turn the page's values into one input's
  // configuration. With input 0 the notices are reset at each call: if three inputs add one line
  // each, one line remains, not three. Errors are not reset and add up.
  const auto edit = [&](const velmora::IndustrialBoardNonDiff& board, unsigned index,
                        uint32_t key) -> std::optional<ChannelConfig> {
    // Every input of the combined page takes the same values: the notices
    // of one are returned.
    if (input == 0) working = notices;
    // No mode, or inputs of mixed modes left as they are: no record, and
    // nothing to say about it.
    auto built = EditAnalogChannel(page.Channel(), SelectedAnalogMode(*page.mode), board, index,
                                   key, info.krynCapacity, errors, working);
    Refresh();
    return built;
  };
  auto boards = RebuildAnalogBoards(received, input, edit);
  // Copied back before the result is tested, so the notices reach the caller even when no record
  // comes out.
  notices = working;
  if (!boards) return {};
  result->nonDiffBoard = std::move(*boards);
  return result;
}

// ---- Handlers

void SensorConfigExpertDialog::OnChoiceAnalogMode(wxCommandEvent& event) {
  // Runs after a choice by the user and as a callback while a record is shown, so it has to work
  // from the controls' present contents alone.
  ControlLookup lookup = Lookup();
  const ExpertAnalogBoardPage page(lookup);
  if (!lookup.Complete("OnChoiceAnalogMode")) return;
  // The view depends on the mode's text, on the coupling last remembered in couplingAC_ and on
  // whether a capacity has been entered. The text is used, not the position, so renaming a mode
  // item affects this call.
  ApplyAnalogModeView(*page.mode, page.Channel(),
                      AnalogModeViewOf(page.mode->GetStringSelection(), couplingAC_,
                                       page.capacity->GetValue().empty()));
  // The voltage's mark goes together with the info bar, since the bar may hold the message that
  // explains it.
  page.iepeVoltage->SetBackgroundColour(wxNullColour);
  OnInfoBarHide(event);
  Refresh();
}

// First link of a chain: the capacity sets the texts of the charge gains, and the charge gain sets
// the corner frequencies. Once the controls are found, every path ends in
// OnChangeSensorChargegain, so the corner list is renewed in each case.
void SensorConfigExpertDialog::OnChangeSensorCapacity(wxCommandEvent& event) {
  ControlLookup lookup = Lookup();
  const ExpertAnalogBoardPage page(lookup);
  // Only checked: the handler stops without it as well.
  lookup.Find<wxTreeCtrl>(expert_layout::kTree);
  if (!lookup.Complete("OnChangeSensorCapacity")) return;

  // A disabled field or the undefined text is not an entry to be checked. Neither is marked, and
  // the charge gains keep their texts.
  if (page.capacity->IsEnabled() && page.capacity->GetValue() != kAnalogUndefinedText) {
    const auto capacitance = ParseAnalogCapacitance(page.capacity->GetValue());
    page.capacity->SetBackgroundColour(capacitance ? wxNullColour : kRejectedField);
    Refresh();
    if (!capacitance) {
      // The charge gains keep the last valid capacitance's texts.
      ShowInfoMessage("Invalid sensor capacitance!\n", wxICON_ERROR);
      OnChangeSensorChargegain(event);
      return;
    }
    OnInfoBarHide(event);
    // The gains have to be filled before the call below, which reads the list's selection and
    // count to decide on the corner list.
    FillChargeGains(*page.chargeGain, *capacitance);
  }
  OnChangeSensorChargegain(event);
}

void SensorConfigExpertDialog::OnChangeSensorChargegain(wxCommandEvent&) {
  ControlLookup lookup = Lookup();
  const ExpertAnalogBoardPage page(lookup);
  if (!lookup.Complete("OnChangeSensorChargegain")) return;

  const int selection = page.chargeGain->GetSelection();
  // Also guards the cast further down: wxNOT_FOUND is -1 and would turn into a huge unsigned
  // index. Without a selected gain there is no corner to offer, so both lists are emptied.
  if (selection == wxNOT_FOUND || page.chargeGain->GetCount() == 0) {
    EmptyChargeLists(*page.chargeGain, *page.corner);
    return;
  }
  // The corner follows the charge gain: both are off outside Charge mode,
  // where the list is kept for a return to it.
  page.corner->Enable(page.chargeGain->IsEnabled());
  FillCornerFrequencies(*page.corner, static_cast<unsigned>(selection));
}

void SensorConfigExpertDialog::OnChangeSensorCoupling(wxCommandEvent&) {
  ControlLookup lookup = Lookup();
  const ExpertAnalogBoardPage page(lookup);
  if (!lookup.Complete("OnChangeSensorCoupling")) return;
  // Remembered in the dialog because OnChoiceAnalogMode needs it later, when the choice may no
  // longer show it. Any text other than "AC", including an empty selection, counts as not AC.
  couplingAC_ = page.coupling->GetStringSelection() == "AC";
}

// Reads the box itself, not the event, unlike the scale and offset handlers. UseKrynBoardConfig
// can therefore call it with an event that carries no value.
void SensorConfigExpertDialog::OnCheckIEPEEnable(wxCommandEvent&) {
  ControlLookup lookup = Lookup();
  const ExpertAnalogBoardPage page(lookup);
  if (!lookup.Complete("OnCheckIEPEEnable")) return;
  page.iepeVoltage->Enable(page.iepeEnabled->IsChecked());
  page.iepeVoltage->SetBackgroundColour(wxNullColour);
  Refresh();
}
