// The node confirmation dialog as the main window reaches it: the operations
// the window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

#include "wx/DialogEvents.h"

class NodeConfirm : public DialogEvents {
public:
  virtual ~NodeConfirm() = default;
  virtual void SerialUpdate(bool open) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  // 0 format, 1 store, 2 restore the sensor configuration, 3 request status,
  // 4 power down; relists the nodes.
  virtual void SetConfirmAction(int action) = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString&, bool open, bool) override { SerialUpdate(open); }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    NodeUpdate(port, node, removed);
  }
};
