/*
 * Edits the source information that a native export can write in place of its source's own. Stored
 * settings fill the controls, and edits go back to the settings only through Apply; closing loads
 * the stored values again and hides the window. The enable box is separate from these: it starts
 * off, switches the panel of fields and is read directly by the export. Methods that touch
 * controls look them all up first and do nothing if the lookup is incomplete.
 */
#include "wx/VmlogWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/ControlLookup.h"
#include "wx/ConvertDialog.h"
#include "wx/DialogFit.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/convert/VmlogLayout.h"
#include "wx/convert/VmlogSourceInfoRules.h"

namespace vl_layout = vmlog_layout;

namespace {

int VmlogControlId(const XrcControl& control) {
  // The name is passed with its length, so it need not end in a null character.
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The date field shows whether its text passes.
void MarkCreateDate(wxTextCtrl* date, bool valid) {
  // wxNullColour gives the field its default background back; the new colour shows only after a
  // repaint.
  date->SetBackgroundColour(valid ? wxNullColour : wxColour(255, 0, 0));
  date->Refresh();
}

}  // namespace

VmlogWindow::VmlogWindow(VelmoraStudio* window)
    : VmlogWindow(MainWindowExportSettingsFrame(window)) {}

// Takes ownership of the frame, through which the dialog reaches its parent window, the settings,
// the status messages and the conversion dialog.
VmlogWindow::VmlogWindow(std::unique_ptr<ExportSettingsFrame> frame) : frame_(std::move(frame)) {
  // If the resource does not load, an empty dialog is created so that the window still exists; its
  // control lookups then come out incomplete and the methods return early.
  if (!wxXmlResource::Get()->LoadDialog(this, frame_->Window(), vl_layout::kObject))
    Create(frame_->Window(), wxID_ANY, "VMLOG Settings");
  BindFirstShowFit(this, {});
  Bind(wxEVT_CLOSE_WINDOW, &VmlogWindow::OnClose, this);
  Bind(wxEVT_CHECKBOX, &VmlogWindow::OnCheckBoxEnable, this, VmlogControlId(vl_layout::kEnable));
  Bind(wxEVT_BUTTON, &VmlogWindow::OnButtonLoadInfo, this, VmlogControlId(vl_layout::kLoadInfo));
  Bind(wxEVT_BUTTON, &VmlogWindow::OnButtonApply, this, VmlogControlId(vl_layout::kApply));
  Bind(wxEVT_BUTTON, &VmlogWindow::OnButtonClose, this, VmlogControlId(vl_layout::kClose));
  Bind(wxEVT_TEXT, &VmlogWindow::OnTextChanged, this, VmlogControlId(vl_layout::kCreatedDate));
  LoadSettings();
  ResetReplaceSourceInfo();
  InitializeTooltips();
}

ControlLookup VmlogWindow::Lookup() {
  return ControlLookup(this, "VmlogSettings", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

void VmlogWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  auto* enable = look.Find<wxCheckBox>(vl_layout::kEnable);
  auto* date = look.Find<wxTextCtrl>(vl_layout::kCreatedDate);
  auto* version = look.Find<wxTextCtrl>(vl_layout::kVersionInfo);
  auto* original = look.Find<wxTextCtrl>(vl_layout::kOriginalFilename);
  auto* description = look.Find<wxTextCtrl>(vl_layout::kDescription);
  auto* load = look.Find<wxButton>(vl_layout::kLoadInfo);
  auto* apply = look.Find<wxButton>(vl_layout::kApply);
  auto* close = look.Find<wxButton>(vl_layout::kClose);
  if (!look.Complete("InitializeTooltips")) return;
  enable->SetToolTip("Enable to replace the source info in the vmlog.");
  date->SetToolTip("The Unix Timestamp when the file is created.");
  version->SetToolTip("Info about the application that created the file.");
  original->SetToolTip("The original filename (e.g. when downloaded from a node).");
  description->SetToolTip("A description of the file.");
  load->SetToolTip("Load source info from the (first) file selected in the Export dialog.");
  apply->SetToolTip("Apply the settings and close the window.");
  close->SetToolTip("Close the window, ignore any changes.");
}

// Without the checkbox the answer is false, so the export keeps its source's information.
bool VmlogWindow::ReplaceSourceInfo() {
  ControlLookup look = Lookup();
  auto* enable = look.Find<wxCheckBox>(vl_layout::kEnable);
  if (!look.Complete("ReplaceSourceInfo")) return false;
  return enable->GetValue();
}

void VmlogWindow::ResetReplaceSourceInfo() {
  ControlLookup look = Lookup();
  auto* enable = look.Find<wxCheckBox>(vl_layout::kEnable);
  auto* panel = look.Find<wxPanel>(vl_layout::kSourcePanel);
  if (!look.Complete("ResetReplaceSourceInfo")) return;
  // SetValue sends no checkbox event, so OnCheckBoxEnable does not run and the panel has to be
  // disabled here as well.
  enable->SetValue(false);
  panel->Enable(false);
}

void VmlogWindow::OnCheckBoxEnable(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* enable = look.Find<wxCheckBox>(vl_layout::kEnable);
  auto* panel = look.Find<wxPanel>(vl_layout::kSourcePanel);
  if (!look.Complete("OnCheckBoxEnable")) return;
  panel->Enable(enable->GetValue());
}

// Also the way to drop edits, since it overwrites the fields with what is stored.
void VmlogWindow::LoadSettings() {
  ControlLookup look = Lookup();
  auto* date = look.Find<wxTextCtrl>(vl_layout::kCreatedDate);
  auto* version = look.Find<wxTextCtrl>(vl_layout::kVersionInfo);
  auto* original = look.Find<wxTextCtrl>(vl_layout::kOriginalFilename);
  auto* description = look.Find<wxTextCtrl>(vl_layout::kDescription);
  if (!look.Complete("LoadSettings")) return;
  const VmlogSourceForm form = LoadVmlogSourceForm(frame_->GetSettings().vmlogSettings);
  // ChangeValue sends no text event, unlike SetValue, so OnTextChanged does not check a loaded
  // date; its mark is cleared directly.
  date->ChangeValue(form.createDate);
  MarkCreateDate(date, true);
  version->ChangeValue(form.versionInfo);
  original->ChangeValue(form.originalFilename);
  description->ChangeValue(form.description);
  Refresh();
}

// Only colours the field while the user types. Whether the date is accepted is decided again in
// OnButtonApply.
void VmlogWindow::OnTextChanged(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* date = look.Find<wxTextCtrl>(vl_layout::kCreatedDate);
  if (!look.Complete("OnTextChanged")) return;
  MarkCreateDate(date, IsTypedCreateDate(date->GetValue()));
}

void VmlogWindow::OnButtonApply(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* date = look.Find<wxTextCtrl>(vl_layout::kCreatedDate);
  auto* version = look.Find<wxTextCtrl>(vl_layout::kVersionInfo);
  auto* original = look.Find<wxTextCtrl>(vl_layout::kOriginalFilename);
  auto* description = look.Find<wxTextCtrl>(vl_layout::kDescription);
  if (!look.Complete("OnButtonApply")) return;
  const VmlogSourceForm form{date->GetValue(), version->GetValue(), original->GetValue(),
                             description->GetValue()};
  // The result tells whether the date passed. If not, the dialog stays open with the field in red.
  const bool dateValid = ApplyVmlogSourceForm(form, frame_->GetSettings().vmlogSettings);
  MarkCreateDate(date, dateValid);
  if (dateValid) Hide();
}

void VmlogWindow::OnButtonClose(wxCommandEvent&) {
  // Edits not applied are lost.
  LoadSettings();
  Hide();
}

// The event is not skipped, so the default close handling does not run: the window is hidden with
// its controls intact and can be shown again.
void VmlogWindow::OnClose(wxCloseEvent&) {
  wxCommandEvent close;
  OnButtonClose(close);
}

void VmlogWindow::OnButtonLoadInfo(wxCommandEvent&) {
  ConvertDialog* convert = frame_->Convert();
  if (!convert) return;
  const std::vector<wxString> sources = convert->GetSourceFiles();
  if (sources.empty()) return;
  // Goes into the stored settings first and from there into the fields, so loaded information is
  // stored without Apply and closing does not undo it.
  LoadSourceInfo(sources, frame_->GetSettings().vmlogSettings);
  LoadSettings();
}
