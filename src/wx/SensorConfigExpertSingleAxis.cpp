// SensorConfigExpertDialog: the single-axis entries (barometers,
// temperature sensors, the data-acquisition channels) on their pages, read
// back into a copy of the node's entry, and a channel's capabilities; the
// rows of these pages and of the GNSS page in the page table.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/OptionLabels.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertAxisLayout.h"
#include "wx/expert/ExpertAxisPageRules.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/expert/ExpertMotionRules.h"
#include "wx/expert/ExpertZuvoItemRules.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorPageRules.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::SingleAxisConfig;
using velmora::VelmoraConfig;

namespace {

// The settings the entry's sensor carries; an entry without them, or with
// another kind, cannot be shown or read.
template <class Settings>
std::shared_ptr<Settings> ExpertSingleAxisSettings(const SingleAxisConfig& entry,
                                                   const char* kind) {
  // The cast gives null both for a missing pointer and for settings of another type, so one test
  // covers both. The result shares the entry's own object; a caller that wants to change it has to
  // copy it first.
  auto settings = std::dynamic_pointer_cast<Settings>(entry.specificSensorSettings);
  if (!settings) {
    const std::string text = "SingleAxisConfig of sensor " +
                             std::to_string(unsigned{entry.sensorID}) + " carries no " + kind;
    VM_LOG(0, text);
    throw std::runtime_error(text);
  }
  return settings;
}

// The choice's item for a value; none for a value it has no item for.
int ExpertSingleAxisItem(const wxChoice& choice, int64_t value) {
  // For a choice of three items, 0 to 2 come back unchanged, while 3 and -1 give wxNOT_FOUND,
  // which SetSelection takes as no selection. Comparing in 64 bits keeps a large unsigned value
  // from wrapping into a valid index.
  return value >= 0 && value < static_cast<int64_t>(choice.GetCount()) ? static_cast<int>(value)
                                                                       : wxNOT_FOUND;
}

// Whether a page may show the instance: -1 (the sensor's first entry) or
// one the node reports.
bool ExpertSingleAxisListed(const std::vector<uint32_t>& instances, int32_t instance) {
  // The sign is tested before the cast, since a value such as -2 would otherwise become a huge
  // unsigned number. -1 passes even when the list is empty, so the callers must still ask
  // HasConfig before fetching an entry.
  return instance == -1 ||
         (instance >= 0 && std::find(instances.begin(), instances.end(),
                                     static_cast<uint32_t>(instance)) != instances.end());
}

// Keeps the order of the choice, so an index found in this list is also the item to select.
std::vector<wxString> ExpertSingleAxisItems(const wxChoice& choice) {
  std::vector<wxString> items;
  for (unsigned i = 0; i < choice.GetCount(); ++i) items.push_back(choice.GetString(i));
  return items;
}

}  // namespace

// Fills in the operations for the axis and GNSS pages: the first function of a pair shows a
// record, the second reads the page back. The lambdas capture this, so they must not be called
// once the dialog is gone.
void SensorConfigExpertDialog::RegisterAxisPages() {
  ExpertPageOperations& pages = PageOperations();
  pages.singleAxis = {[this](const VelmoraConfig& set, uint32_t sensorID, int32_t instance) {
                        return UseSingleAxisConfig(set, sensorID, instance);
                      },
                      [this](uint32_t node, uint32_t sensorID, int32_t instance) {
                        return GetSingleAxisConfig(node, sensorID, instance);
                      }};
  // Capabilities are only shown, so there is no function to read them back.
  pages.singleAxisCapability = [this](const VelmoraConfig& set, int32_t channel) {
    return UseSingeAxisCapability(set, channel);
  };
  pages.gps = {[this](const VelmoraConfig& set) { return UseGPSConfig(set); },
               [this](uint32_t node) { return GetGPSConfig(node); }};
  const auto id = [](const XrcControl& control) {
    return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
  };
  // The pressure page's mode choice is bound with the other mode choices.
  Bind(wxEVT_LIST_ITEM_FOCUSED, &SensorConfigExpertDialog::OnZuvoListClicked, this,
       id(expert_layout::kZuvoChannelsList));
}

// Rebuilds the range list, and for barometers the mode list, for the given sensor. The range
// always ends on its first item or on none, so a caller has to select the record's range
// afterwards.
void SensorConfigExpertDialog::LoadSingleAxisType(uint32_t sensorID, const wxString& prefix) {
  auto* range = PageControl<wxChoice>(this, prefix, "range");
  if (!range) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadSingleAxisType"));
    return;
  }
  range->Clear();
  // Sensor IDs beyond an int have no table either.
  const int id = sensorID > 255 ? -1 : static_cast<int>(sensorID);
  range->Append(LabelArray(SingleAxisRangeLabels(id)));
  if (SingleAxisKindOf(sensorID) == SingleAxisKind::Barometer) {
    if (auto* mode = PageControl<wxChoice>(this, prefix, "mode")) {
      // The selected mode stays until the record's is shown.
      const int selected = mode->GetSelection();
      mode->Clear();
      mode->Append(LabelArray(SingleAxisModeLabels(id)));
      mode->SetSelection(ExpertSingleAxisItem(*mode, selected));
      if (mode->GetSelection() == wxNOT_FOUND && mode->GetCount() > 0) mode->SetSelection(0);
    }
  }
  // An empty list has no item 0 to select; in that case the choice is disabled below.
  if (range->GetCount() > 0) range->SetSelection(0);
  range->Enable(range->GetCount() > 0);
}

// Shows the entry and returns false when it cannot be shown or not completely. The checks run from
// controls to instance to record, and the page's values are touched only after all of them.
// Settings of the wrong kind raise an exception from ExpertSingleAxisSettings.
bool SensorConfigExpertDialog::UseSingleAxisConfig(const VelmoraConfig& set, uint32_t sensorID,
                                                   int32_t instance) {
  const SingleAxisKind kind = SingleAxisKindOf(sensorID);
  if (kind == SingleAxisKind::None) return false;
  const wxString prefix = ExpertSingleAxisPrefix(sensorID);
  auto* range = PageControl<wxChoice>(this, prefix, "range");
  auto* panel = PageControl<wxPanel>(this, prefix, "ext_panel");
  auto* title = PageControl<wxStaticText>(this, prefix, "title");
  // Required for every kind of sensor, although only the Zuvo channels turn its page.
  auto* book = FindLayoutControl<wxSimplebook>(this, expert_layout::kZuvoBook);
  if (!range || !PageControl<wxCheckBox>(this, prefix, "adjust_scaling") ||
      !PageControl<wxCheckBox>(this, prefix, "adjust_offset") ||
      !PageControl<wxComboBox>(this, prefix, "scaling_X") ||
      !PageControl<wxComboBox>(this, prefix, "offset_X") || !panel || !title || !book) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseSingleAxisConfig"));
    return false;
  }
  // Set before the instance is checked, so the title names the chip even when the entry turns out
  // to be unavailable.
  title->SetLabel(ChipTitle(
      title->GetLabel(), GetChipName(ConfigType::SingleAxisConfig, static_cast<int>(sensorID), 0)));
  if (!ExpertSingleAxisListed(set.GetInstances(ConfigType::SingleAxisConfig, sensorID,
                                               AxisConfigDescriptorType::Configuration),
                              instance)) {
    // A channel the node does not report is named; the group item is not.
    if (instance >= 1)
      Frame().AddStatusMessage(1, SingleAxisUnavailable(sensorID, instance, false));
    return false;
  }
  // Needed in spite of the check above, because instance -1 passes that one without any entry
  // being there.
  if (!set.HasConfig(ConfigType::SingleAxisConfig, static_cast<int32_t>(sensorID),
                     AxisConfigDescriptorType::Configuration)) {
    return false;
  }
  const SingleAxisConfig& entry = set.GetSingleAxisConfig(sensorID, instance);
  UseScaleOffset(entry, prefix);
  Refresh();
  // Has to come before the range is selected, because it refills the list and goes back to the
  // first item. If no item matches the entry's sensitivity, that first item stays selected.
  LoadSingleAxisType(sensorID, prefix);
  if (const auto item = RangeItemFor(ExpertSingleAxisItems(*range), entry.sensitivity))
    range->SetSelection(static_cast<int>(*item));
  // Only the Zuvo channel case can turn this false; the other kinds go on to the sampler.
  bool itemsShown = true;
  switch (kind) {
    case SingleAxisKind::Barometer: {
      const auto settings = ExpertSingleAxisSettings<velmora::BarometerSpecificSettings>(
          entry, "BarometerSpecificSettings");
      auto* mode = FindLayoutControl<wxChoice>(this, expert_layout::kPressureMode);
      auto* diff = FindLayoutControl<wxChoice>(this, expert_layout::kPressureDiff);
      auto* interpolation =
          FindLayoutControl<wxCheckBox>(this, expert_layout::kPressureInterpolation);
      // The three controls are filled together or not at all. If one is missing, a status line
      // says so and the rest of the page is still shown.
      if (mode && diff && interpolation) {
        // The sensor mode is first translated into an item number, whereas the difference mode
        // serves as the item number itself. Either one leaves the choice empty if it has no such
        // item.
        mode->SetSelection(ExpertSingleAxisItem(*mode, BarometerModeItem(settings->bSensorMode)));
        diff->SetSelection(ExpertSingleAxisItem(*diff, settings->bDiffMode));
        interpolation->SetValue(settings->bInterpolation);
      } else {
        Frame().AddStatusMessage(
            4, MissingControlText("SensorConfig", "UseSingleAxisConfig BarometerSpecificSettings"));
      }
      break;
    }
    case SingleAxisKind::ZuvoChannel: {
      const auto settings =
          ExpertSingleAxisSettings<velmora::ZuvoDAQSettings>(entry, "ZuvoDAQSettings");
      // Turned only once the settings are known to be there, so an exception leaves the book on
      // its old page. ChangeSelection sends no page events.
      book->ChangeSelection(expert_layout::kZuvoSettingsPage);
      itemsShown = UseZuvoDAQSettings(*settings);
      break;
    }
    case SingleAxisKind::Temperature:
    case SingleAxisKind::None: break;
  }
  // The panel appears even if the channel's items could not be shown, but the sampler controls are
  // then left as they were.
  panel->Show();
  if (!itemsShown) return false;
  return UseSamplerConfig(entry, prefix, entry.GetMaxRate());
}

// Reads the page into a copy of the node's entry and returns it in a block of its own. An empty
// record means there is nothing to send; the callers test for it.
ExpertRecord SensorConfigExpertDialog::GetSingleAxisConfig(uint32_t node, uint32_t sensorID,
                                                           int32_t instance) {
  const SingleAxisKind kind = SingleAxisKindOf(sensorID);
  if (kind == SingleAxisKind::None) return {};
  const wxString prefix = ExpertSingleAxisPrefix(sensorID);
  auto* range = PageControl<wxChoice>(this, prefix, "range");
  if (!range || !PageControl<wxCheckBox>(this, prefix, "adjust_scaling") ||
      !PageControl<wxCheckBox>(this, prefix, "adjust_offset") ||
      !PageControl<wxComboBox>(this, prefix, "scaling_X") ||
      !PageControl<wxComboBox>(this, prefix, "offset_X")) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetSingleAxisConfig"));
    return {};
  }
  const VelmoraConfig* current = CurrentSet(node);
  // Without a set for the node there is no entry to start from, and the read ends without a status
  // line.
  if (!current) return {};
  const VelmoraConfig& set = *current;
  if (!ExpertSingleAxisListed(set.GetInstances(ConfigType::SingleAxisConfig, sensorID,
                                               AxisConfigDescriptorType::Configuration),
                              instance)) {
    if (instance >= 1)
      Frame().AddStatusMessage(1, SingleAxisUnavailable(sensorID, instance, false));
    return {};
  }
  if (!set.HasConfig(ConfigType::SingleAxisConfig, static_cast<int32_t>(sensorID),
                     AxisConfigDescriptorType::Configuration)) {
    return {};
  }
  wxString lines;
  // Fields the page does not show keep the node's values this way. The copied entry still points
  // to the same settings object, which is why the cases below clone the settings before they write
  // to them.
  auto copy = std::make_shared<SingleAxisConfig>(set.GetSingleAxisConfig(sensorID, instance));
  // Taken from the text of the selected item, not from its position, so it does not depend on the
  // order of the list.
  copy->sensitivity = SingleAxisSensitivity(range->GetStringSelection());
  bool valid = true;
  switch (kind) {
    case SingleAxisKind::Barometer: {
      // The node's entry keeps its own settings.
      auto settings = std::make_shared<velmora::BarometerSpecificSettings>(
          *ExpertSingleAxisSettings<velmora::BarometerSpecificSettings>(
              *copy, "BarometerSpecificSettings"));
      auto* mode = FindLayoutControl<wxChoice>(this, expert_layout::kPressureMode);
      auto* diff = FindLayoutControl<wxChoice>(this, expert_layout::kPressureDiff);
      auto* interpolation =
          FindLayoutControl<wxCheckBox>(this, expert_layout::kPressureInterpolation);
      // Without the controls the modes received stay.
      int modeItem = wxNOT_FOUND;
      // With one of the three controls missing, none of them is read. An unset difference mode
      // needs its own test, because wxNOT_FOUND is -1 and would become 4294967295 in the unsigned
      // field.
      if (mode && diff && interpolation) {
        modeItem = mode->GetSelection();
        // Nothing chosen keeps the difference mode received.
        if (diff->GetSelection() != wxNOT_FOUND)
          settings->bDiffMode = static_cast<uint32_t>(diff->GetSelection());
        settings->bInterpolation = interpolation->GetValue();
      } else {
        Frame().AddStatusMessage(
            4, MissingControlText("SensorConfig", "GetSingleAxisConfig BarometerSpecificSettings"));
      }
      // One item of the mode choice decides two fields, the sensor mode and the wake-up from low
      // power. The mode received is passed along as the fallback, so it has to be read before the
      // next line overwrites it.
      const BarometerMode chosen = BarometerModeOf(modeItem, settings->bSensorMode);
      settings->bSensorMode = chosen.mode;
      copy->wakeupFromLowPower = chosen.wakeupFromLowPower;
      copy->specificSensorSettings = settings;
      break;
    }
    case SingleAxisKind::ZuvoChannel: {
      // A new list of the same items: the page writes into the items the
      // node's current entry holds too.
      auto settings = std::make_shared<velmora::ZuvoDAQSettings>(
          *ExpertSingleAxisSettings<velmora::ZuvoDAQSettings>(*copy, "ZuvoDAQSettings"));
      // A failure is only noted here, so that the remaining controls are still read and can add
      // their own lines.
      valid = GetZuvoDAQSettings(*settings, lines);
      copy->specificSensorSettings = settings;
      break;
    }
    case SingleAxisKind::Temperature:
    case SingleAxisKind::None: break;
  }
  // The call stands to the left of the && on purpose: the other way round, an earlier failure
  // would skip it and its lines would be lost.
  valid = GetScaleOffset(*copy, prefix, lines) && valid;
  // Comes after the settings are stored because the maximum rate is taken from the copy. The
  // sampler is read even when valid is already false, again to collect all lines.
  const bool sampled =
      GetSamplerConfig(*copy, node, prefix, lines, static_cast<int>(copy->GetMaxRate()),
                       ConfigType::SingleAxisConfig, sensorID, instance);
  // No record is handed on, but the lines collected so far are still reported.
  if (!valid || !sampled) return ReportPageRead({}, lines);
  // The block holds just this one entry, not the node's other axis entries, and takes over the
  // revision of the node's block.
  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::SingleAxisConfig);
  block->configRevision = set.GetGenericSensorConfig(ConfigType::SingleAxisConfig).configRevision;
  block->axisConfigs.push_back(copy);
  return ReportPageRead(block, lines);
}

// Shows a channel's capabilities as text. Listing and record are both checked against the
// Capability descriptors, which are asked for separately from the Configuration ones.
bool SensorConfigExpertDialog::UseSingeAxisCapability(const VelmoraConfig& set, int32_t instance) {
  ControlLookup look = Lookup();
  auto* text = look.Find<wxTextCtrl>(expert_layout::kZuvoCapabilitiesText);
  auto* book = look.Find<wxSimplebook>(expert_layout::kZuvoBook);
  if (!look.Complete("UseSingeAxisCapability")) return false;
  // Cleared before the checks, so a channel without capabilities does not leave the previous
  // channel's text standing. ChangeValue sends no text event.
  text->ChangeValue(wxString());
  if (!ExpertSingleAxisListed(set.GetInstances(ConfigType::SingleAxisConfig, kZuvoChannelSensorID,
                                               AxisConfigDescriptorType::Capability),
                              instance)) {
    if (instance >= 1)
      Frame().AddStatusMessage(1, SingleAxisUnavailable(kZuvoChannelSensorID, instance, true));
    return false;
  }
  if (!set.HasConfig(ConfigType::SingleAxisConfig, static_cast<int32_t>(kZuvoChannelSensorID),
                     AxisConfigDescriptorType::Capability)) {
    return false;
  }
  const velmora::SingleAxisCapability& entry =
      set.GetSingleAxisCapability(kZuvoChannelSensorID, instance);
  book->ChangeSelection(expert_layout::kZuvoCapabilitiesPage);
  const auto capabilities =
      std::dynamic_pointer_cast<velmora::ZuvoDAQCapabilities>(entry.specificSensorSettings);
  // Null for missing capabilities as well as for those of another kind; either is logged and
  // raised as an exception, as with the settings of a configuration entry.
  if (!capabilities) {
    const std::string message = "SingleAxisCapability of sensor " +
                                std::to_string(unsigned{entry.sensorID}) +
                                " carries no ZuvoDAQCapabilities";
    VM_LOG(0, message);
    throw std::runtime_error(message);
  }
  text->ChangeValue(ZuvoCapabilityText(capabilities->ToString()));
  return true;
}
