// The sensor configuration dialog (default-mode or expert variant) as the main
// window reaches it: the operations the window calls, through the dialog
// registry's getter. The dialog's window implements them.
#pragma once

#include <wx/string.h>

class SensorConfigDialog {
public:
  virtual ~SensorConfigDialog() = default;
  // A port was chosen (status change false) or opened or closed (true);
  // reload asks for the received configurations again.
  virtual void SerialUpdate(const wxString& port, bool open, bool reload, bool statusChange) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
};
