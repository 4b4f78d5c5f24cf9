// The modal question for a project name (Save As): Apply stays disabled
// while the name is empty or taken; Apply keeps the name and ends with 1,
// Cancel and closing end with 0. The box is emptied either way. The layout
// object "ProjectNamePopup" gives the window; the project manager makes it
// once.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

class ControlLookup;
class ProjectFrame;

class ProjectNamePopup : public wxDialog {
public:
  // The frame outlives the popup.
  explicit ProjectNamePopup(ProjectFrame& frame);

  // The name of the last Apply; empty before.
  const wxString& AcceptedName() const { return accepted_; }

private:
  ControlLookup Lookup();
  void OnNameChange(wxCommandEvent& event);
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  // Empties the box and ends with the code (a scripted show only hides);
  // false when a control is missing (reported under the operation).
  bool EndWith(int code, const wxString& operation);

  ProjectFrame& frame_;
  wxString accepted_;
};
