// The parts of the main window that received traffic and command sending
// reach but that are built elsewhere: the expected sample intervals and the
// Output dropdowns of the toolbar. The
// window holds one; while it holds none these calls do nothing (the Output
// tools then send nothing). Called on the GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

class wxMenu;

class NodeTrafficParts {
public:
  virtual ~NodeTrafficParts() = default;
  // A configuration of the node arrived: its expected sample interval is
  // worked out again.
  virtual void UpdateSampleInterval(const wxString& port, uint32_t node) = 0;
  // The Output High (high true) or Output Low dropdown; null while it does
  // not exist. Item i of either stands for entry i of the output list.
  virtual wxMenu* OutputMenu(bool high) = 0;
  // The output list: (node, I/O port number) pairs in dropdown order.
  virtual std::vector<std::pair<uint32_t, uint32_t>> OutputPorts() = 0;
};
