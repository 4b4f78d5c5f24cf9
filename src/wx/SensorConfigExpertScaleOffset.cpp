// SensorConfigExpertDialog: the scale and offset block of the sensor pages
// and the calibration results that reach it.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/xrc/xmlres.h>

#include <exception>

#include "data/VelmoraConfig.h"
#include "data/config/RizozezuConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/CalibrationSettings.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ConfigType;

namespace {

// Endings of the control names in axis order X, Y, Z; a page's prefix in front of one gives the
// full name.
constexpr const char* kExpertScaleStems[] = {"scaling_X", "scaling_Y", "scaling_Z"};
constexpr const char* kExpertOffsetStems[] = {"offset_X", "offset_Y", "offset_Z"};

// The fields of the page whose box raised the event follow the box; fields
// a page lacks (Y and Z of a single-axis page) are passed over.
void ExpertEnableAdjusted(const wxWindow* top, const wxCommandEvent& event, const char* box,
                          const char* const (&stems)[3]) {
  // The event carries only the id of its box, so the page is found by comparing that id with the
  // box name under each known prefix. The first match ends the search, and an event from another
  // control changes nothing.
  for (const auto& block : expert_layout::kScaleOffsetBlocks) {
    const wxString prefix = block.prefix;
    if (event.GetId() != wxXmlResource::GetXRCID(prefix + box)) continue;
    for (const char* stem : stems) {
      if (auto* field = PageControl<wxComboBox>(top, prefix, stem))
        field->Enable(event.GetInt() != 0);
    }
    return;
  }
}

// A record's range factor; a record whose hardware fields name no range
// has none, and its block is then not read.
template <class Record>
std::optional<double> ExpertRangeFactor(const Record& record) {
  // The exception is turned into an empty result here, so both the reading and the showing side
  // can handle a missing range with a plain test.
  try {
    return record.GetRangeFactor();
  } catch (const std::exception& e) {
    VM_LOG(0, "no range factor for the scale and offset block: " << e);
    return std::nullopt;
  }
}

}  // namespace

// Reached by a click and also from ShowScaleOffset with an event made by hand, so it may rely on
// nothing but the event's id and its int.
void SensorConfigExpertDialog::OnCheckScale(wxCommandEvent& event) {
  ExpertEnableAdjusted(this, event, "adjust_scaling", kExpertScaleStems);
}

void SensorConfigExpertDialog::OnCheckOffset(wxCommandEvent& event) {
  ExpertEnableAdjusted(this, event, "adjust_offset", kExpertOffsetStems);
}

// Reads the ticked halves of the block into values. Scale and offset are judged independently, so
// errors from both can arrive in one pass. A half that is not ticked is no error: its adopt flag
// ends up false and its numbers stay as passed in.
bool SensorConfigExpertDialog::ReadScaleOffset(const wxString& prefix, ScaleOffsetRecords records,
                                               double rangeFactor, uint32_t resolution,
                                               ScaleOffsetValues& values, wxString& errors) {
  // The number of axes comes from the kind of record and decides which fields are looked for, so a
  // single-axis page is not refused for lacking Y and Z.
  const ScaleOffsetLimits limits = LimitsFor(records, rangeFactor, resolution);
  const ScaleOffsetBlock block = FindScaleOffsetBlock(this, prefix, limits.axes);
  if (!block.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetScaleOffset"));
    return false;
  }
  // Both flags start out false and are set only after a good read, so a refused or unticked half
  // is never marked for adoption.
  values.adoptScale = false;
  values.adoptOffset = false;
  bool valid = true;
  if (block.adjustScaling->IsChecked()) {
    if (const auto scales =
            block.Read(ScaleOffsetField::Scale, limits.scale, limits.wholeScale, errors)) {
      // The record keeps single floats.
      for (size_t i = 0; i < limits.axes; ++i) values.scales[i] = static_cast<float>((*scales)[i]);
      values.adoptScale = true;
    } else {
      valid = false;
    }
  }
  if (block.adjustOffset->IsChecked()) {
    if (const auto offsets = block.Read(ScaleOffsetField::Offset, limits.offset, false, errors)) {
      // The page shows offsets multiplied by the range factor, while the record keeps counts, so
      // each value is converted back before it is stored.
      for (size_t i = 0; i < limits.axes; ++i)
        values.offsets[i] = OffsetCounts((*offsets)[i], rangeFactor);
      values.adoptOffset = true;
    } else {
      valid = false;
    }
  }
  Refresh();
  return valid;
}

// Fills the block from values and then brings the enabled state of the fields in line with the two
// boxes. It returns false when a control is missing, with nothing changed and a status message
// added.
bool SensorConfigExpertDialog::ShowScaleOffset(const wxString& prefix, size_t axes,
                                               const ScaleOffsetValues& values,
                                               double rangeFactor) {
  ScaleOffsetBlock block = FindScaleOffsetBlock(this, prefix, axes);
  if (!block.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseScaleOffset"));
    return false;
  }
  // Starts as zeros, so axes the page does not have pass on 0 and not an undefined number.
  std::array<double, 3> offsets{};
  // Counts become shown values here: 200 counts with a range factor of 0.5 appear as 100.
  for (size_t i = 0; i < axes; ++i)
    offsets[i] = static_cast<double>(values.offsets[i]) * rangeFactor;
  block.Fill(values.adoptScale, values.adoptOffset, values.scales, offsets);
  // Setting a check box from code sends no event, so the handlers are called directly. They need
  // the id to find the page and the int as the box state; without this the fields would keep the
  // enabled state of the record shown before.
  wxCommandEvent offset(wxEVT_CHECKBOX, block.adjustOffset->GetId());
  offset.SetInt(values.adoptOffset ? 1 : 0);
  OnCheckOffset(offset);
  wxCommandEvent scaling(wxEVT_CHECKBOX, block.adjustScaling->GetId());
  scaling.SetInt(values.adoptScale ? 1 : 0);
  OnCheckScale(scaling);
  return true;
}

// Takes the record's present values as the start, lets ReadScaleOffset change them and stores them
// back. Without a range factor the record stays untouched, and the reason goes to the log, not to
// errors.
template <class Record>
bool SensorConfigExpertDialog::ReadScaleOffsetInto(Record& record, const wxString& prefix,
                                                   wxString& errors) {
  const auto factor = ExpertRangeFactor(record);
  if (!factor) return false;
  RecordScaleOffset block = RecordScaleOffset::Of(record);
  const bool valid =
      ReadScaleOffset(prefix, block.records, *factor, block.resolution, block.values, errors);
  // Runs after a failed read too, so the record may have changed even when the result is false;
  // callers have to go by the return value.
  StoreScaleOffset(block.values, record);
  return valid;
}

// The showing side of ReadScaleOffsetInto: range factor and values come from the record, and the
// number of axes follows from its kind.
template <class Record>
bool SensorConfigExpertDialog::ShowScaleOffsetOf(const Record& record, const wxString& prefix) {
  const auto factor = ExpertRangeFactor(record);
  if (!factor) return false;
  const RecordScaleOffset block = RecordScaleOffset::Of(record);
  return ShowScaleOffset(prefix, block.Axes(), block.values, *factor);
}

// The template bodies live in this source file, so other sources reach them through these
// overloads. A further record type needs its own pair of GetScaleOffset and UseScaleOffset.
bool SensorConfigExpertDialog::GetScaleOffset(velmora::RizozezuConfig& record,
                                              const wxString& prefix, wxString& errors) {
  return ReadScaleOffsetInto(record, prefix, errors);
}

bool SensorConfigExpertDialog::GetScaleOffset(velmora::TripleAxisConfig& record,
                                              const wxString& prefix, wxString& errors) {
  return ReadScaleOffsetInto(record, prefix, errors);
}

bool SensorConfigExpertDialog::GetScaleOffset(velmora::SingleAxisConfig& record,
                                              const wxString& prefix, wxString& errors) {
  return ReadScaleOffsetInto(record, prefix, errors);
}

bool SensorConfigExpertDialog::UseScaleOffset(const velmora::RizozezuConfig& record,
                                              const wxString& prefix) {
  return ShowScaleOffsetOf(record, prefix);
}

bool SensorConfigExpertDialog::UseScaleOffset(const velmora::TripleAxisConfig& record,
                                              const wxString& prefix) {
  return ShowScaleOffsetOf(record, prefix);
}

bool SensorConfigExpertDialog::UseScaleOffset(const velmora::SingleAxisConfig& record,
                                              const wxString& prefix) {
  return ShowScaleOffsetOf(record, prefix);
}

// Puts calibration results on the page as if the user had typed them; no record is changed here.
// The limits are applied when ReadScaleOffset next reads the block.
void SensorConfigExpertDialog::SetScaleOffset(const wxString& prefix,
                                              const velmora::CalibrationResults& results) {
  // All three axes are asked for, as the results always carry X, Y and Z.
  const ScaleOffsetBlock block = FindScaleOffsetBlock(this, prefix, 3);
  if (!block.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "SetScaleOffset"));
    return;
  }
  // ReadScaleOffset skips a half whose box is not ticked, so without these two lines the results
  // would be shown but never adopted.
  block.adjustScaling->SetValue(true);
  block.adjustOffset->SetValue(true);
  const double scales[] = {results.scaleX, results.scaleY, results.scaleZ};
  const double offsets[] = {results.offsetX, results.offsetY, results.offsetZ};
  for (size_t i = 0; i < 3; ++i) {
    // Set as values: the page hears of each as of an edit.
    block.scaling[i]->SetValue(FieldText(scales[i]));
    block.offset[i]->SetValue(FieldText(offsets[i]));
    // The new values replace whatever was marked as wrong. The fields are enabled by hand below
    // because ticking the boxes from code does not call their handlers.
    block.scaling[i]->SetBackgroundColour(wxNullColour);
    block.offset[i]->SetBackgroundColour(wxNullColour);
    block.scaling[i]->Enable();
    block.offset[i]->Enable();
  }
  Refresh();
}

// Passes results on to the page that shows the calibrated sensor. The node is looked up under the
// port given by the caller, not the one selected in the frame.
void SensorConfigExpertDialog::ApplyCalibration(ConfigType type, uint32_t sensorID,
                                                const wxString& port, uint32_t node,
                                                const velmora::CalibrationResults& results) {
  auto& current = Store().Current(port);
  const auto known = current.find(node);
  // A node that is not in the store, or has no such record, makes the results drop without a
  // message; so does a sensor without a calibrated page below.
  if (known == current.end() || !known->second.HasConfig(type, -1)) return;
  const auto page = CalibratedPageOf(type, sensorID);
  if (!page) return;
  // There is no default case, so compilers can warn when a new CalibratedPage value is not handled
  // here.
  switch (*page) {
    case CalibratedPage::Accel: SetScaleOffset(expert_layout::kAccelPrefix, results); break;
    case CalibratedPage::Compass: SetScaleOffset(expert_layout::kCompassPrefix, results); break;
    case CalibratedPage::Gyro: SetScaleOffset(expert_layout::kGyroPrefix, results); break;
  }
}
