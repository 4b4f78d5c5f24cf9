/*
 * Runs the dialog that asks for a new project's name and, optionally, an existing project to copy
 * from. It creates nothing itself: closing it yields return code 1 for apply or 0 for cancel, and
 * the caller then reads the choices through the getters. Because finishing only hides or ends the
 * modal loop, the controls keep their old contents until UpdatePanel resets them and reloads the
 * project list.
 */
#include "wx/ProjectCreateDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/ControlLookup.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/project/ProjectFrame.h"
#include "wx/project/ProjectLayout.h"
#include "wx/project/ProjectRules.h"

namespace {

int CreateControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

ProjectCreateDialog::ProjectCreateDialog(ProjectFrame& frame) : frame_(frame) {
  wxWindow* parent = frame_.Window();
  // If the resource cannot be loaded, a bare dialog is still created so that the object has a real
  // window; the lookup below then finds no button and the constructor stops before binding
  // handlers.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, project_layout::kCreateObject))
    Create(parent, wxID_ANY, "New Project");
  ControlLookup look = Lookup();
  auto* apply = look.Find<wxButton>(project_layout::kCreateApply);
  if (!look.Complete("Constructor")) return;
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(0); });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(0); },
      CreateControlId(project_layout::kCreateCancel));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(1); },
      CreateControlId(project_layout::kCreateApply));
  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { OnNameChange(); },
      CreateControlId(project_layout::kNewName));
  Bind(
      wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCopyEnable(); },
      CreateControlId(project_layout::kCopyEnable));
  // Nothing can be applied until a name change has passed the check in OnNameChange.
  apply->Disable();
}

ControlLookup ProjectCreateDialog::Lookup() {
  return ControlLookup(this, "ProjectCreate", [this](int level, const wxString& text) {
    frame_.AddStatusMessage(level, text);
  });
}

void ProjectCreateDialog::Finish(int code) {
  // EndModal is valid only while a modal loop runs, so a modeless dialog stores the code and hides
  // instead.
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}

void ProjectCreateDialog::UpdatePanel() {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(project_layout::kNewName);
  auto* enable = look.Find<wxCheckBox>(project_layout::kCopyEnable);
  auto* copy = look.Find<wxChoice>(project_layout::kCopy);
  if (!look.Complete("UpdatePanel")) return;
  // ChangeValue sends no text event, so the apply button has to be refreshed by hand; the same
  // goes for SetValue on the check box.
  name->ChangeValue(wxString());
  OnNameChange();
  enable->SetValue(false);
  OnCopyEnable();
  copy->Clear();
  for (const wxString& project : VelmoraStudioConfig::GetProfileNames(frame_.Store()))
    copy->Append(project);
  if (copy->GetCount() > 0) copy->SetSelection(0);
  // With no projects to copy, the box is greyed out while unticked, so GetCopyProjectName returns
  // an empty string.
  enable->Enable(copy->GetCount() > 0);
}

void ProjectCreateDialog::OnCopyEnable() {
  ControlLookup look = Lookup();
  auto* enable = look.Find<wxCheckBox>(project_layout::kCopyEnable);
  auto* copy = look.Find<wxChoice>(project_layout::kCopy);
  if (!look.Complete("UpdatePanel")) return;
  copy->Enable(enable->GetValue());
}

void ProjectCreateDialog::OnNameChange() {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(project_layout::kNewName);
  auto* apply = look.Find<wxButton>(project_layout::kCreateApply);
  if (!look.Complete("OnNameChange")) return;
  // The profile names are fetched again on each edit, so the check uses the store's current list.
  apply->Enable(
      IsNewProjectName(name->GetValue(), VelmoraStudioConfig::GetProfileNames(frame_.Store())));
}

wxString ProjectCreateDialog::GetProjectName() {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(project_layout::kNewName);
  if (!look.Complete("GetProjectName")) return wxString();
  return name->GetValue();
}

wxString ProjectCreateDialog::GetCopyProjectName() {
  ControlLookup look = Lookup();
  auto* enable = look.Find<wxCheckBox>(project_layout::kCopyEnable);
  auto* copy = look.Find<wxChoice>(project_layout::kCopy);
  if (!look.Complete("GetCopyProjectName")) return wxString();
  // An empty result means no copy, even though the disabled list still has an entry selected.
  if (!enable->GetValue()) return wxString();
  return copy->GetStringSelection();
}
