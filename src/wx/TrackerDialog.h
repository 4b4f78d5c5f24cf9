// The 3D tracker dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

class TrackerDialog {
public:
  virtual ~TrackerDialog() = default;
  virtual void OnSerialUpdate() = 0;
  virtual void OnNodeUpdate(const wxString& port, int node, bool removed) = 0;
};
