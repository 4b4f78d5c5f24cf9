// The flash download dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

class DownloadDialog {
public:
  virtual ~DownloadDialog() = default;
  virtual void OnSerialUpdate(const wxString& port, bool open, bool statusChange) = 0;
  virtual void OnNodeUpdate(const wxString& port, int node, bool removed) = 0;
  // Advances the transfers' time-outs (once a second).
  virtual void UpdateTimeouts() = 0;
};
