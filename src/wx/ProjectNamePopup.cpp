/*
 * Asks for a name that is not yet in use, checking it against the stored profile names at every
 * change of the text. Apply, Cancel and closing all go through EndWith, which keeps an applied
 * name, resets the box and the button together and ends the show. The popup is reused, so this
 * reset is also what prepares the next showing.
 */
#include "wx/ProjectNamePopup.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/ControlLookup.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/project/ProjectFrame.h"
#include "wx/project/ProjectLayout.h"
#include "wx/project/ProjectRules.h"

namespace {

int NameControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

ProjectNamePopup::ProjectNamePopup(ProjectFrame& frame) : frame_(frame) {
  wxWindow* parent = frame_.Window();
  if (!wxXmlResource::Get()->LoadDialog(this, parent, project_layout::kNameObject))
    Create(parent, wxID_ANY, "Project Name");
  ControlLookup look = Lookup();
  auto* apply = look.Find<wxButton>(project_layout::kNameApply);
  if (!look.Complete("Constructor")) return;
  Bind(wxEVT_CLOSE_WINDOW, &ProjectNamePopup::OnClose, this);
  Bind(wxEVT_BUTTON, &ProjectNamePopup::OnButtonApply, this,
       NameControlId(project_layout::kNameApply));
  Bind(wxEVT_BUTTON, &ProjectNamePopup::OnButtonCancel, this,
       NameControlId(project_layout::kNameCancel));
  Bind(wxEVT_TEXT, &ProjectNamePopup::OnNameChange, this, NameControlId(project_layout::kName));
  // The empty box has sent no text event yet, so the button's first state is set by hand.
  apply->Disable();
}

ControlLookup ProjectNamePopup::Lookup() {
  return ControlLookup(this, "ProjectName", [this](int level, const wxString& text) {
    frame_.AddStatusMessage(level, text);
  });
}

void ProjectNamePopup::OnNameChange(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(project_layout::kName);
  auto* apply = look.Find<wxButton>(project_layout::kNameApply);
  if (!look.Complete("OnNameChange")) return;
  // The names are read from the store at each change, so a project added since the last showing
  // counts as taken.
  apply->Enable(
      IsNewProjectName(name->GetValue(), VelmoraStudioConfig::GetProfileNames(frame_.Store())));
}

bool ProjectNamePopup::EndWith(int code, const wxString& operation) {
  ControlLookup look = Lookup();
  auto* name = look.Find<wxTextCtrl>(project_layout::kName);
  auto* apply = look.Find<wxButton>(project_layout::kNameApply);
  if (!look.Complete(operation)) return false;
  // Must come before the box is emptied. Other codes leave the earlier accepted name in place.
  if (code == 1) accepted_ = name->GetValue();
  // ChangeValue, unlike SetValue, sends no text event; OnNameChange does not run, and Apply has to
  // be disabled here.
  name->ChangeValue(wxString());
  apply->Disable();
  if (IsModal()) {
    EndModal(code);
  } else {
    // EndModal would store the code itself; outside a modal loop it is set directly, so
    // GetReturnCode still gives it.
    SetReturnCode(code);
    Hide();
  }
  return true;
}

void ProjectNamePopup::OnButtonApply(wxCommandEvent&) { EndWith(1, "OnButtonApply"); }

void ProjectNamePopup::OnButtonCancel(wxCommandEvent&) { EndWith(0, "OnButtonCancel"); }

void ProjectNamePopup::OnClose(wxCloseEvent&) { EndWith(0, "OnClose"); }
