// The axis limits a graph's plot windows share through the settings: for
// each end (x minimum, x maximum, y minimum, y maximum) the value and the
// lock flag stored under the graph. The main window's grid keeps its own
// rule for the x ends; the other plot windows (map, node status) use these,
// and fit their plots together to one time span.
#pragma once

#include <vector>

class GraphSpec;
class VelmoraStudioConfig;
class mpWindow;

// Each end the settings hold for the graph: its value becomes the plot's
// stored value, its flag locks or unlocks it (no flag: unlocked).
void ApplyPlotAxisLocks(mpWindow& plot, const VelmoraStudioConfig& settings, const GraphSpec& spec);
// Every end's stored value and lock into the settings under the graph.
void StorePlotAxisLocks(const mpWindow& plot, VelmoraStudioConfig& settings, const GraphSpec& spec);

// Fits the plots along x to the span their data share (the union of the
// bounds of those with data, map_plots::SharedTimeSpan), or, when none has
// data, each plot to its own.
void FitPlotsToSharedTimeSpan(const std::vector<mpWindow*>& plots);
