// What the I/O configuration dialog uses of the window that made it: the
// node services of its base, the window's output list and toolbar, the
// store request with its countdown, and the sensor configuration dialog that
// sends and requests the nodes' I/O configuration.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "wx/DialogFrame.h"

class SensorConfigDialog;

class IOConfigFrame : public NodeDialogFrame {
public:
  // Enters a node's output ports into the window's output list and its
  // Output dropdowns.
  virtual void AddOutputPorts(uint32_t node, const std::vector<uint32_t>& ioPorts) = 0;
  // Shows or hides the toolbar's output buttons, the other way than now.
  virtual void ToggleToolbarIOButtons() = 0;
  // Asks the node to store its configuration permanently; the answer comes
  // back as the dialog's StoreConfigUpdate.
  virtual void SendConfigStore(uint32_t node, const wxString& port) = 0;
  // Drops the node's pending store countdown.
  virtual void CancelStoreConfigTimer(const wxString& port, uint32_t node) = 0;
  // Null while there is no sensor configuration dialog.
  virtual SensorConfigDialog* SensorDialog() = 0;
};
