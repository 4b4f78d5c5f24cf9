// SensorConfigExpertDialog: the triple-axis entries of sensors 0 to 9 on the
// accelerometer, compass and gyroscope pages: the choices of a sensor, an
// entry shown, and an edited copy of it read back for sending.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertMotionLayout.h"
#include "wx/expert/ExpertMotionRules.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorPageRules.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::AccelHighGSpecificSettings;
using velmora::AccelSpecificSettings;
using velmora::AxisConfigDescriptorType;
using velmora::CompassSpecificSettings;
using velmora::ConfigType;
using velmora::GyroSpecificSettings;
using velmora::SpecificSensorSettings;
using velmora::TripleAxisConfig;
using velmora::VelmoraConfig;

namespace {

// The controls of a triple-axis page; the title and the extension panel
// only for showing.
struct ExpertTripleControls {
  wxChoice* range = nullptr;
  wxChoice* mode = nullptr;
  // The positions stand for X, Y and Z, and the entry's enable1, enable2 and enable3 are copied to
  // and from them in that order.
  std::array<wxCheckBox*, 3> axes{};
  wxPanel* extPanel = nullptr;
  wxStaticText* title = nullptr;
  ScaleOffsetBlock block;

  // Looks the controls up under the page's prefix. A pointer may stay null after this, so
  // Complete() has to be asked before one is used.
  ExpertTripleControls(const wxWindow* top, const wxString& prefix) {
    range = PageControl<wxChoice>(top, prefix, "range");
    mode = PageControl<wxChoice>(top, prefix, "mode");
    axes = {PageControl<wxCheckBox>(top, prefix, "axes_X"),
            PageControl<wxCheckBox>(top, prefix, "axes_Y"),
            PageControl<wxCheckBox>(top, prefix, "axes_Z")};
    extPanel = PageControl<wxPanel>(top, prefix, "ext_panel");
    title = PageControl<wxStaticText>(top, prefix, "title");
    block = FindScaleOffsetBlock(top, prefix, 3);
  }
  // With showing false the title and the extension panel may be absent: GetTripleAxisConfig uses
  // neither, so a page without them can be read back though not shown.
  bool Complete(bool showing) const {
    return range && mode && axes[0] && axes[1] && axes[2] && block.Complete() &&
           (!showing || (extPanel && title));
  }
};

// The high-g accelerometer's own controls, when all three are there.
struct ExpertHighGControls {
  wxCheckBox* hpf = nullptr;
  wxChoice* hpfFreq = nullptr;
  wxCheckBox* forceCalibration = nullptr;

  // These names are fixed ones of the layout, without a page prefix, unlike the controls of
  // ExpertTripleControls.
  explicit ExpertHighGControls(const wxWindow* top)
      : hpf(FindLayoutControl<wxCheckBox>(top, expert_layout::kAccelHpf)),
        hpfFreq(FindLayoutControl<wxChoice>(top, expert_layout::kAccelHpfFreq)),
        forceCalibration(
            FindLayoutControl<wxCheckBox>(top, expert_layout::kAccelForceCalibration)) {}
  bool Complete() const { return hpf && hpfFreq && forceCalibration; }
};

// The entry's specific settings, which must be of its sensor's kind: the
// library builds them so, and an entry without them (or with another kind)
// cannot be shown or edited as its sensor.
const SpecificSensorSettings& ExpertTripleSettings(const TripleAxisConfig& entry,
                                                   TripleAxisKind kind) {
  // May be null when the entry carries no settings. A dynamic_cast of a null pointer gives null
  // again, so absent settings and settings of another kind both leave matches false.
  const SpecificSensorSettings* settings = entry.specificSensorSettings.get();
  bool matches = false;
  switch (kind) {
    case TripleAxisKind::Accel:
      matches = dynamic_cast<const AccelSpecificSettings*>(settings) != nullptr;
      break;
    case TripleAxisKind::HighG:
      matches = dynamic_cast<const AccelHighGSpecificSettings*>(settings) != nullptr;
      break;
    case TripleAxisKind::Gyro:
      matches = dynamic_cast<const GyroSpecificSettings*>(settings) != nullptr;
      break;
    case TripleAxisKind::Compass:
      matches = dynamic_cast<const CompassSpecificSettings*>(settings) != nullptr;
      break;
    // This kind matches nothing and would end in the exception; both callers return before they
    // get here with it.
    case TripleAxisKind::None: break;
  }
  if (!matches) {
    // The same text goes to the log and into the exception. The sensor ID is widened to unsigned
    // so that std::to_string gets an unambiguous integer and prints digits.
    const std::string text = "TripleAxisConfig of sensor " +
                             std::to_string(unsigned{entry.sensorID}) + " carries no " +
                             TripleAxisSettingsName(kind);
    VM_LOG(0, text);
    throw std::runtime_error(text);
  }
  // The pointer cannot be null here, since null would not have matched. The reference is into the
  // object the entry points to, so it must not be used once the entry's pointer is replaced.
  return *settings;
}

// Reads the mode from the field that the kind keeps for it. The casts are unchecked, so the
// settings must have passed ExpertTripleSettings with the same kind; any other pairing is
// undefined behaviour.
uint32_t ExpertTripleStoredMode(const SpecificSensorSettings& settings, TripleAxisKind kind) {
  switch (kind) {
    case TripleAxisKind::Accel:
      return static_cast<const AccelSpecificSettings&>(settings).aSensorMode;
    case TripleAxisKind::HighG:
      return static_cast<const AccelHighGSpecificSettings&>(settings).ahgSensorMode;
    case TripleAxisKind::Gyro:
      return static_cast<const GyroSpecificSettings&>(settings).gSensorMode;
    case TripleAxisKind::Compass:
      return static_cast<const CompassSpecificSettings&>(settings).cSensorMode;
    case TripleAxisKind::None: break;
  }
  return 0;
}

// Copies the item texts out of the control, in list order, so that a position RangeItemFor finds
// in the vector is also the item's position in the choice.
std::vector<wxString> ExpertTripleItems(const wxChoice* choice) {
  std::vector<wxString> items;
  for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i));
  return items;
}

}  // namespace

// Refills the range and mode choices for one sensor and selects the first item of both. It knows
// nothing of the stored entry: UseTripleAxisConfig calls it first and then selects the stored
// values, because the clearing here would lose them.
void SensorConfigExpertDialog::LoadTripleAxisType(uint32_t sensorID, const wxString& prefix) {
  auto* range = PageControl<wxChoice>(this, prefix, "range");
  auto* mode = PageControl<wxChoice>(this, prefix, "mode");
  if (!range || !mode) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadTripleAxisType"));
    return;
  }
  ShowLegacyControls(false);
  range->Clear();
  mode->Clear();
  // The flag is false for sensor 3 alone here and for sensor 1 alone in the next loop.
  // UseTripleAxisConfig and GetTripleAxisConfig later ask the temperature compensation box whether
  // it is shown, so its visibility has to be settled here first.
  for (const char* name : expert_layout::kHighGControls) HideControl(name, sensorID != 3);
  for (const char* name : expert_layout::kGyroTempCompControls) HideControl(name, sensorID != 1);
  for (const wxString& label : TripleAxisRangeLabels(sensorID)) range->Append(label);
  for (const wchar_t* label : TripleAxisModeLabels(static_cast<int>(sensorID))) mode->Append(label);
  // An empty choice has no item 0 to select, so it is disabled and keeps wxNOT_FOUND.
  // GetTripleAxisConfig then leaves the stored value in place.
  for (wxChoice* choice : {range, mode}) {
    if (choice->GetCount() > 0) choice->SetSelection(0);
    choice->Enable(choice->GetCount() > 0);
  }
}

// Shows the stored entry of one sensor. It returns false, with the entry's controls untouched, for
// a sensor without a kind, an incomplete page, a set without the Configuration entry or no
// selected node. Settings of the wrong kind throw instead. Once the controls are filled, the
// result is that of UseSamplerConfig.
bool SensorConfigExpertDialog::UseTripleAxisConfig(const VelmoraConfig& set, uint32_t sensorID) {
  const TripleAxisKind kind = TripleAxisKindOf(sensorID);
  if (kind == TripleAxisKind::None) return false;
  const wxString prefix = ExpertTripleAxisPrefix(sensorID);
  const ExpertTripleControls c(this, prefix);
  if (!c.Complete(true)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseTripleAxisConfig"));
    return false;
  }
  // Only serves the question whether a node is selected; its value is not used afterwards.
  uint32_t node = 0;
  if (!set.HasConfig(ConfigType::TripleAxisConfig, static_cast<int32_t>(sensorID),
                     AxisConfigDescriptorType::Configuration) ||
      !GetSelectedNode(node)) {
    return false;
  }
  const TripleAxisConfig& entry = set.GetTripleAxisConfig(sensorID);
  // Checked before any control changes.
  const SpecificSensorSettings& settings = ExpertTripleSettings(entry, kind);
  // The label now on the page is an input to ChipTitle, so the new title is derived from what was
  // shown before.
  c.title->SetLabel(ChipTitle(c.title->GetLabel(), GetChipName(ConfigType::TripleAxisConfig,
                                                               static_cast<int>(sensorID), 0)));
  UseScaleOffset(entry, prefix);
  const bool enables[] = {entry.enable1, entry.enable2, entry.enable3};
  for (size_t i = 0; i < 3; ++i) c.axes[i]->SetValue(enables[i]);
  Refresh();
  // Has to come before the range and mode selections below, as it empties both lists and selects
  // their first items.
  LoadTripleAxisType(sensorID, prefix);
  // A sensitivity without a matching item leaves the first item that LoadTripleAxisType selected.
  if (const auto item = RangeItemFor(ExpertTripleItems(c.range), entry.sensitivity))
    c.range->SetSelection(static_cast<int>(*item));
  // The stored mode is a number of the library, not a list position: TripleAxisModeItem turns it
  // into an item of this kind, and GetTripleAxisConfig goes the other way with TripleAxisModeOf.
  c.mode->SetSelection(ChoiceIndexFor(
      TripleAxisModeItem(kind, ExpertTripleStoredMode(settings, kind)), c.mode->GetCount()));
  // Gyroscope and high-g sensors have controls beyond the common ones. If those are missing, a
  // status line says so and the rest of the entry is still shown.
  if (kind == TripleAxisKind::Gyro) {
    auto* box = FindLayoutControl<wxCheckBox>(this, expert_layout::kGyroTempComp);
    if (!box) {
      Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseTripleAxisConfig"));
    } else if (box->IsShown()) {
      box->SetValue(static_cast<const GyroSpecificSettings&>(settings).gTempCompensation);
    }
  } else if (kind == TripleAxisKind::HighG) {
    const ExpertHighGControls highG(this);
    if (!highG.Complete()) {
      Frame().AddStatusMessage(
          4, MissingControlText("SensorConfig", "UseTripleAxisConfig AccelHighGSpecificSettings"));
    } else {
      const auto& own = static_cast<const AccelHighGSpecificSettings&>(settings);
      highG.hpf->SetValue(own.ahgEnableHPF);
      // The stored number is used as the list position directly, the reverse of what
      // GetTripleAxisConfig writes.
      highG.hpfFreq->SetSelection(ChoiceIndexFor(own.ahgHPF, highG.hpfFreq->GetCount()));
      highG.forceCalibration->SetValue(own.ahgRestoreCalibration);
    }
  }
  c.extPanel->Show();
  return UseSamplerConfig(entry, prefix, entry.GetMaxRate());
}

// Builds the record to send: the stored entry is copied, the page's values are written over the
// copy, and the copy is wrapped in a block of its own. Whatever the page does not show therefore
// keeps the node's value. Early failures return null directly; failures while reading scales,
// offsets or the sampler go through ReportPageRead with their messages.
ExpertRecord SensorConfigExpertDialog::GetTripleAxisConfig(uint32_t node, uint32_t sensorID) {
  const TripleAxisKind kind = TripleAxisKindOf(sensorID);
  if (kind == TripleAxisKind::None) return nullptr;
  const wxString prefix = ExpertTripleAxisPrefix(sensorID);
  const ExpertTripleControls c(this, prefix);
  if (!c.Complete(false)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetTripleAxisConfig"));
    return nullptr;
  }
  const VelmoraConfig* set = CurrentSet(node);
  if (!set || !set->HasConfig(ConfigType::TripleAxisConfig, static_cast<int32_t>(sensorID),
                              AxisConfigDescriptorType::Configuration)) {
    return nullptr;
  }
  // The node's entry stays as it is: the copy gets settings of its own.
  auto entry = std::make_shared<TripleAxisConfig>(set->GetTripleAxisConfig(sensorID));
  // Every case below copies these settings into a new object, edits that and puts it into the
  // entry last. After that assignment this reference may dangle, so nothing behind the switch may
  // read it.
  const SpecificSensorSettings& stored = ExpertTripleSettings(*entry, kind);
  // The value comes from the label's text, so a range label has to begin with its number. Without
  // a selection the stored sensitivity stays.
  if (c.range->GetSelection() != wxNOT_FOUND)
    entry->sensitivity = LeadingInteger(c.range->GetStringSelection());

  const int item = c.mode->GetSelection();
  // Also evaluated for wxNOT_FOUND; the cases below use the result only after checking the item.
  const TripleAxisMode mode = TripleAxisModeOf(kind, item);
  switch (kind) {
    case TripleAxisKind::Accel: {
      auto settings = std::make_shared<AccelSpecificSettings>(
          static_cast<const AccelSpecificSettings&>(stored));
      // Without a chosen mode the node's stays.
      if (item != wxNOT_FOUND) {
        // One item decides both the mode and the wakeup flag, so the two are replaced together or
        // not at all.
        settings->aSensorMode = mode.mode;
        entry->wakeupFromLowPower = mode.wakeupFromLowPower;
      }
      entry->specificSensorSettings = settings;
      break;
    }
    case TripleAxisKind::HighG: {
      auto settings = std::make_shared<AccelHighGSpecificSettings>(
          static_cast<const AccelHighGSpecificSettings&>(stored));
      if (item != wxNOT_FOUND) {
        settings->ahgSensorMode = mode.mode;
        entry->wakeupFromLowPower = mode.wakeupFromLowPower;
      }
      const ExpertHighGControls highG(this);
      // If a high-g control is missing, the mode taken above still counts and the three values
      // below stay as stored.
      if (!highG.Complete()) {
        Frame().AddStatusMessage(
            4,
            MissingControlText("SensorConfig", "GetTripleAxisConfig AccelHighGSpecificSettings"));
      } else {
        settings->ahgEnableHPF = highG.hpf->GetValue();
        // The position itself is the stored number. Without this check wxNOT_FOUND, which is -1,
        // would be converted to 4294967295.
        if (highG.hpfFreq->GetSelection() != wxNOT_FOUND)
          settings->ahgHPF = static_cast<uint32_t>(highG.hpfFreq->GetSelection());
        settings->ahgRestoreCalibration = highG.forceCalibration->GetValue();
      }
      entry->specificSensorSettings = settings;
      break;
    }
    case TripleAxisKind::Gyro: {
      auto settings =
          std::make_shared<GyroSpecificSettings>(static_cast<const GyroSpecificSettings&>(stored));
      if (item != wxNOT_FOUND) settings->gSensorMode = mode.mode;
      // Cleared even when no mode is chosen, unlike in the accelerometer cases, where the flag
      // depends on the chosen item.
      entry->wakeupFromLowPower = false;
      auto* box = FindLayoutControl<wxCheckBox>(this, expert_layout::kGyroTempComp);
      if (!box) {
        Frame().AddStatusMessage(
            4, MissingControlText("SensorConfig", "GetTripleAxisConfig GyroSpecificSettings"));
      } else if (box->IsShown()) {
        // A hidden box says nothing about the sensor, so in that case the copied flag stays.
        settings->gTempCompensation = box->GetValue();
      }
      entry->specificSensorSettings = settings;
      break;
    }
    case TripleAxisKind::Compass: {
      auto settings = std::make_shared<CompassSpecificSettings>(
          static_cast<const CompassSpecificSettings&>(stored));
      if (item != wxNOT_FOUND) settings->cSensorMode = mode.mode;
      entry->wakeupFromLowPower = false;
      entry->specificSensorSettings = settings;
      break;
    }
    case TripleAxisKind::None: break;
  }

  // Gathers the messages of both reads below for ReportPageRead.
  wxString lines;
  // Scales and offsets follow the range just taken.
  const bool adjusted = GetScaleOffset(*entry, prefix, lines);
  entry->enable1 = c.axes[0]->GetValue();
  entry->enable2 = c.axes[1]->GetValue();
  entry->enable3 = c.axes[2]->GetValue();
  // Runs even if the scales were refused, so that one attempt reports the problems of both parts.
  // The maximum rate is asked of the edited copy, with its new mode and axes, not of the node's
  // entry.
  const bool sampled =
      GetSamplerConfig(*entry, node, prefix, lines, static_cast<int>(entry->GetMaxRate()),
                       ConfigType::TripleAxisConfig, sensorID, -1);
  if (!adjusted || !sampled) return ReportPageRead(nullptr, lines);
  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::TripleAxisConfig);
  // The revision is that of the node's own block, while the new block holds just this one sensor's
  // entry.
  block->configRevision = set->GetGenericSensorConfig(ConfigType::TripleAxisConfig).configRevision;
  block->axisConfigs.push_back(std::move(entry));
  return ReportPageRead(block, lines);
}
