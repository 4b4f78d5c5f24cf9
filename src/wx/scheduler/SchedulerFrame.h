// What the scheduler dialog uses of the window that made it: the node
// services of its base and the window's command sending.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "wx/DialogFrame.h"

namespace velmora {
struct VelmoraCommands;
}

class SchedulerFrame : public NodeDialogFrame {
public:
  // Sends the commands to a node of the port (0xffff: every node); the
  // refusal, empty when the library took them.
  virtual wxString SendCommand(const velmora::VelmoraCommands& commands, uint32_t node,
                               const wxString& port) = 0;
};
