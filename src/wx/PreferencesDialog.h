// The preferences dialog as the main window reaches it: the operations the window calls,
// through the dialog registry's getter. The dialog's window implements them;
// the main window raises it as the top-level window it is.
#pragma once

#include <wx/string.h>

class PreferencesDialog {
public:
  virtual ~PreferencesDialog() = default;
  // Shows the dialog on the page of that name (a name no page has only
  // raises it).
  virtual void ShowTab(const wxString& page) = 0;
  // Shows every group's settings again, unapplied edits dropped (the project
  // manager calls it after loading a project).
  virtual void RevertAll() = 0;
  // Adds the nodes of the settings it does not list yet (the main window
  // calls it when it first meets a node).
  virtual void FillNodeBox() = 0;
};
