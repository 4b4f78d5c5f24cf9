// The log file rules on the controls that show them, shared by the main
// window and the dialogs: a file dialog's filter from a path and a choice
// control's existing-file rule (the texts are in common/LogFileTexts.h).
#pragma once

#include <wx/string.h>

class wxChoice;
class wxFileDialog;

// Selects the filter of the dialog's wildcard that suits the path (filter 0
// for an empty path); no matching filter leaves the selection alone.
void SetFilterIndexFromPath(wxFileDialog* dialog, const wxString& path);

// The existing-file rule a choice shows (2, auto-number, without a control or
// for an unknown text); SetExistBehaviour selects the entry of a rule.
int GetExistBehaviour(const wxChoice* choice);
void SetExistBehaviour(wxChoice* choice, int value);
