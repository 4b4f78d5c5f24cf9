/*
 * Moves the MAT export settings between the frame's stored record and the dialog's controls. The
 * constructor checks that the controls exist, binds the events and then fills the fields. Edits
 * only recolour the text fields or adjust the compression choice until Apply writes them to the
 * record; Close goes the other way and puts the stored values back over unsaved edits. Each event
 * handler looks its controls up again and returns early when one is missing. FillFields has to run
 * before OnVersionChoice, which works from the entries it selects.
 */
#include "wx/MATSettingsWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <vector>

#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/exportsettings/MATSettingsLayout.h"
#include "wx/exportsettings/MATSettingsRules.h"

namespace mat_layout = mat_settings_layout;

namespace {

int MatControlId(const XrcControl& control) {
  // The length goes along with the pointer, so the name need not end in a null character.
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

const wxColour kMatInvalid(255, 0, 0);

void MatMark(wxWindow* field, bool valid, const wxString& tooltip) {
  // The null colour gives the field its default background back. Setting a colour does not repaint
  // by itself, hence the Refresh below.
  field->SetBackgroundColour(valid ? wxNullColour : kMatInvalid);
  field->SetToolTip(tooltip);
  field->Refresh();
}

}  // namespace

MATSettingsWindow::MATSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame)
    : ColumnSettingsWindow(std::move(frame), {mat_layout::kObject, "MATSettings", "MAT Settings",
                                              ColumnDialog::Mat}) {
  ControlLookup look = Lookup();
  look.Find<wxTextCtrl>(mat_layout::kStructName);
  look.Find<wxTextCtrl>(mat_layout::kSampleCount);
  look.Find<wxChoice>(mat_layout::kVersion);
  look.Find<wxChoice>(mat_layout::kCompression);
  columnBoxes_.FindExpertOnly(look);
  // The lookups above only prove that the controls exist. When one is missing, nothing is bound or
  // filled.
  if (!look.Complete("Constructor")) return;

  BindFirstShowFit(this, {});
  // The event is not skipped, so the default close handling does not run and the window is only
  // hidden.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnButtonClose(); });
  Bind(wxEVT_BUTTON, &MATSettingsWindow::OnButtonApply, this, MatControlId(mat_layout::kApply));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonClose(); }, MatControlId(mat_layout::kClose));
  for (const XrcControl& field : {mat_layout::kStructName, mat_layout::kSampleCount})
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnTextChanged(); }, MatControlId(field));
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent&) { OnVersionChoice(); },
      MatControlId(mat_layout::kVersion));

  FillFields("Constructor");
  // Selecting an entry from code sends no choice event, so the compression state for the loaded
  // version is set by hand.
  OnVersionChoice();
  LoadColumns(frame_->GetSettings().matSettings.columns);
  InitializeTooltips();
}

void MATSettingsWindow::FillFields(const char* operation) {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(mat_layout::kStructName);
  auto* count = look.Find<wxTextCtrl>(mat_layout::kSampleCount);
  auto* version = look.Find<wxChoice>(mat_layout::kVersion);
  auto* compression = look.Find<wxChoice>(mat_layout::kCompression);
  if (!look.Complete(operation)) return;
  const velmora::LogWriterMATSettings& mat = frame_->GetSettings().matSettings;
  // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not run
  // OnTextChanged.
  name->ChangeValue(mat.structName);
  // The count is unsigned 64-bit in every build.
  count->ChangeValue(wxString::Format("%llu", static_cast<unsigned long long>(mat.sampleCount)));
  version->SetSelection(MatVersionEntry(mat.matVersion));
  compression->SetSelection(mat.matCompression ? 1 : 0);
}

void MATSettingsWindow::InitializeTooltips() {
  Tooltips tips = TipsOf(mat_layout::kTooltips);
  for (const XrcControl& field : {mat_layout::kStructName, mat_layout::kStructNameText})
    tips.emplace_back(field, kStructNameTooltip);
  for (const XrcControl& field : {mat_layout::kSampleCount, mat_layout::kSampleCountText})
    tips.emplace_back(field, kSampleCountTooltip);
  SetTooltips(tips);
}

void MATSettingsWindow::OnTextChanged() {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(mat_layout::kStructName);
  auto* count = look.Find<wxTextCtrl>(mat_layout::kSampleCount);
  if (!look.Complete("OnTextChanged")) return;
  // Both fields are checked whichever one was edited, so OnButtonApply can also call this to mark
  // them together.
  const StructNameFault fault = CheckStructName(name->GetValue());
  MatMark(name, fault == StructNameFault::None, StructNameTooltip(fault));
  const bool countValid = ParseSampleCount(count->GetValue()).has_value();
  MatMark(count, countValid, SampleCountTooltip(countValid));
  Refresh();
}

void MATSettingsWindow::OnVersionChoice() {
  ControlLookup look = Lookup();
  auto* version = look.Find<wxChoice>(mat_layout::kVersion);
  auto* compression = look.Find<wxChoice>(mat_layout::kCompression);
  if (!look.Complete("OnVersionChoice")) return;
  // The version decides which compression entry is selected and whether the user may change it;
  // the current entry goes in as the starting point.
  const CompressionChoice choice =
      CompressionForVersion(version->GetSelection(), compression->GetSelection());
  compression->SetSelection(choice.entry);
  compression->Enable(choice.enabled);
}

void MATSettingsWindow::OnButtonApply(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(mat_layout::kStructName);
  auto* count = look.Find<wxTextCtrl>(mat_layout::kSampleCount);
  auto* version = look.Find<wxChoice>(mat_layout::kVersion);
  auto* compression = look.Find<wxChoice>(mat_layout::kCompression);
  if (!look.Complete("OnButtonApply")) return;
  // Nothing is written to the MAT record when the columns cannot be saved, and the dialog stays
  // open.
  if (!SaveColumnSettings()) return;
  velmora::LogWriterMATSettings& mat = frame_->GetSettings().matSettings;
  mat.matVersion = MatVersionOfEntry(version->GetSelection());
  mat.matCompression = compression->GetSelection() == 1;
  mat.columns = columns_;
  const bool nameValid = CheckStructName(name->GetValue()) == StructNameFault::None;
  if (nameValid) mat.structName = name->GetValue().ToStdWstring();
  const auto sampleCount = ParseSampleCount(count->GetValue());
  // The test is whether a count could be read, not whether it is nonzero. An invalid name or count
  // keeps its stored value while the other settings are still taken over.
  if (sampleCount) mat.sampleCount = *sampleCount;
  OnTextChanged();
  if (nameValid && sampleCount) Hide();
}

void MATSettingsWindow::OnButtonClose() {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(mat_layout::kStructName);
  auto* count = look.Find<wxTextCtrl>(mat_layout::kSampleCount);
  look.Find<wxChoice>(mat_layout::kVersion);
  look.Find<wxChoice>(mat_layout::kCompression);
  if (!look.Complete("OnButtonClose")) return;
  LoadColumnSettings();
  FillFields("OnButtonClose");
  // FillFields sends no text events, so red marks left by rejected input are cleared here.
  MatMark(name, true, kStructNameTooltip);
  MatMark(count, true, kSampleCountTooltip);
  // The compression control may still be enabled or disabled for a version choice that was just
  // discarded.
  OnVersionChoice();
  Hide();
}
