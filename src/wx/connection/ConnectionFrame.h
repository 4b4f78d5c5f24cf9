// What the connection manager uses of the window that made it: the base
// services, the selected port, and the Connect dropdown, toolbar and plots
// that follow the ports it opens and closes.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <vector>

#include "wx/DialogFrame.h"
#include "wx/PortInfo.h"

class ConnectionFrame : public DialogFrame {
public:
  // Empty when no port is selected.
  virtual wxString GetSelectedPort() const = 0;
  // Adds or relabels the port's Connect dropdown item, selected when asked.
  virtual void AddPortMenuItem(const PortInfo& info, bool select) = 0;
  // Makes the port the shown one, again when forced.
  virtual void SelectPort(const PortInfo& info, bool force) = 0;
  // Drops the dropdown's items of ports neither listed nor replays.
  virtual void UpdateConnectMenu(const std::vector<PortInfo>& ports) = 0;
  // The toolbar follows the ports' states.
  virtual void UpdateToolbar() = 0;
  // Forgets the shown port's nodes (every plot's data too when clearAll).
  virtual void ResetNodeData(bool clearAll) = 0;
};
