/*
 * Restores before showing and raising; focus is requested last, once visible.
 */
#include "wx/RaiseWindow.h"

#include <wx/toplevel.h>

void RaiseWindow(wxTopLevelWindow* window) {
  if (window == nullptr) return;
  if (window->IsIconized()) window->Iconize(false);
  window->Show();
  window->Raise();
  window->SetFocus();
}
