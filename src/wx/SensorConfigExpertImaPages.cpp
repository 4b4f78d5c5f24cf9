// SensorConfigExpertDialog: the "IMA" page (the node's IMA stream: its
// sampling block, interval, count and, from record version 1 on, its two
// channels) and the "Correlation" page (four spin controls, one byte each).
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/IMAConfig.h"
#include "wx/ControlLookup.h"
#include "wx/ExpertPageControls.h"
#include "wx/LayoutLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertBlockRules.h"
#include "wx/expert/ExpertNodePagesLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ConfigType;
using velmora::CorrelationConfig;
using velmora::IMAConfig;
using velmora::VelmoraConfig;

namespace {

// Start of the control names that the shared sampling helpers look up for the IMA page.
const wxString kExpertImaPrefix = "sensor_settings_ima_";

}  // namespace

// Installs the operations of both pages. The correlation reader takes no node because it works
// from the controls alone.
void SensorConfigExpertDialog::RegisterImaPages() {
  PageOperations().ima = {[this](const VelmoraConfig& set) { return UseIMAConfig(set); },
                          [this](uint32_t node) { return GetIMAConfig(node); }};
  PageOperations().correlation = {
      [this](const VelmoraConfig& set) { return UseCorrelationConfig(set); },
      [this] { return GetCorrelationConfig(); }};
}

// Fills the IMA page and returns false, with the controls untouched, when one is missing or the
// set has no IMA record.
bool SensorConfigExpertDialog::UseIMAConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  const ExpertImaPage page(lookup);
  if (!lookup.Complete("UseIMAConfig")) return false;
  if (!config.HasConfig(ConfigType::IMAConfig)) return false;

  const IMAConfig& record = config.GetIMAConfig();
  // The result is kept and not tested at once, so the remaining fields are filled even if the
  // sampling block could not be shown.
  const bool shown = UseSamplingConfig(record, kExpertImaPrefix, kUnlimitedSensorRate);
  // ChangeValue raises no text event, so filling the fields does not look like typing.
  page.interval->ChangeValue(wxString::Format("%u", unsigned{record.interval}));
  page.values->ChangeValue(wxString::Format("%u", unsigned{record.valuesPerMessage}));
  page.channel->ChangeValue(wxString::Format("%u", unsigned{record.samplingChannel}));
  page.subscribed->ChangeValue(wxString::Format("%u", unsigned{record.subscribedChannel}));
  // The first record version carries no channels.
  const bool channels = record.imaVersion > 0;
  // Version 0 hides both channel fields with their labels; version 1 and above shows them again.
  // The list type is spelled out because the pointers have different control classes. Hidden
  // fields were still filled above, and GetIMAConfig reads them too.
  for (wxWindow* window : std::initializer_list<wxWindow*>{page.channel, page.channelText,
                                                           page.subscribed, page.subscribedText})
    window->Show(channels);
  for (wxWindow* field :
       std::initializer_list<wxWindow*>{page.interval, page.values, page.channel, page.subscribed})
    field->SetBackgroundColour(wxNullColour);
  return shown;
}

// Reads the page in two steps, the IMA fields and then the sampling block, both writing into one
// new record. That record is returned only if both steps accept.
ExpertRecord SensorConfigExpertDialog::GetIMAConfig(uint32_t node) {
  ControlLookup lookup = Lookup();
  const ExpertImaPage page(lookup);
  if (!lookup.Complete("GetIMAConfig")) return {};

  // Bound as a reference so that the pointers taken below aim into the store and not into a copy.
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  const VelmoraConfig* set = found == current.end() ? nullptr : &found->second;
  // Null when the node is unknown or holds no IMA record; ReadImaPage receives it in that form.
  const IMAConfig* stored =
      set && set->HasConfig(ConfigType::IMAConfig) ? &set->GetIMAConfig() : nullptr;
  expert_blocks::ImaValues typed;
  typed.interval = page.interval->GetValue();
  typed.valuesPerMessage = page.values->GetValue();
  typed.samplingChannel = page.channel->GetValue();
  typed.subscribedChannel = page.subscribed->GetValue();
  auto record = std::make_shared<IMAConfig>();
  // Judges the raw texts and writes the values into the record passed last. A node without a set
  // is checked against an empty channel map.
  const expert_blocks::ImaRead read = expert_blocks::ReadImaPage(
      typed, stored, set ? set->GetChannelMap() : velmora::ChannelMap{}, *record);
  // Set on every read, so a field corrected since the last attempt loses its mark.
  page.interval->SetBackgroundColour(ExpertFieldColour(read.marks.interval));
  page.values->SetBackgroundColour(ExpertFieldColour(read.marks.valuesPerMessage));
  page.channel->SetBackgroundColour(ExpertFieldColour(read.marks.samplingChannel));
  page.subscribed->SetBackgroundColour(ExpertFieldColour(read.marks.subscribedChannel));
  wxString lines = read.lines;
  // Runs whether or not the fields above were accepted, so one attempt gathers the messages of
  // both steps in `lines`.
  const bool sampling = GetSamplingConfig(*record, node, kExpertImaPrefix, lines,
                                          static_cast<int>(kUnlimitedSensorRate), false, false);
  // Repaints the dialog so that the new background colours become visible.
  Refresh();
  const bool refused = !read.valid || !sampling;
  ShowPageLines(lines, refused);
  // Drops the record, which may be only partly filled at this point.
  if (refused) return {};
  return record;
}

// Shows the four bytes of the correlation record, or returns false before changing anything when a
// control or the record is missing.
bool SensorConfigExpertDialog::UseCorrelationConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  const ExpertCorrelationPage page(lookup);
  if (!lookup.Complete("UseCorrelationConfig")) return false;
  if (!config.HasConfig(ConfigType::CorrelationConfig)) return false;

  const CorrelationConfig& record = config.GetCorrelationConfig();
  page.windowSize->SetValue(record.windowSize);
  page.overlap->SetValue(record.windowOverlap);
  page.history->SetValue(record.history);
  // Bounded by the history shown; it follows no later edit of the history.
  page.minimum->SetRange(1, expert_blocks::MinimumHistoryMaximum(record.history));
  // Must follow the range: the limit left by the node shown before could be too low for this
  // value.
  page.minimum->SetValue(record.minimumHistory);
  return true;
}

// Builds the record from the four controls and compares it with no stored one; the result is empty
// only when a control is missing.
ExpertRecord SensorConfigExpertDialog::GetCorrelationConfig() {
  ControlLookup lookup = Lookup();
  const ExpertCorrelationPage page(lookup);
  if (!lookup.Complete("GetCorrelationConfig")) return {};
  // The spin ranges keep every value within its byte.
  auto record = std::make_shared<CorrelationConfig>();
  // The cast keeps just the low byte, so 300 would turn into 44; the limits of the spin controls
  // are what rule out such values.
  record->windowSize = static_cast<uint8_t>(page.windowSize->GetValue());
  record->windowOverlap = static_cast<uint8_t>(page.overlap->GetValue());
  record->history = static_cast<uint8_t>(page.history->GetValue());
  record->minimumHistory = static_cast<uint8_t>(page.minimum->GetValue());
  return record;
}
