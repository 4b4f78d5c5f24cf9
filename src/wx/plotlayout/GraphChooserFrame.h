// What the graph chooser uses of the window that made it: the services of
// its base, the selected port and the sensor configuration dialog that knows
// which graphs the port's nodes can deliver.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include "wx/DialogFrame.h"

class SensorConfigDialog;

class GraphChooserFrame : public DialogFrame {
public:
  // Empty when no port is selected.
  virtual wxString GetSelectedPort() const = 0;
  // Null while there is no sensor configuration dialog.
  virtual SensorConfigDialog* SensorDialog() = 0;
};
