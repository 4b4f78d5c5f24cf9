// The map dialog as the main window reaches it: the operations the window
// calls, through the dialog registry's getter. The dialog's window implements
// them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <vector>

#include "data/SensorInfo.h"

class MapDialog {
public:
  virtual ~MapDialog() = default;
  // A GNSS sample of any port; the dialog keeps those of its own port.
  virtual void AddGPSSample(const wxString& port, uint32_t node, const velmora::Sample& sample) = 0;
  virtual void AddGPSSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples) = 0;
  virtual void ClearTracks() = 0;
  // Resends every stored track and fix marker (node colours or visibility changed).
  virtual void RedrawTracks() = 0;
  // Stores the window's position and size in the settings (before they are saved).
  virtual void SaveGeometry() = 0;
  // Sends the new points and steps to the map (periodic).
  virtual void UpdateTracks() = 0;
  virtual void AutoFitPDRPlot() = 0;
  virtual void AddNodeLayers(int seriesIndex, uint32_t node) = 0;
  virtual void RemoveNodeLayers() = 0;
  virtual void SaveAxisLocks() = 0;
  // Shows each node's track layers as its shown flag says and redraws.
  virtual void UpdateNodeVisibility() = 0;
  // The plot settings changed: the GNSS plots take their labels, integer
  // ticks and axis locks again.
  virtual void UpdateAxisLabels() = 0;
  // The dead-reckoning settings changed: switches library dead reckoning and
  // the window's step listener as they say (expert mode only).
  virtual void InitializePDR() = 0;
};
