// SensorConfigExpertDialog: the second-generation analog inputs' part of the
// analog page (one input or all of them), between controls and the node's
// ADC2 record. The rebuild of the record (inputs moved between sampling
// channels, groups added and dropped: ADC2Rebuild.h through the base's
// RebuildADC2FromPage) and the scale and offset fields' read and show
// (AnalogChannelControls.h) are shared with the default-mode dialog.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>

#include <memory>
#include <optional>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "wx/AnalogChannelControls.h"
#include "wx/ControlLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertAnalogLayout.h"
#include "wx/expert/ExpertSamplingRules.h"
#include "wx/sensor/ADC2Rebuild.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ADC2Config;
using velmora::ADCGroupDescriptor;
using velmora::ADCInputDescriptor;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

const wxString kExpertInputsPrefix = "sensor_settings_analog_adc_";
// Shown for the rate and the word size in the combined view when the inputs do not agree on one
// value.
const wxString kExpertInputsUndefined = "<undefined>";

// The page's controls of the inputs.
struct ExpertInputsControls {
  wxPanel* section = nullptr;
  wxChoice* index = nullptr;
  wxChoice* channel = nullptr;
  wxChoice* mode = nullptr;
  wxComboBox* wordSize = nullptr;
  wxCheckBox* adjustScaling = nullptr;
  wxComboBox* scaling = nullptr;
  wxCheckBox* adjustOffset = nullptr;
  wxComboBox* offset = nullptr;
  wxCheckBox* sampling = nullptr;
  wxCheckBox* transmit = nullptr;
  wxCheckBox* logging = nullptr;
  wxComboBox* rate = nullptr;

  // Looks up the whole section at once, so both UseADC2Config and GetADC2Config stop at their
  // Complete check if one control is absent.
  explicit ExpertInputsControls(ControlLookup& lookup) {
    section = lookup.Find<wxPanel>(expert_layout::kAnalogAdc);
    index = lookup.Find<wxChoice>(expert_layout::kAnalogAdcIndex);
    channel = lookup.Find<wxChoice>(expert_layout::kAnalogAdcSamplingChannel);
    mode = lookup.Find<wxChoice>(expert_layout::kAnalogAdcInputMode);
    wordSize = lookup.Find<wxComboBox>(expert_layout::kAnalogAdcWordSize);
    adjustScaling = lookup.Find<wxCheckBox>(expert_layout::kAnalogAdcAdjustScaling);
    scaling = lookup.Find<wxComboBox>(expert_layout::kAnalogAdcScaling);
    adjustOffset = lookup.Find<wxCheckBox>(expert_layout::kAnalogAdcAdjustOffset);
    offset = lookup.Find<wxComboBox>(expert_layout::kAnalogAdcOffset);
    sampling = lookup.Find<wxCheckBox>(expert_layout::kAnalogAdcEnableSampling);
    transmit = lookup.Find<wxCheckBox>(expert_layout::kAnalogAdcEnableTransmit);
    logging = lookup.Find<wxCheckBox>(expert_layout::kAnalogAdcEnableLogging);
    rate = lookup.Find<wxComboBox>(expert_layout::kAnalogAdcSamplingRate);
  }
  // Groups the four fields by position for the shared functions. ShowADC2CombinedInputs fills them
  // and ReadADC2InputFields reads them, so both see the same controls in the same order.
  ADC2InputFields ScaleOffset() const { return {adjustScaling, scaling, adjustOffset, offset}; }
};

// A mode past the last item selects nothing instead of going out of range: with four items, mode 3
// selects the last and mode 4 none. GetADC2Config later refuses a page without a selected mode.
void ExpertInputsMode(wxChoice& choice, uint32_t mode, bool mixed) {
  choice.SetSelection(mixed || mode >= choice.GetCount() ? wxNOT_FOUND : static_cast<int>(mode));
}

// Carries the state that OnCheckADC2Scale and OnCheckADC2Offset read with GetInt. Setting a box
// from code sends no event, so UseADC2Config calls them with this one.
wxCommandEvent ExpertInputsBoxEvent(bool on) {
  wxCommandEvent event(wxEVT_NULL, 0);
  event.SetInt(on ? 1 : 0);
  return event;
}

}  // namespace

// A positive input number shows that one input, counted from 1. Other values show all inputs in
// one combined view, where a value on which they differ appears as undetermined, undefined or
// empty.
bool SensorConfigExpertDialog::UseADC2Config(const VelmoraConfig& config, int32_t input) {
  ControlLookup lookup = Lookup();
  const ExpertInputsControls c(lookup);
  if (!lookup.Complete("UseADC2Config")) return false;
  // Index, channel and mode tell what is shown; they are never edited here.
  c.mode->Disable();
  c.index->Disable();
  // The lists are emptied on each call because just the entry being shown is appended later. In
  // the combined view the index stays empty, as no single input applies.
  c.index->Clear();
  c.channel->Disable();
  c.channel->Clear();
  if (!config.HasConfig(ConfigType::ADC2Config)) {
    c.section->Hide();
    return false;
  }
  c.section->Show();
  const ADC2Config& record = config.GetADC2Config();

  if (input > 0) {
    const ADCInputDescriptor* found = nullptr;
    for (const auto& candidate : record.inputs) {
      // The page counts inputs from 1 and the record from 0: input 3 is the descriptor with
      // inputADCIndex 2. The first match ends the search.
      if (candidate.inputADCIndex + 1 == input) {
        found = &candidate;
        break;
      }
    }
    // An input the node does not have yet shows as a fresh one.
    const ADCInputDescriptor shownInput = found ? *found : ADCInputDescriptor();
    ExpertInputsMode(*c.mode, shownInput.mode, false);
    // The test for found comes first, so an input that is not in the record shows both adjust
    // boxes unchecked whatever a default descriptor holds.
    SetAnalogInputBox(*c.adjustScaling, found && shownInput.adoptScale, false);
    SetAnalogInputBox(*c.adjustOffset, found && shownInput.adoptOffset, false);
    c.scaling->ChangeValue(wxString::Format("%.4f", shownInput.scale));
    c.offset->ChangeValue(wxString::Format("%d", shownInput.offset));
    // Both branches give the number counted from 0: for input 3 the text is 2, whether or not the
    // record has that input.
    c.index->Append(wxString::Format("%d", found ? int{shownInput.inputADCIndex} : input - 1));
    c.index->SetSelection(0);
    wxCommandEvent offsetBox = ExpertInputsBoxEvent(found && shownInput.adoptOffset);
    OnCheckADC2Offset(offsetBox);
    wxCommandEvent scaleBox = ExpertInputsBoxEvent(found && shownInput.adoptScale);
    OnCheckADC2Scale(scaleBox);
    c.scaling->SetBackgroundColour(wxNullColour);
    c.offset->SetBackgroundColour(wxNullColour);

    // Stays false in three cases: the input is not in the record, no group has its sampling
    // channel, or UseADC2SamplingConfig returned false. All three lead to the default values
    // below.
    bool groupShown = false;
    if (found) {
      for (const auto& group : record.groups) {
        // An input does not hold its own rate and word size. They belong to the group with the
        // same sampling channel, so inputs on one channel share them.
        if (group.samplingChannel != found->samplingChannel) continue;
        c.wordSize->ChangeValue(wxString::Format("%u", unsigned{group.wordSize}));
        c.wordSize->SetBackgroundColour(wxNullColour);
        c.channel->Append(wxString::Format("%u", unsigned{group.samplingChannel}));
        c.channel->SetSelection(0);
        groupShown = UseADC2SamplingConfig(group, kExpertInputsPrefix);
        break;
      }
    }
    if (!groupShown) {
      // Exists for display only and is never put into the record. Everything is off, and the word
      // size of 16 matches the text set below, so the page does not keep values of the input shown
      // before.
      ADCGroupDescriptor fresh;
      fresh.enableSampling = false;
      fresh.enableTransmit = false;
      fresh.enableLogging = false;
      fresh.adoptMod = false;
      fresh.mod = 1;
      fresh.wordSize = 16;
      c.wordSize->ChangeValue("16");
      c.wordSize->SetBackgroundColour(wxNullColour);
      // A channel may already have been appended when showing its group failed. Clearing the
      // selection keeps it from appearing as this input's channel.
      c.channel->SetSelection(wxNOT_FOUND);
      UseADC2SamplingConfig(fresh, kExpertInputsPrefix);
    }
    return true;
  }

  const ADC2CombinedView view = ViewAllADC2Inputs(record);
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;
  // The rates offered and the rate shown are both worked out from the node's own sampling rate.
  // With a rate of 0 neither can be given, so the page is reported as not shown.
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (global == 0) return false;
  // The last argument puts the box in its undetermined state when the inputs differ. GetADC2Config
  // refuses the page while one of these three boxes is still in that state.
  SetAnalogInputBox(*c.sampling, view.enableSampling, view.samplingDiffers);
  SetAnalogInputBox(*c.transmit, view.enableTransmit, view.transmitDiffers);
  SetAnalogInputBox(*c.logging, view.enableLogging, view.loggingDiffers);
  // The offers are the node's own, whatever the shown rate.
  c.rate->Clear();
  for (const wxString& offer : ProposedSamplingRates(global, kUnlimitedSensorRate))
    c.rate->Append(offer);
  // The text is set after the list has been emptied and refilled, so that rebuilding the offers
  // cannot disturb it.
  c.rate->ChangeValue(view.modDiffers ? kExpertInputsUndefined
                                      : ShownSamplingRate(global, view.mod));
  c.wordSize->ChangeValue(view.wordSizeDiffers ? kExpertInputsUndefined
                                               : wxString::Format("%u", unsigned{view.wordSize}));
  c.channel->Append(view.channelDiffers ? wxString()
                                        : wxString::Format("%u", unsigned{view.samplingChannel}));
  c.channel->SetSelection(0);
  ShowADC2CombinedInputs(c.ScaleOffset(), *c.mode, view);
  // A mixed state counts as on: if one input adjusts its offset and another does not, the event
  // carries 1 and the field can be edited.
  wxCommandEvent offsetBox = ExpertInputsBoxEvent(view.adoptOffsetDiffers || view.adoptOffset);
  OnCheckADC2Offset(offsetBox);
  wxCommandEvent scaleBox = ExpertInputsBoxEvent(view.adoptScaleDiffers || view.adoptScale);
  OnCheckADC2Scale(scaleBox);
  for (wxWindow* field : {static_cast<wxWindow*>(c.rate), static_cast<wxWindow*>(c.wordSize),
                          static_cast<wxWindow*>(c.scaling), static_cast<wxWindow*>(c.offset)})
    field->SetBackgroundColour(wxNullColour);
  return true;
}

// Checks all parts before refusing, so the caller gets every error of the page at once. An empty
// result without an added error means that controls were not found or the node has no ADC2 record.
ExpertRecord SensorConfigExpertDialog::GetADC2Config(uint32_t node, int32_t input, wxString& errors,
                                                     wxString& warnings) {
  ControlLookup lookup = Lookup();
  const ExpertInputsControls c(lookup);
  if (!lookup.Complete("GetADC2Config")) return {};
  const wxString port = Frame().GetSelectedPort();
  auto& sets = Store().Current(port);
  const auto set = sets.find(node);
  if (set == sets.end() || !set->second.HasConfig(ConfigType::ADC2Config)) return {};

  // With no mode selected, the cast turns -1 into the largest 32-bit value. It goes no further
  // than edit, since the selection is tested below and refuses the page before edit is used.
  const std::optional<ADC2InputEdit> edit =
      ReadADC2InputFields(c.ScaleOffset(), static_cast<uint32_t>(c.mode->GetSelection()), errors);
  const std::optional<uint8_t> wordSize = ParseWordSize(c.wordSize->GetValue());
  c.wordSize->SetBackgroundColour(wordSize ? wxNullColour : kRejectedField);
  if (!wordSize) errors += "Invalid word size!\n";
  bool refused = !edit || !wordSize;
  // One line covers the three boxes, so the loop stops at the first undetermined one. Two such
  // boxes still give a single message.
  for (const wxCheckBox* box : {c.sampling, c.logging, c.transmit}) {
    if (box->Get3StateValue() != wxCHK_UNDETERMINED) continue;
    errors +=
        "The checkbox for 'Enabled', 'Transmit Data' or 'Log to Flash' has an undetermined "
        "state!\n";
    refused = true;
    break;
  }
  if (c.mode->GetSelection() == wxNOT_FOUND) {
    errors += "Input mode has an invalid state!\n";
    refused = true;
  }
  ADCGroupDescriptor group;
  // Kept apart from the caller's strings because its meaning is known only after the call: a
  // warning if the sampling settings were accepted, an error if they were refused.
  wxString notes;
  if (GetADC2SamplingConfig(group, node, notes)) {
    warnings += notes;
  } else {
    errors += notes;
    refused = true;
  }
  Refresh();
  // Past this point edit and wordSize both hold a value, so they can be dereferenced. Moving the
  // lines below above this test would break that.
  if (refused) return {};
  // The word size has its own field and is read separately above, so it is added once the sampling
  // settings have been written into the group.
  group.wordSize = *wordSize;
  return RebuildADC2FromPage(set->second, input, group, *edit);
}

// The adjust box has three states, and a click reports 0 for unchecked, 1 for checked and 2 for
// undetermined. Just 0 disables the field.
void SensorConfigExpertDialog::OnCheckADC2Scale(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* field = look.Find<wxComboBox>(expert_layout::kAnalogAdcScaling);
  if (!look.Complete("OnCheckADC2Scale")) return;
  // Checked or undetermined: the scale is there to be entered.
  field->Enable(event.GetInt() != 0);
}

// Treats the three states as OnCheckADC2Scale does: an undetermined offset box leaves the field
// open for a common value.
void SensorConfigExpertDialog::OnCheckADC2Offset(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* field = look.Find<wxComboBox>(expert_layout::kAnalogAdcOffset);
  if (!look.Complete("OnCheckADC2Offset")) return;
  field->Enable(event.GetInt() != 0);
}
