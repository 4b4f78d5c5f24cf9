// The scale and offset blocks of the default-mode dialog's sensor pages and
// the calibration results that reach them.
#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/simplebook.h>

#include "data/VelmoraConfig.h"
#include "data/config/RizozezuConfig.h"
#include "dll/CalibrationSettings.h"
#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::ConfigType;

namespace {

// These three arrays share one index, 0 to 2 for X to Z, with each other and with the fields of
// ScaleOffsetBlock.
constexpr const char* kScalingStems[] = {"scaling_X", "scaling_Y", "scaling_Z"};
constexpr const char* kOffsetStems[] = {"offset_X", "offset_Y", "offset_Z"};
constexpr char kAxisLetters[] = {'X', 'Y', 'Z'};

// The pages whose adjust boxes the two handlers serve, in the order they are
// matched.
const wxString* const kAdjustablePages[] = {&kAccelPagePrefix,       &kCompassPagePrefix,
                                            &kGyroPagePrefix,        &kPressurePagePrefix,
                                            &kTemperaturePagePrefix, &kAnalogInputPagePrefix};

// The page of a calibrated record.
const wxString* CalibrationPage(ConfigType type, uint32_t sensorID) {
  // A record that belongs to no calibrated page gives null, which ApplyCalibration passes on as an
  // empty prefix.
  const auto page = CalibratedPageOf(type, sensorID);
  if (!page) return nullptr;
  switch (*page) {
    case CalibratedPage::Accel: return &kAccelPagePrefix;
    case CalibratedPage::Compass: return &kCompassPagePrefix;
    case CalibratedPage::Gyro: return &kGyroPagePrefix;
  }
  return nullptr;
}

}  // namespace

// ---- The block's controls

ScaleOffsetBlock FindScaleOffsetBlock(const wxWindow* top, const wxString& prefix, size_t axes) {
  ScaleOffsetBlock block;
  // The block's arrays hold three fields, so a larger count is cut to 3. Fields past the count
  // stay null and are never touched, since the other methods loop up to axes too.
  block.axes = std::min<size_t>(axes, 3);
  block.adjustScaling = PageControl<wxCheckBox>(top, prefix, "adjust_scaling");
  block.adjustOffset = PageControl<wxCheckBox>(top, prefix, "adjust_offset");
  for (size_t i = 0; i < block.axes; ++i) {
    block.scaling[i] = PageControl<wxComboBox>(top, prefix, kScalingStems[i]);
    block.offset[i] = PageControl<wxComboBox>(top, prefix, kOffsetStems[i]);
  }
  return block;
}

// Fill and Read use the pointers without testing them, so a caller has to get true from here
// first.
bool ScaleOffsetBlock::Complete() const {
  if (!adjustScaling || !adjustOffset) return false;
  for (size_t i = 0; i < axes; ++i)
    if (!scaling[i] || !offset[i]) return false;
  return true;
}

void ScaleOffsetBlock::Fill(bool adoptScale, bool adoptOffset, const std::array<double, 3>& scales,
                            const std::array<double, 3>& offsets) {
  adjustScaling->SetValue(adoptScale);
  adjustOffset->SetValue(adoptOffset);
  for (size_t i = 0; i < axes; ++i) {
    // ChangeValue sets the text without a text event, where SetValue would send one and look like
    // an edit.
    scaling[i]->ChangeValue(FieldText(scales[i]));
    offset[i]->ChangeValue(FieldText(offsets[i]));
    scaling[i]->SetBackgroundColour(wxNullColour);
    offset[i]->SetBackgroundColour(wxNullColour);
  }
}

std::optional<std::array<double, 3>> ScaleOffsetBlock::Read(ScaleOffsetField field, double limit,
                                                            bool wholeLimit,
                                                            wxString& errors) const {
  const auto& fields = field == ScaleOffsetField::Scale ? scaling : offset;
  std::array<double, 3> values{};
  bool accepted = true;
  // The loop goes on after a bad field, so each wrong axis is coloured and named in one pass. The
  // values are returned only if all were accepted, and unused axes stay 0.
  for (size_t i = 0; i < axes; ++i) {
    const std::optional<double> value = ParseReal(fields[i]->GetValue());
    const bool ok = value && (field == ScaleOffsetField::Scale ? ScaleAccepted(*value, limit)
                                                               : OffsetAccepted(*value, limit));
    fields[i]->SetBackgroundColour(ok ? wxNullColour : kRejectedField);
    if (ok) {
      values[i] = *value;
    } else {
      accepted = false;
      // A block with one axis passes 0 instead of a letter, so its message names no axis.
      errors << InvalidFieldMessage(field, axes == 1 ? 0 : kAxisLetters[i], limit, wholeLimit);
    }
  }
  if (!accepted) return std::nullopt;
  return values;
}

// ---- The legacy motion records' block

bool SensorConfigNoviceDialog::GetRizozezuConfig(velmora::RizozezuConfig& record,
                                                 const velmora::RizozezuConfig& received,
                                                 const wxString& prefix) {
  const ScaleOffsetBlock block = FindScaleOffsetBlock(this, prefix, 3);
  if (!block.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetRizozezuConfig"));
    return false;
  }
  wxString errors;
  bool valid = true;
  // The copied flag is cleared first. With the box unticked it stays false and the scales keep the
  // values the record came with.
  record.adoptScale = false;
  if (block.adjustScaling->IsChecked()) {
    const auto scales = block.Read(ScaleOffsetField::Scale, kMotionScaleLimit, true, errors);
    Refresh(true);
    if (scales) {
      record.scaleX = static_cast<float>((*scales)[0]);
      record.scaleY = static_cast<float>((*scales)[1]);
      record.scaleZ = static_cast<float>((*scales)[2]);
    } else {
      valid = false;
    }
    // Ticking the box is not enough: the flag is set only if a scale differs from the node's.
    // Received scales of 1, 1, 1 with 1, 1, 1 typed give false, and 1, 1, 1.5 give true.
    record.adoptScale = record.scaleX != received.scaleX || record.scaleY != received.scaleY ||
                        record.scaleZ != received.scaleZ;
  }
  record.adoptOffset = false;
  if (block.adjustOffset->IsChecked()) {
    // The factor belongs to the range just chosen on the page, so the caller must have stored that
    // range already. Both the accepted limit and the conversion to counts depend on it.
    const double factor = record.GetRangeFactor();
    const auto offsets =
        block.Read(ScaleOffsetField::Offset, MotionOffsetLimit(factor), false, errors);
    Refresh(true);
    if (offsets) {
      // Accepted offsets lie within the 16-bit field.
      record.offsetX = static_cast<int16_t>(OffsetCounts((*offsets)[0], factor));
      record.offsetY = static_cast<int16_t>(OffsetCounts((*offsets)[1], factor));
      record.offsetZ = static_cast<int16_t>(OffsetCounts((*offsets)[2], factor));
    } else {
      valid = false;
    }
    record.adoptOffset = record.offsetX != received.offsetX || record.offsetY != received.offsetY ||
                         record.offsetZ != received.offsetZ;
  }
  // Scale and offset errors are gathered and shown in one message. A false result tells the caller
  // to drop the record, which may be partly filled by then.
  if (!errors.empty()) ShowInfoMessage(errors, wxICON_ERROR);
  return valid;
}

void SensorConfigNoviceDialog::UseRizozezuConfig(const velmora::RizozezuConfig& record,
                                                 const wxString& prefix) {
  ScaleOffsetBlock block = FindScaleOffsetBlock(this, prefix, 3);
  if (!block.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseRizozezuConfig"));
    return;
  }
  const double factor = record.GetRangeFactor();
  // The record holds offsets in counts and the page shows physical units: 200 counts at a factor
  // of 0.25 appear as 50. GetRizozezuConfig converts the other way.
  block.Fill(record.adoptScale, record.adoptOffset, {record.scaleX, record.scaleY, record.scaleZ},
             {record.offsetX * factor, record.offsetY * factor, record.offsetZ * factor});
  // Ticking a box from code raises no event, so the handler is called directly to enable or
  // disable the fields. As a plain call, it also works while the dialog's events are blocked.
  wxCommandEvent offset(wxEVT_CHECKBOX, block.adjustOffset->GetId());
  offset.SetInt(record.adoptOffset ? 1 : 0);
  // The extra value marks a call from code. The handlers report a changed setting only when it is
  // 0, as in a user's click.
  offset.SetExtraLong(1);
  OnCheckAdjustOffset(offset);
  wxCommandEvent scaling(wxEVT_CHECKBOX, block.adjustScaling->GetId());
  scaling.SetInt(record.adoptScale ? 1 : 0);
  scaling.SetExtraLong(1);
  OnCheckAdjustScaling(scaling);
}

// ---- The adjust boxes

namespace {

// Enables the fields of the page whose box raised the event while the box is
// not unchecked; true when a page's box raised it.
bool EnableAdjustedFields(const wxWindow* top, const wxCommandEvent& event, const char* box,
                          const char* const (&stems)[3]) {
  for (const wxString* prefix : kAdjustablePages) {
    // The page is recognised by the box's XRC id alone, so one handler can serve all the pages.
    if (event.GetId() != wxXmlResource::GetXRCID(*prefix + box)) continue;
    for (const char* stem : stems) {
      // Fields that a page lacks are skipped, which lets a page with only an X axis use the same
      // three stems.
      if (auto* field = PageControl<wxComboBox>(top, *prefix, stem))
        field->Enable(event.GetInt() != 0);
    }
    return true;
  }
  return false;
}

}  // namespace

void SensorConfigNoviceDialog::OnCheckAdjustScaling(wxCommandEvent& event) {
  // An event from a box that is not in the page list ends here and reports no change.
  if (!EnableAdjustedFields(this, event, "adjust_scaling", kScalingStems)) return;
  if (event.GetExtraLong() == 0) OnSettingChanged(event);
}

void SensorConfigNoviceDialog::OnCheckAdjustOffset(wxCommandEvent& event) {
  if (!EnableAdjustedFields(this, event, "adjust_offset", kOffsetStems)) return;
  if (event.GetExtraLong() == 0) OnSettingChanged(event);
}

void SensorConfigNoviceDialog::BindScaleOffsetBoxes() {
  // A page added to the list gets both handlers here and is matched by EnableAdjustedFields as
  // well.
  for (const wxString* prefix : kAdjustablePages) {
    Bind(wxEVT_CHECKBOX, &SensorConfigNoviceDialog::OnCheckAdjustScaling, this,
         wxXmlResource::GetXRCID(*prefix + "adjust_scaling"));
    Bind(wxEVT_CHECKBOX, &SensorConfigNoviceDialog::OnCheckAdjustOffset, this,
         wxXmlResource::GetXRCID(*prefix + "adjust_offset"));
  }
}

// ---- Calibration results

void SensorConfigNoviceDialog::SetScaleOffset(const wxString& prefix,
                                              const velmora::CalibrationResults& results) {
  ScaleOffsetBlock block = FindScaleOffsetBlock(this, prefix, 3);
  auto* pane = PageControl<wxCollapsiblePane>(this, prefix, "coll_pane");
  // An empty prefix is how ApplyCalibration says that the record has no page. It ends in the same
  // status message as a missing control.
  if (prefix.empty() || !block.Complete() || !pane) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "SetScaleOffset"));
    return;
  }
  wxEventBlocker blocker(this);
  // The offsets come in physical units already.
  block.Fill(true, true, {results.scaleX, results.scaleY, results.scaleZ},
             {results.offsetX, results.offsetY, results.offsetZ});
  // Fill ticks the boxes without running their handlers, so fields that were disabled have to be
  // enabled here.
  for (size_t i = 0; i < block.axes; ++i) {
    block.scaling[i]->Enable();
    block.offset[i]->Enable();
  }
  pane->Expand();
  if (auto* book = FindLayoutControl<wxSimplebook>(this, sensor_config_novice_layout::kBook)) {
    // Expanding the pane changes the space it needs, so the page shown is laid out again.
    if (wxWindow* page = book->GetCurrentPage()) page->Layout();
  }
  Refresh(true);
}

void SensorConfigNoviceDialog::ApplyCalibration(ConfigType type, uint32_t sensorID,
                                                const wxString& port, uint32_t node,
                                                const velmora::CalibrationResults& results) {
  auto& current = Store().Current(port);
  const auto known = current.find(node);
  // Results for a node that is no longer known, or that lacks the record, are dropped without a
  // message.
  if (known == current.end() || !known->second.HasConfig(type, -1)) return;
  const wxString* prefix = CalibrationPage(type, sensorID);
  SetScaleOffset(prefix ? *prefix : wxString(), results);
  // The fill above raised no change event, so the update has to be requested explicitly.
  UpdateModifiedConfig(false);
}
