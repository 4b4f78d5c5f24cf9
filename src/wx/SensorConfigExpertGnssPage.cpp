// SensorConfigExpertDialog: the GNSS page, between a node's GNSS receiver
// settings (the other-axis entry of sensor 2) and its controls.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <array>

#include "data/VelmoraConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertAxisLayout.h"
#include "wx/expert/ExpertAxisPageRules.h"
#include "wx/expert/ExpertMotionRules.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::GPSConfiguration;
using velmora::VelmoraConfig;

namespace {

// Shared start of the control names of this page; the sampler helpers receive it to find their
// controls.
const wxString kExpertGnssPrefix = "sensor_settings_gps_";
constexpr auto kExpertGnssSensor = GPSConfiguration::kSensorID;

// The fields of the boxes, in the order of their rows in the layout table.
using ExpertGnssFlag = bool GPSConfiguration::*;
// Pointers to members let one loop serve all the boxes. Entry i belongs to row i of
// kGnssModeBoxes, so a change of order in one table needs the same change in the other, or a box
// would switch a different setting.
constexpr std::array<ExpertGnssFlag, 8> kExpertGnssModeFlags{
    &GPSConfiguration::enableAdaptiveTricklePower,
    &GPSConfiguration::enablePushToFix,
    &GPSConfiguration::enableStaticNavigation,
    &GPSConfiguration::enableTrackSmoothing,
    &GPSConfiguration::enableSystemGPS,
    &GPSConfiguration::enableSystemGlonass,
    &GPSConfiguration::enableSystemGalileo,
    &GPSConfiguration::enableSystemBeidou};
// Paired in the same way with kGnssFieldBoxes, row by row.
constexpr std::array<ExpertGnssFlag, 12> kExpertGnssFieldFlags{
    &GPSConfiguration::enableUTC,          &GPSConfiguration::enableLatLon,
    &GPSConfiguration::enableAltEllipsoid, &GPSConfiguration::enableAltMSL,
    &GPSConfiguration::enableSOG,          &GPSConfiguration::enableCOG,
    &GPSConfiguration::enableSvsInFix,     &GPSConfiguration::enableHDOP,
    &GPSConfiguration::enableEHPE,         &GPSConfiguration::enableEVPE,
    &GPSConfiguration::enableETE,          &GPSConfiguration::enableEHVE};

// The page's 26 controls; `complete` when every one was found.
struct ExpertGnssControls {
  // The empty braces start every pointer as null. The sizes 8, 6 and 12 must agree with the layout
  // tables, which the constructor reads by the same index.
  std::array<wxCheckBox*, 8> modes{};
  std::array<wxComboBox*, 6> numbers{};
  std::array<wxCheckBox*, 12> fields{};
  bool complete = true;

  // Looks up every control even after one is missing. Once `complete` turns false it stays false,
  // so callers test it a single time before they use any pointer.
  explicit ExpertGnssControls(const wxWindow* top) {
    for (size_t i = 0; i < modes.size(); ++i) {
      modes[i] = FindLayoutControl<wxCheckBox>(top, expert_layout::kGnssModeBoxes[i]);
      complete = complete && modes[i];
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
      numbers[i] = FindLayoutControl<wxComboBox>(top, expert_layout::kGnssNumbers[i]);
      complete = complete && numbers[i];
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i] = FindLayoutControl<wxCheckBox>(top, expert_layout::kGnssFieldBoxes[i]);
      complete = complete && fields[i];
    }
  }
};

// The node's GNSS settings; none without the entry or with settings of
// another kind.
std::shared_ptr<GPSConfiguration> ExpertGnssSettings(const VelmoraConfig& set) {
  // The entry is checked before it is fetched. The cast gives null both for absent settings and
  // for settings of another type.
  if (!set.HasConfig(ConfigType::OtherAxisConfig, kExpertGnssSensor,
                     AxisConfigDescriptorType::Configuration)) {
    return nullptr;
  }
  // The result shares ownership of the object in the set, so a caller that wants to edit must copy
  // it first, as GetGPSConfig does.
  return std::dynamic_pointer_cast<GPSConfiguration>(
      set.GetOtherAxisConfig(kExpertGnssSensor).specificSensorSettings);
}

}  // namespace

// Fills the page from the set's receiver settings. Nothing is changed until all controls, the
// panel and the title are found and the settings exist.
bool SensorConfigExpertDialog::UseGPSConfig(const VelmoraConfig& set) {
  const ExpertGnssControls controls(this);
  auto* panel = PageControl<wxPanel>(this, kExpertGnssPrefix, "ext_panel");
  auto* title = FindLayoutControl<wxStaticText>(this, expert_layout::kGnssTitle);
  if (!controls.complete || !panel || !title) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseGPSConfig"));
    return false;
  }
  const auto gnss = ExpertGnssSettings(set);
  if (!gnss) return false;
  // The title is built from the label now on screen, so on later calls ChipTitle receives a label
  // that this line set before.
  title->SetLabel(
      ChipTitle(title->GetLabel(), GetChipName(ConfigType::OtherAxisConfig, kExpertGnssSensor,
                                               static_cast<int>(gnss->gpsType))));
  for (size_t i = 0; i < controls.modes.size(); ++i)
    controls.modes[i]->SetValue((*gnss).*kExpertGnssModeFlags[i]);
  // The six texts are listed in the row order of kGnssNumbers. GetGPSConfig relies on the same
  // order when it reads them back, so the lists must change together.
  const GnssNumberTexts shown = ShownGnssNumbers(*gnss);
  const std::array<const wxString*, 6> texts{&shown.onTime,     &shown.offTime,
                                             &shown.searchTime, &shown.elevationMask,
                                             &shown.powerMask,  &shown.pushToFixPeriod};
  for (size_t i = 0; i < controls.numbers.size(); ++i) {
    controls.numbers[i]->SetValue(*texts[i]);
    controls.numbers[i]->SetBackgroundColour(wxNullColour);
  }
  for (size_t i = 0; i < controls.fields.size(); ++i)
    controls.fields[i]->SetValue((*gnss).*kExpertGnssFieldFlags[i]);
  // The panel is shown only once its controls hold this node's values.
  panel->Show();
  // The sampler block decides the result, but the receiver controls above are already filled if it
  // fails.
  return UseSamplerConfig(*gnss, kExpertGnssPrefix, gnss->GetMaxRate());
}

// Builds a sensor block with just the GNSS entry from the page. It gives an empty record when a
// control, the node's set or its receiver settings are missing, or when a typed value is refused.
ExpertRecord SensorConfigExpertDialog::GetGPSConfig(uint32_t node) {
  const ExpertGnssControls controls(this);
  if (!controls.complete) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetGPSConfig"));
    return {};
  }
  const VelmoraConfig* current = CurrentSet(node);
  if (!current) return {};
  const VelmoraConfig& set = *current;
  // An entry without receiver settings has nothing the page could send.
  const auto stored = ExpertGnssSettings(set);
  if (!stored) return {};

  // The texts are passed by position: index 0 is the on time and index 5 the push-to-fix period.
  const GnssNumbers numbers =
      ReadGnssNumbers({controls.numbers[0]->GetValue(), controls.numbers[1]->GetValue(),
                       controls.numbers[2]->GetValue(), controls.numbers[3]->GetValue(),
                       controls.numbers[4]->GetValue(), controls.numbers[5]->GetValue()});
  // Follows the same order, so a refused elevation mask makes accepted[3] false and colours
  // numbers[3].
  const std::array<bool, 6> accepted{
      numbers.onTime.has_value(),     numbers.offTime.has_value(),
      numbers.searchTime.has_value(), numbers.elevationMask.has_value(),
      numbers.powerMask.has_value(),  numbers.pushToFixPeriod.has_value()};
  for (size_t i = 0; i < controls.numbers.size(); ++i)
    controls.numbers[i]->SetBackgroundColour(accepted[i] ? wxNullColour : kRejectedField);
  Refresh();
  // Begins with the messages about the numbers and is then handed to GetSamplerConfig, so both
  // parts are reported together at the end.
  wxString lines = numbers.lines;

  // Works on a copy of the entry. The settings get their own copy below, so writing the boxes into
  // it leaves the stored set as it was.
  auto entry =
      std::make_shared<velmora::OtherAxisConfig>(set.GetOtherAxisConfig(kExpertGnssSensor));
  // The receiver's type and version, and what the page does not show, pass
  // as received.
  auto gnss = std::make_shared<GPSConfiguration>(*stored);
  for (size_t i = 0; i < controls.modes.size(); ++i)
    (*gnss).*kExpertGnssModeFlags[i] = controls.modes[i]->GetValue();
  // Also runs when a number was refused; the edited copy is then dropped at the acceptance test
  // below.
  WriteGnssNumbers(*gnss, numbers);
  for (size_t i = 0; i < controls.fields.size(); ++i)
    (*gnss).*kExpertGnssFieldFlags[i] = controls.fields[i]->GetValue();
  // Called even after a refused number, so the user sees the sampler's complaints in the same
  // pass. The maximum rate is asked of the edited copy, after the boxes and numbers were written
  // into it.
  const bool sampled =
      GetSamplerConfig(*gnss, node, kExpertGnssPrefix, lines, static_cast<int>(gnss->GetMaxRate()),
                       ConfigType::OtherAxisConfig, kExpertGnssSensor, -1);
  // Either refusal ends here with an empty record, but the collected lines are still reported.
  if (!numbers.Accepted() || !sampled) return ReportPageRead({}, lines);
  // Until this line the copied entry still refers to the settings as received.
  entry->specificSensorSettings = gnss;
  // The block carries this single entry, not the node's other axis entries, and takes over the
  // configuration revision of the node's own block.
  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->configRevision = set.GetGenericSensorConfig(ConfigType::OtherAxisConfig).configRevision;
  block->axisConfigs.push_back(entry);
  return ReportPageRead(block, lines);
}
