// What the node confirmation window uses of the window that made it: the
// node services of its base and the five commands it confirms, which the
// window sends to a node of a port (0xffff: every node) and reports refused.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "wx/DialogFrame.h"

class NodeConfirmFrame : public NodeDialogFrame {
public:
  virtual void SendConfigFormat(uint32_t node, const wxString& port) = 0;
  virtual void SendConfigStore(uint32_t node, const wxString& port) = 0;
  virtual void SendConfigRestore(uint32_t node, const wxString& port) = 0;
  virtual void SendStatusRequest(uint32_t node, const wxString& port) = 0;
  virtual void SendPowerDown(uint32_t node, const wxString& port) = 0;
};
