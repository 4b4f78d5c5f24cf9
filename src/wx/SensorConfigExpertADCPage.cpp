// SensorConfigExpertDialog: the ADC page, between its controls and the
// node's older two-input ADC record (the choices' items and the fields'
// limits are ADCFieldRules.h).
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include <array>
#include <memory>
#include <optional>

#include "data/VelmoraConfig.h"
#include "data/config/ADCConfig.h"
#include "wx/ControlLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertAnalogLayout.h"
#include "wx/expert/ExpertSamplingRules.h"
#include "wx/sensor/ADCFieldRules.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ADCChannel;
using velmora::ADCConfig;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

// The load and the read-back hand this same prefix to UseSamplingConfig and GetSamplingConfig, so
// both work on one set of sampling controls.
const wxString kExpertAdcPrefix = "sensor_settings_adc_";

// Built anew in each call from that call's lookup. The constructor checks nothing itself: the
// pointers may be used once lookup.Complete has returned true.
struct ExpertAdcControls {
  wxChoice* first = nullptr;
  wxChoice* second = nullptr;
  wxCheckBox* firstGpio = nullptr;
  wxCheckBox* secondGpio = nullptr;
  wxCheckBox* adjustScaling = nullptr;
  // Index 0 belongs to the first input and index 1 to the second, here and in offsets.
  // ExpertAdcRead keeps that order, and GetADCConfig relies on it when it fills scale1 and scale2.
  std::array<wxComboBox*, 2> scales{};
  wxCheckBox* adjustOffset = nullptr;
  std::array<wxComboBox*, 2> offsets{};

  explicit ExpertAdcControls(ControlLookup& lookup) {
    first = lookup.Find<wxChoice>(expert_layout::kAdcFirstChannel);
    second = lookup.Find<wxChoice>(expert_layout::kAdcSecondChannel);
    firstGpio = lookup.Find<wxCheckBox>(expert_layout::kAdcFirstGpio);
    secondGpio = lookup.Find<wxCheckBox>(expert_layout::kAdcSecondGpio);
    adjustScaling = lookup.Find<wxCheckBox>(expert_layout::kAdcAdjustScaling);
    scales = {lookup.Find<wxComboBox>(expert_layout::kAdcFirstScale),
              lookup.Find<wxComboBox>(expert_layout::kAdcSecondScale)};
    adjustOffset = lookup.Find<wxCheckBox>(expert_layout::kAdcAdjustOffset);
    offsets = {lookup.Find<wxComboBox>(expert_layout::kAdcFirstOffset),
               lookup.Find<wxComboBox>(expert_layout::kAdcSecondOffset)};
  }
};

// Builds the event that the two adjust handlers read through GetInt, with 1 for checked and 0 for
// unchecked as a real check box event has it. It is passed straight to the handler and never
// dispatched, hence the null type.
wxCommandEvent ExpertAdcBoxEvent(bool on) {
  wxCommandEvent event(wxEVT_NULL, 0);
  event.SetInt(on ? 1 : 0);
  return event;
}

// Both fields of a half read, each coloured and, when refused, with its line.
template <class T, class Parse>
std::optional<std::array<T, 2>> ExpertAdcRead(const std::array<wxComboBox*, 2>& fields, Parse parse,
                                              const char* refusal, wxString& lines) {
  // Starts at zero for both fields. A refused field leaves its zero in place, which is why the
  // array is handed out only when both were accepted.
  std::array<T, 2> values{};
  bool valid = true;
  // The loop goes on after a refusal so that both fields get their colour in one pass. If the
  // first is refused and the second accepted, one line is added, the second loses any old mark,
  // and the result is empty.
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::optional<T> value = parse(fields[i]->GetValue());
    fields[i]->SetBackgroundColour(value ? wxNullColour : kRejectedField);
    if (!value) {
      lines += refusal;
      valid = false;
      continue;
    }
    values[i] = *value;
  }
  if (!valid) return std::nullopt;
  return values;
}

}  // namespace

// The return value is that of UseSamplingConfig, not a plain success: when it is false, the
// channel, scale and offset controls have still been filled from the record.
bool SensorConfigExpertDialog::UseADCConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  const ExpertAdcControls c(lookup);
  if (!lookup.Complete("UseADCConfig")) return false;
  if (!config.HasConfig(ConfigType::ADCConfig)) return false;
  const ADCConfig& record = config.GetADCConfig();
  const bool shown = UseSamplingConfig(record, kExpertAdcPrefix, kUnlimitedSensorRate);
  // Get returns both channels through its reference parameters. They stay separate from the choice
  // positions, which the item functions below work out.
  ADCChannel first = ADCChannel::None;
  ADCChannel second = ADCChannel::None;
  record.Get(first, second);
  // A choice position is not the channel's own value. ADCFirstChannelItem and ADCSecondChannelItem
  // map to positions, and GetADCConfig goes back with the matching OfItem functions, so each pair
  // has to be changed together.
  c.first->SetSelection(ADCFirstChannelItem(first));
  c.second->SetSelection(ADCSecondChannelItem(second));
  c.firstGpio->SetValue(record.asGPIO1);
  c.secondGpio->SetValue(record.asGPIO2);
  c.adjustScaling->SetValue(record.adoptScale);
  // ChangeValue sets the text without sending a text event. Four decimals are shown and
  // GetADCConfig reads the text, so a scale of 1.00004 appears as 1.0000 and comes back as 1.
  c.scales[0]->ChangeValue(wxString::Format("%.4f", record.scale1));
  c.scales[1]->ChangeValue(wxString::Format("%.4f", record.scale2));
  c.adjustOffset->SetValue(record.adoptOffset);
  c.offsets[0]->ChangeValue(wxString::Format("%d", int{record.offset1}));
  c.offsets[1]->ChangeValue(wxString::Format("%d", int{record.offset2}));
  // SetValue on a check box sends no event, so the handlers are called by hand. Without these
  // calls the fields would keep the enabled state of the record shown before.
  wxCommandEvent scaleBox = ExpertAdcBoxEvent(record.adoptScale);
  OnCheckADCScale(scaleBox);
  wxCommandEvent offsetBox = ExpertAdcBoxEvent(record.adoptOffset);
  OnCheckADCOffset(offsetBox);
  // A failed read's marks go with the values it refused.
  for (wxComboBox* field : {c.scales[0], c.scales[1], c.offsets[0], c.offsets[1]})
    field->SetBackgroundColour(wxNullColour);
  return shown;
}

// Reads the whole page before deciding: the messages of scales, offsets and sampling gather in one
// string, in that order, and an empty record is returned if one of the three parts was refused.
ExpertRecord SensorConfigExpertDialog::GetADCConfig(uint32_t node) {
  ControlLookup lookup = Lookup();
  const ExpertAdcControls c(lookup);
  if (!lookup.Complete("GetADCConfig")) return {};
  wxString lines;
  // These zeros are what the record gets when an adjust box is off. The fields are not read then,
  // so text left in a disabled field cannot refuse the page.
  std::array<float, 2> scales{0.0f, 0.0f};
  std::array<int16_t, 2> offsets{0, 0};
  bool valid = true;
  if (c.adjustScaling->IsChecked()) {
    const auto read =
        ExpertAdcRead<float>(c.scales, ParseADCScale, "Invalid ADC scale value!\n", lines);
    if (read) scales = *read;
    valid = read.has_value();
  }
  if (c.adjustOffset->IsChecked()) {
    const auto read =
        ExpertAdcRead<int16_t>(c.offsets, ParseADCOffset, "Invalid ADC offset value!\n", lines);
    if (read) offsets = *read;
    // The earlier result is kept in the expression: good offsets must not cancel a refused scale.
    valid = valid && read.has_value();
  }
  auto record = std::make_shared<ADCConfig>();
  // Runs even when a scale or offset was refused, so that its lines are shown together with
  // theirs. It may have written into the record by then, but a refused record is dropped below.
  const bool sampled = GetSamplingConfig(*record, node, kExpertAdcPrefix, lines,
                                         static_cast<int>(kUnlimitedSensorRate), false, false);
  Refresh();
  // Also called when the page was accepted. The second argument tells whether the lines belong to
  // a refusal.
  ShowPageLines(lines, !valid || !sampled);
  if (!valid || !sampled) return {};
  record->asGPIO1 = c.firstGpio->IsChecked();
  record->asGPIO2 = c.secondGpio->IsChecked();
  record->adoptScale = c.adjustScaling->IsChecked();
  record->scale1 = scales[0];
  record->scale2 = scales[1];
  record->adoptOffset = c.adjustOffset->IsChecked();
  record->offset1 = offsets[0];
  record->offset2 = offsets[1];
  record->Set(ADCFirstChannelOfItem(c.first->GetSelection()),
              ADCSecondChannelOfItem(c.second->GetSelection()));
  return record;
}

// Takes the state from the event, not from the box, so it serves both a click and the event
// UseADCConfig builds. A caller has to set the event's integer, or both fields end up disabled.
void SensorConfigExpertDialog::OnCheckADCScale(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* first = look.Find<wxComboBox>(expert_layout::kAdcFirstScale);
  auto* second = look.Find<wxComboBox>(expert_layout::kAdcSecondScale);
  if (!look.Complete("OnCheckADCScale")) return;
  first->Enable(event.GetInt() != 0);
  second->Enable(event.GetInt() != 0);
}

void SensorConfigExpertDialog::OnCheckADCOffset(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* first = look.Find<wxComboBox>(expert_layout::kAdcFirstOffset);
  auto* second = look.Find<wxComboBox>(expert_layout::kAdcSecondOffset);
  if (!look.Complete("OnCheckADCOffset")) return;
  first->Enable(event.GetInt() != 0);
  second->Enable(event.GetInt() != 0);
}

// Bound to both channel choices. It works from the two current selections and so need not know
// which of them was changed.
void SensorConfigExpertDialog::OnChoiceADCChannel(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* first = look.Find<wxChoice>(expert_layout::kAdcFirstChannel);
  auto* second = look.Find<wxChoice>(expert_layout::kAdcSecondChannel);
  if (!look.Complete("OnChoiceADCChannel")) return;
  // The item count is passed along with the two positions. An empty result means that the second
  // choice stays where it is.
  const std::optional<int> moved = ADCSecondChannelFollowing(
      first->GetSelection(), second->GetSelection(), static_cast<int>(second->GetCount()));
  // SetSelection sends no choice event, so moving the second channel does not call this handler
  // again.
  if (moved) second->SetSelection(*moved);
}
