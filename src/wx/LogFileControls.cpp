/*
 * Passes the file filter and the existing-file rule between wxWidgets controls and the text
 * helpers of LogFileTexts; a null control is tolerated, and a rule whose entry lies past the
 * list's end changes nothing.
 */
#include "wx/LogFileControls.h"

#include <wx/choice.h>
#include <wx/filedlg.h>

#include "wx/common/LogFileTexts.h"

void SetFilterIndexFromPath(wxFileDialog* dialog, const wxString& path) {
  if (!dialog) return;
  if (const auto index = FilterIndexForPath(dialog->GetWildcard(), path))
    dialog->SetFilterIndex(*index);
}

int GetExistBehaviour(const wxChoice* choice) {
  return choice ? ExistBehaviourFromText(choice->GetStringSelection()) : 2;
}

void SetExistBehaviour(wxChoice* choice, int value) {
  if (!choice) return;
  const int entry = ExistBehaviourEntry(value, choice->GetStrings());
  if (entry < static_cast<int>(choice->GetCount())) choice->SetSelection(entry);
}
