// SensorConfigExpertDialog: the "Scheduler" page, when the node wakes up to
// report its status and for how long, and the event channel a (re)boot
// raises.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SchedulerSettings.h"
#include "wx/ControlLookup.h"
#include "wx/ExpertPageControls.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertSchedulerRules.h"
#include "wx/expert/ExpertSystemPagesLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::SchedulerSettings;
using velmora::VelmoraConfig;

namespace {

// The scheduler is the other-axis record of sensor 3.
constexpr uint32_t kExpertSchedulerSensor = 3;

// The node's scheduler settings; null when the set has none or its record
// carries none.
std::shared_ptr<SchedulerSettings> ExpertSchedulerSettings(const VelmoraConfig& set) {
  // The set is asked before the getter is used, so a node without a scheduler record ends here
  // with null.
  if (!set.HasConfig(ConfigType::OtherAxisConfig, kExpertSchedulerSensor,
                     AxisConfigDescriptorType::Configuration))
    return nullptr;
  // The result shares ownership with the stored record. It is fine for reading, but a write
  // through it would change the stored settings, which is why GetSchedulerConfig edits a copy.
  return std::dynamic_pointer_cast<SchedulerSettings>(
      set.GetOtherAxisConfig(kExpertSchedulerSensor).specificSensorSettings);
}

}  // namespace

// Both callbacks capture the dialog, so they must not outlive it.
void SensorConfigExpertDialog::RegisterSchedulerPage() {
  PageOperations().scheduler = {
      [this](const VelmoraConfig& set) { return UseSchedulerConfig(set); },
      [this](uint32_t node) { return GetSchedulerConfig(node); }};
}

// Shows the scheduler settings of the set. Controls and settings are both checked before the first
// write, so a false result leaves the page as it was.
bool SensorConfigExpertDialog::UseSchedulerConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  const ExpertSchedulerPage page(lookup);
  if (!lookup.Complete("UseSchedulerConfig")) return false;
  const auto settings = ExpertSchedulerSettings(config);
  if (!settings) return false;

  page.enable->SetValue(settings->enableScheduler);
  // The stored recurrence is used directly as the item index, and GetSchedulerConfig turns the
  // index back into the value. The order of the items is thus part of the record's meaning: value
  // 2 is the third item.
  page.recurrence->SetSelection(settings->wakeupIntervalRecurrence);
  page.interval->SetValue(wxString::Format("%u", unsigned{settings->statusWakeupInterval}));
  page.duration->SetValue(wxString::Format("%u", unsigned{settings->statusWakeupDuration}));
  page.reboot->SetValue(wxString::Format("%u", unsigned{settings->rebootEventChannel}));
  return true;
}

// Builds a block to send from the page and the node's stored record. The result is empty for a
// missing control, an unknown node, a node without scheduler settings or a refused page.
ExpertRecord SensorConfigExpertDialog::GetSchedulerConfig(uint32_t node) {
  ControlLookup lookup = Lookup();
  const ExpertSchedulerPage page(lookup);
  if (!lookup.Complete("GetSchedulerConfig")) return {};

  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  if (found == current.end()) return {};
  const VelmoraConfig& set = found->second;
  const auto settings = ExpertSchedulerSettings(set);
  // A scheduler record that carries no settings has nothing to send.
  if (!settings) return {};

  // The three texts are judged in one call, so the lines and marks cover the whole page and not
  // just its first bad field.
  const SchedulerPageRead read = ReadSchedulerPage(
      {page.interval->GetValue(), page.duration->GetValue(), page.reboot->GetValue()});
  // Coloured before validity is tested, so a refused page still shows its marks, and marks from an
  // earlier attempt are renewed.
  page.interval->SetBackgroundColour(ExpertFieldColour(read.intervalMark));
  page.duration->SetBackgroundColour(ExpertFieldColour(read.durationMark));
  page.reboot->SetBackgroundColour(ExpertFieldColour(read.rebootChannelMark));
  Refresh();
  ShowPageLines(read.lines, !read.valid);
  if (!read.valid) return {};

  // The copy starts from the stored settings, so fields the page does not show keep their values,
  // and the store is not touched by the edits.
  auto edited = std::make_shared<SchedulerSettings>(*settings);
  edited->enableScheduler = page.enable->GetValue();
  edited->wakeupIntervalRecurrence = static_cast<uint8_t>(page.recurrence->GetSelection());
  edited->statusWakeupInterval = read.interval;
  edited->statusWakeupDuration = read.duration;
  edited->rebootEventChannel = read.rebootChannel;
  // The record is copied as well, but copying it copies just the pointer to its settings. Until
  // the next statement swaps in the edited settings, both records point to the same stored object.
  auto record =
      std::make_shared<velmora::OtherAxisConfig>(set.GetOtherAxisConfig(kExpertSchedulerSensor));
  record->specificSensorSettings = edited;
  // The block carries the scheduler's record alone, not the node's other other-axis sensors. Its
  // revision is taken over from the stored block, since a newly made one does not know the node's.
  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->configRevision = set.GetGenericSensorConfig(ConfigType::OtherAxisConfig).configRevision;
  block->axisConfigs.push_back(record);
  return block;
}
