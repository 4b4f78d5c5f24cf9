// The scheduler dialog (expert mode) as the main window reaches it: the
// operations the window calls, through the dialog registry's getter. The
// dialog's window implements them.
#pragma once

#include <wx/string.h>

#include <memory>

#include "wx/DialogEvents.h"

namespace velmora {
struct VelmoraCommands;
}

class SchedulerDialog : public DialogEvents {
public:
  virtual ~SchedulerDialog() = default;
  virtual void SerialUpdate() = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  // A scheduler reply (or a service reply of type 10 and above).
  virtual void OnCommandUpdate(std::shared_ptr<velmora::VelmoraCommands> commands) = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString&, bool, bool) override { SerialUpdate(); }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    NodeUpdate(port, node, removed);
  }
  void CommandAnswered(const wxString&, uint32_t,
                       const std::shared_ptr<velmora::VelmoraCommands>& commands) override {
    OnCommandUpdate(commands);
  }
};
