// SensorConfigExpertDialog: the "Status" page, the node's status record in
// the switches of its version (one for version 0, four for version 1), with
// its interval and sampling channel.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/StatusConfig.h"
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
using velmora::StatusConfig;
using velmora::VelmoraConfig;

namespace {

// The status page's boxes with their labels.
struct ExpertStatusBoxes {
  // All pointers start as null and stay so if their control is not found, so none may be used
  // before the lookup's Complete has returned true.
  wxCheckBox* enable = nullptr;
  wxStaticText* enableText = nullptr;
  wxCheckBox* battery = nullptr;
  wxStaticText* batteryText = nullptr;
  wxCheckBox* temperature = nullptr;
  wxStaticText* temperatureText = nullptr;
  wxCheckBox* powerInput = nullptr;
  wxStaticText* powerInputText = nullptr;
  wxCheckBox* powerConsumption = nullptr;
  wxStaticText* powerConsumptionText = nullptr;
  wxComboBox* interval = nullptr;
  wxComboBox* channel = nullptr;

  // Looks up every control even if an earlier one is missing, and leaves the verdict to the
  // lookup: the caller asks Complete afterwards. The lookup itself is not kept.
  explicit ExpertStatusBoxes(ControlLookup& lookup) {
    enable = lookup.Find<wxCheckBox>(expert_layout::kStatusEnable);
    enableText = lookup.Find<wxStaticText>(expert_layout::kStatusEnableText);
    battery = lookup.Find<wxCheckBox>(expert_layout::kStatusEnableBat);
    batteryText = lookup.Find<wxStaticText>(expert_layout::kStatusEnableBatText);
    temperature = lookup.Find<wxCheckBox>(expert_layout::kStatusEnableTemp);
    temperatureText = lookup.Find<wxStaticText>(expert_layout::kStatusEnableTempText);
    powerInput = lookup.Find<wxCheckBox>(expert_layout::kStatusEnablePowerInput);
    powerInputText = lookup.Find<wxStaticText>(expert_layout::kStatusEnablePowerInputText);
    powerConsumption = lookup.Find<wxCheckBox>(expert_layout::kStatusEnablePowerConsumption);
    powerConsumptionText =
        lookup.Find<wxStaticText>(expert_layout::kStatusEnablePowerConsumptionText);
    interval = lookup.Find<wxComboBox>(expert_layout::kStatusInterval);
    channel = lookup.Find<wxComboBox>(expert_layout::kStatusChannel);
  }
};

}  // namespace

// Registers the pair that shows the status record and reads it back. Both capture this and so
// depend on the dialog still being there.
void SensorConfigExpertDialog::RegisterStatusPage() {
  PageOperations().status = {[this](const VelmoraConfig& set) { return UseStatusConfig(set); },
                             [this](uint32_t node) { return GetStatusConfig(node); }};
}

// Fills the page from the record and returns false, with the page unchanged, if a control or the
// status record is missing.
bool SensorConfigExpertDialog::UseStatusConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  // Has to be built before Complete is asked, since the constructor does the lookups. The const
  // covers only the pointers, so the controls can still be changed through them.
  const ExpertStatusBoxes c(lookup);
  if (!lookup.Complete("UseStatusConfig")) return false;
  if (!config.HasConfig(ConfigType::StatusConfig)) return false;

  const StatusConfig& record = config.GetStatusConfig();
  // Only version 1 gets the four separate switches. Version 0, like any other value, shows the
  // single one, so exactly one of the two groups is visible at a time.
  const bool perValue = record.statusVersion == 1;
  for (wxWindow* window : std::initializer_list<wxWindow*>{c.enable, c.enableText})
    window->Show(!perValue);
  for (wxWindow* window : std::initializer_list<wxWindow*>{
           c.battery, c.batteryText, c.temperature, c.temperatureText, c.powerInput,
           c.powerInputText, c.powerConsumption, c.powerConsumptionText})
    window->Show(perValue);
  // The hidden boxes too: a read sends what the node has for them.
  c.enable->SetValue(record.enableBattery);
  // The same field feeds the single switch and the battery switch. With version 0 and
  // enableBattery set, both are ticked, though only the single one is visible.
  c.battery->SetValue(record.enableBattery);
  c.temperature->SetValue(record.enableTemperature);
  c.powerInput->SetValue(record.enablePowerInput);
  c.powerConsumption->SetValue(record.enablePowerConsumption);
  // The conversion to unsigned matches the %u format whatever the width of the field, and
  // ChangeValue sends no text event.
  c.interval->ChangeValue(wxString::Format("%u", unsigned{record.interval}));
  c.channel->ChangeValue(wxString::Format("%u", unsigned{record.samplingChannel}));
  // Removes the marks an earlier GetStatusConfig may have left, as the fields now hold the node's
  // own values.
  c.interval->SetBackgroundColour(wxNullColour);
  c.channel->SetBackgroundColour(wxNullColour);
  return true;
}

// Collects the raw control values and leaves checking them to ReadStatusPage. The labels are not
// looked up, because a read needs only the values.
ExpertRecord SensorConfigExpertDialog::GetStatusConfig(uint32_t node) {
  ControlLookup lookup = Lookup();
  auto* enable = lookup.Find<wxCheckBox>(expert_layout::kStatusEnable);
  auto* battery = lookup.Find<wxCheckBox>(expert_layout::kStatusEnableBat);
  auto* temperature = lookup.Find<wxCheckBox>(expert_layout::kStatusEnableTemp);
  auto* powerInput = lookup.Find<wxCheckBox>(expert_layout::kStatusEnablePowerInput);
  auto* powerConsumption = lookup.Find<wxCheckBox>(expert_layout::kStatusEnablePowerConsumption);
  auto* interval = lookup.Find<wxComboBox>(expert_layout::kStatusInterval);
  auto* channel = lookup.Find<wxComboBox>(expert_layout::kStatusChannel);
  if (!lookup.Complete("GetStatusConfig")) return {};

  expert_blocks::StatusValues values;
  // Interval and channel are handed over as typed, not as numbers, so that text which is no valid
  // number can be judged and marked.
  values.interval = interval->GetValue();
  values.channel = channel->GetValue();
  values.enable = enable->GetValue();
  values.battery = battery->GetValue();
  values.temperature = temperature->GetValue();
  values.powerInput = powerInput->GetValue();
  values.powerConsumption = powerConsumption->GetValue();
  auto& current = Store().Current(Frame().GetSelectedPort());
  // A node without an entry is passed on as a null pointer, and find does not add one to the
  // store.
  const auto found = current.find(node);
  const expert_blocks::StatusRead read =
      expert_blocks::ReadStatusPage(values, found == current.end() ? nullptr : &found->second);
  // A moved channel keeps the typed number in its field, marked.
  interval->SetBackgroundColour(ExpertFieldColour(read.intervalMark));
  // Both colours are set on every read, so a field that is in order again gets its mark replaced.
  channel->SetBackgroundColour(ExpertFieldColour(read.channelMark));
  Refresh();
  // Marks and lines are shown before the result is tested, so the user sees them for a failed read
  // too. The second argument is true when no record came out.
  ShowPageLines(read.lines, !read.record);
  if (!read.record) return {};
  // The record is copied into an object of its own, because the read result ends with this
  // function.
  return std::make_shared<StatusConfig>(*read.record);
}
