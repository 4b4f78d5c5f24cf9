// What the 3D orientation view uses of the window that made it: the node
// services of its base and the colour the window gives each node.
//
// GUI thread only.
#pragma once

#include <wx/colour.h>

#include <cstdint>

#include "wx/DialogFrame.h"

class TrackerFrame : public NodeDialogFrame {
public:
  virtual wxColour GetNodeColour(uint32_t node) = 0;
};
