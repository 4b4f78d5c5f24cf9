// The preferences dialog as the main window reaches it: the operations the window calls,
// through the dialog registry's getter. The dialog's window implements them;
// the main window raises it as the top-level window it is.
#pragma once

#include <wx/string.h>

class PreferencesDialog {
public:
  virtual ~PreferencesDialog() = default;
  // Shows the dialog on the page of that name.
  virtual void ShowTab(const wxString& page) = 0;
};
