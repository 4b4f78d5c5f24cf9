// The 3D tracker dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "data/SensorInfo.h"

class TrackerDialog {
public:
  virtual ~TrackerDialog() = default;
  virtual void OnSerialUpdate() = 0;
  virtual void OnNodeUpdate(const wxString& port, int node, bool removed) = 0;
  // The node's orientation in the sample, for the 3D view.
  virtual void UpdateNode(uint32_t node, const velmora::Sample& sample) = 0;
  // Marks the 3D view for redrawing.
  virtual void Update() = 0;
};
