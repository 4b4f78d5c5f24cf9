// The modal question for a new project: its name (Apply stays disabled
// while the name is empty or taken) and, optionally, the project to copy.
// Ends with 1 for Apply, 0 for Cancel or closing. The layout object
// "ProjectCreate" gives the window; the project manager makes it once and
// refills it before every showing.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

class ControlLookup;
class ProjectFrame;

class ProjectCreateDialog : public wxDialog {
public:
  // The frame outlives the dialog.
  explicit ProjectCreateDialog(ProjectFrame& frame);

  // Before every showing: an empty name, no copy, the projects to copy.
  void UpdatePanel();
  wxString GetProjectName();
  // The project to copy; empty when none is to be copied.
  wxString GetCopyProjectName();

private:
  ControlLookup Lookup();
  void OnNameChange();
  void OnCopyEnable();
  // Ends a modal show with the code; a scripted show only hides.
  void Finish(int code);

  ProjectFrame& frame_;
};
