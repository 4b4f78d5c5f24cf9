/*
 * Moves the Visual3D export and merge settings between the program's configuration and the
 * dialog's controls. The constructor and OnButtonClose fill the controls from the configuration;
 * OnButtonApply writes them back, leaves out checked values that are invalid, and hides the window
 * only when the checks pass. MarkFields does the checking and colours bad fields red, after text
 * edits, a change of the merge source box and an apply. The column choice comes from the base
 * class through columns_.
 */
#include "wx/V3DSettingsWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <vector>

#include "wx/ControlLookup.h"
#include "wx/ConvertDialog.h"
#include "wx/DialogFit.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/exportsettings/V3DSettingsLayout.h"
#include "wx/exportsettings/V3DSettingsRules.h"

namespace v3d_layout = v3d_settings_layout;

namespace {

int V3dControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// wxNullColour gives the field its default background back. The explicit Refresh is needed because
// setting a colour does not repaint by itself.
void V3dMark(wxWindow* field, bool valid) {
  field->SetBackgroundColour(valid ? wxNullColour : wxColour(255, 0, 0));
  field->Refresh();
}

// The settings table's controls, looked up at once.
struct V3dFields {
  wxCheckBox* usePrevious = nullptr;
  wxTextCtrl* emptyValue = nullptr;
  wxTextCtrl* owner = nullptr;
  wxCheckBox* pointRate = nullptr;
  wxTextCtrl* pointRateStart = nullptr;
  wxCheckBox* analogRate = nullptr;
  wxTextCtrl* analogRateStart = nullptr;
  wxCheckBox* mergeEnable = nullptr;
  wxCheckBox* mergeFirstSource = nullptr;
  wxTextCtrl* mergeName = nullptr;

  // A control that is not found is noted in the lookup object, so callers must test look.Complete
  // before they use any of these pointers.
  explicit V3dFields(ControlLookup& look)
      : usePrevious(look.Find<wxCheckBox>(v3d_layout::kUsePrevious)),
        emptyValue(look.Find<wxTextCtrl>(v3d_layout::kEmptyValue)),
        owner(look.Find<wxTextCtrl>(v3d_layout::kOwner)),
        pointRate(look.Find<wxCheckBox>(v3d_layout::kPointRateEnable)),
        pointRateStart(look.Find<wxTextCtrl>(v3d_layout::kPointRateStart)),
        analogRate(look.Find<wxCheckBox>(v3d_layout::kAnalogRateEnable)),
        analogRateStart(look.Find<wxTextCtrl>(v3d_layout::kAnalogRateStart)),
        mergeEnable(look.Find<wxCheckBox>(v3d_layout::kMergeEnable)),
        mergeFirstSource(look.Find<wxCheckBox>(v3d_layout::kMergeFirstSource)),
        mergeName(look.Find<wxTextCtrl>(v3d_layout::kMergeName)) {}
};

}  // namespace

V3DSettingsWindow::V3DSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame)
    : ColumnSettingsWindow(std::move(frame), {v3d_layout::kObject, "V3DSettings",
                                              "Visual3D Settings", ColumnDialog::V3d}) {
  ControlLookup look = Lookup();
  const V3dFields fields(look);
  // Done before the Complete test, so that a miss among the column boxes stops the constructor
  // too.
  columnBoxes_.FindExpertOnly(look);
  if (!look.Complete("Constructor")) return;

  BindFirstShowFit(this, {});
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnButtonClose(); });
  Bind(wxEVT_BUTTON, &V3DSettingsWindow::OnButtonApply, this, V3dControlId(v3d_layout::kApply));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonClose(); }, V3dControlId(v3d_layout::kClose));
  for (const XrcControl& field :
       {v3d_layout::kEmptyValue, v3d_layout::kOwner, v3d_layout::kPointRateStart,
        v3d_layout::kAnalogRateStart, v3d_layout::kMergeName})
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnTextChanged(); }, V3dControlId(field));
  Bind(
      wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheckBoxMerge(); },
      V3dControlId(v3d_layout::kMergeFirstSource));

  FillFields("Constructor");
  LoadColumns(frame_->GetSettings().v3dSettings.columns);
  // Setting a check box from code sends no event, so the enabled state of the merge name and the
  // first round of marking are brought about by hand.
  OnCheckBoxMerge();
  SetTooltips(TipsOf(v3d_layout::kTooltips));
}

void V3DSettingsWindow::FillFields(const char* operation) {
  ControlLookup look = Lookup();
  const V3dFields f(look);
  if (!look.Complete(operation)) return;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const velmora::LogWriterV3DSettings& v3d = settings.v3dSettings;
  f.usePrevious->SetValue(v3d.usePrevious);
  f.pointRate->SetValue(v3d.enablePointRate);
  f.analogRate->SetValue(v3d.enableAnalogRate);
  f.mergeEnable->SetValue(settings.mergeEnable);
  f.mergeFirstSource->SetValue(settings.mergeUseSourceName);
  // ChangeValue sends no text event, unlike SetValue. With an event, OnTextChanged would check the
  // fields while some still held their old contents.
  f.emptyValue->ChangeValue(v3d.emptyValue);
  f.owner->ChangeValue(v3d.owner);
  f.mergeName->ChangeValue(settings.mergeFileName);
  // %g drops trailing zeros, so 2.0 appears as 2 and 0.5 stays 0.5.
  f.pointRateStart->ChangeValue(wxString::Format("%g", v3d.pointRateStartTime));
  f.analogRateStart->ChangeValue(wxString::Format("%g", v3d.analogRateStartTime));
}

bool V3DSettingsWindow::MarkFields(const char* operation) {
  ControlLookup look = Lookup();
  const V3dFields f(look);
  if (!look.Complete(operation)) return false;
  // Every check runs before the results are combined, so several bad fields turn red together
  // instead of one after another.
  const bool owner = IsValidOwner(f.owner->GetValue());
  const bool pointRate = ParseStartTime(f.pointRateStart->GetValue()).has_value();
  const bool analogRate = ParseStartTime(f.analogRateStart->GetValue()).has_value();
  V3dMark(f.owner, owner);
  V3dMark(f.pointRateStart, pointRate);
  V3dMark(f.analogRateStart, analogRate);
  bool mergeName = true;
  // When the rule asks for no merge name, the name counts as valid and a leftover bad one cannot
  // hold up an apply.
  if (MergeNameChecked(f.mergeEnable->GetValue(), f.mergeFirstSource->GetValue())) {
    mergeName = IsValidMergeName(f.mergeName->GetValue());
    V3dMark(f.mergeName, mergeName);
  }
  Refresh();
  return owner && pointRate && analogRate && mergeName;
}

void V3DSettingsWindow::OnTextChanged() { MarkFields("OnTextChanged"); }

void V3DSettingsWindow::OnCheckBoxMerge() {
  ControlLookup look = Lookup();
  auto* firstSource = look.Find<wxCheckBox>(v3d_layout::kMergeFirstSource);
  auto* name = look.Find<wxTextCtrl>(v3d_layout::kMergeName);
  if (!look.Complete("OnCheckBoxMerge")) return;
  // The name can be typed only while it is not taken from the first source.
  name->Enable(!firstSource->GetValue());
  OnTextChanged();
}

void V3DSettingsWindow::OnButtonApply(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const V3dFields f(look);
  if (!look.Complete("OnButtonApply")) return;
  // A refusal here leaves the settings below untouched and the window open.
  if (!SaveColumnSettings()) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  velmora::LogWriterV3DSettings& v3d = settings.v3dSettings;
  v3d.columns = columns_;
  v3d.usePrevious = f.usePrevious->GetValue();
  v3d.enablePointRate = f.pointRate->GetValue();
  v3d.enableAnalogRate = f.analogRate->GetValue();
  v3d.emptyValue = f.emptyValue->GetValue().ToStdWstring();
  // Each checked field is stored on its own. With a valid owner and an unreadable point rate
  // start, the new owner is kept while pointRateStartTime retains its earlier value.
  if (IsValidOwner(f.owner->GetValue())) v3d.owner = f.owner->GetValue().ToStdWstring();
  if (const auto start = ParseStartTime(f.pointRateStart->GetValue()))
    v3d.pointRateStartTime = *start;
  if (const auto start = ParseStartTime(f.analogRateStart->GetValue()))
    v3d.analogRateStartTime = *start;
  settings.mergeEnable = f.mergeEnable->GetValue();
  settings.mergeUseSourceName = f.mergeFirstSource->GetValue();
  // Reads the two merge flags just stored above, so this has to follow them.
  if (MergeNameChecked(settings.mergeEnable, settings.mergeUseSourceName) &&
      IsValidMergeName(f.mergeName->GetValue()))
    settings.mergeFileName = f.mergeName->GetValue();
  // Marks the fields that were left out; the window then stays open so that they can be corrected.
  const bool valid = MarkFields("OnButtonApply");
  // Also while a field is invalid: the merge settings above were stored.
  if (ConvertDialog* convert = frame_->Convert()) convert->UpdateConvertGUIItems();
  if (valid) Hide();
}

// Drops edits that were not applied. The window is only hidden and will be shown again, so its
// controls go back to the stored settings first.
void V3DSettingsWindow::OnButtonClose() {
  ControlLookup look = Lookup();
  const V3dFields f(look);
  if (!look.Complete("OnButtonClose")) return;
  LoadColumnSettings();
  FillFields("OnButtonClose");
  // The refill sent no text events, so red marks from the dropped edits would stay unless cleared
  // here.
  for (wxWindow* field :
       std::initializer_list<wxWindow*>{f.owner, f.pointRateStart, f.analogRateStart, f.mergeName})
    V3dMark(field, true);
  // Set directly instead of through OnCheckBoxMerge, which would run the checks again and might
  // bring marks back.
  f.mergeName->Enable(!f.mergeFirstSource->GetValue());
  Hide();
}
