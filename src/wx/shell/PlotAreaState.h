// What the main window keeps for its plot area and the GUI timer: the plot
// grid and each plot's node curves, the series indices, the per-node caches
// of the staircase and IMA plotting, the link statistics, the spectrum
// tables, the battery states and the Show list. GUI thread only; the window
// owns it.
#pragma once

#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "wx/shell/BatteryNotices.h"
#include "wx/shell/GuiTimerRule.h"
#include "wx/shell/LinkStatistics.h"
#include "wx/shell/SpectrumPoints.h"

class mpWindow;
class mpFXYVector;
class wxMenu;

struct PlotAreaState {
  static constexpr unsigned kRows = 4;
  static constexpr unsigned kColumns = 4;
  static constexpr unsigned kPlots = kRows * kColumns;

  // Grid order (row-major); owned by the window's widget tree.
  std::vector<mpWindow*> plots;
  // Per plot, the node curves by series index (owned by their plot).
  std::vector<std::vector<mpFXYVector*>> layers;
  std::map<uint32_t, int> seriesIndex;
  // Nodes the legend and the Show menu have taken; the Show list by NodeID.
  std::set<uint32_t> registered;
  std::vector<uint32_t> showList;
  // Seconds, keyed by node and plot: a status value's reporting interval
  // and an IMA sample's spacing, from the node's configuration.
  std::map<std::pair<uint32_t, unsigned>, double> statusIntervals;
  std::map<std::pair<uint32_t, unsigned>, double> imaIntervals;
  // The time of each node's last sample with status values.
  std::map<uint32_t, double> lastStatusTime;
  double lastPlottedTime = 0;
  // The pan slider, once found: looking it up walked the window tree on
  // every pull (scripts/measure-cpu.sh --perf). Empty again if it goes.
  wxWeakRef<wxWindow> panSlider;

  GuiTimerRule timer;
  LinkStatistics links;
  // Expected seconds between a node's samples per port (0: none expected).
  std::map<wxString, std::map<uint32_t, double>> sampleIntervals;
  SpectrumTables spectra;
  std::map<uint32_t, BatteryState> batteries;
};
