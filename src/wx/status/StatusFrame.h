// What the detailed status window uses of the window that made it: the plot
// services of its base, the status request to the nodes, and the plot look
// every plot window takes from the settings.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "wx/DialogFrame.h"

class StatusFrame : public PlotWindowFrame {
public:
  // Asks a node of the port (0xffff: every node) for its status.
  virtual void SendStatusRequest(uint32_t node, const wxString& port) = 0;
  // Gives every plot window, this one's included, the plot settings.
  virtual void ApplyPlotSettings() = 0;
};
