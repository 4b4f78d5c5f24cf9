// The lost-sample filling dialog as the main window reaches it: the operations
// the window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

class FillLossDialog {
public:
  virtual ~FillLossDialog() = default;
  virtual void OnSerialUpdate(const wxString& port, bool open, bool statusChange) = 0;
};
