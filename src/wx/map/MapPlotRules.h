// The map window's plots without the window: the 14 GNSS and 12
// dead-reckoning plots it offers, the values a sample or a step gives them,
// the GNSS time axis, how a node's layer takes a new point, the visibility
// masks and menu texts, and the one time span the plots of a view share.
// The window makes one plot window per spec and feeds each node's layer
// from these answers.
//
// Window-free (wxBase only); GUI thread only (no state of its own).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "wx/GraphSpec.h"

namespace velmora {
struct Sample;
namespace pdr {
struct PDRStep;
}
}  // namespace velmora

enum class MapPlotKind { Gnss, Pdr };

namespace map_plots {

inline constexpr unsigned kGnssPlotCount = 14;
inline constexpr unsigned kPdrPlotCount = 12;
// Default visibility: GNSS plots 3, 4 and 5; dead-reckoning plots 0 to 3.
inline constexpr int32_t kDefaultGnssMask = 56;
inline constexpr int32_t kDefaultPdrMask = 15;
// A layer more than this behind a new GNSS point starts again.
inline constexpr double kLayerRestartSeconds = 12 * 3600;

// Plot i's graph: GNSS (11) or PDR (14), index i, no group or value function.
std::vector<GraphSpec> Specs(MapPlotKind kind);
// "Plot GNSS %u" or "Plot PDR %u".
wxString WindowName(MapPlotKind kind, unsigned index);

// The x value of a GNSS sample: UTC seconds since 1970 with the fraction of
// the second. None without a GNSS part, without valid time, or dated 2015
// or earlier or in 2080 (receivers' placeholders before a fix).
std::optional<double> GnssTime(const velmora::Sample& sample);

// The values of one sample or step: (plot index, value) for every plot whose
// value it holds, in plot order.
using PlotValues = std::vector<std::pair<unsigned, double>>;
PlotValues GnssValues(const velmora::Sample& sample);
PlotValues PdrValues(const velmora::pdr::PDRStep& step);

// How a node's GNSS layer takes a point at time t, its last point at `last`
// (0 when empty): emptied first when t is more than 12 hours ahead, then
// appended when t is not older than the last point; an older point dropped.
struct LayerAppend {
  bool clearFirst = false;
  bool append = false;
  bool operator==(const LayerAppend&) const = default;
};
LayerAppend GnssLayerAppend(double last, double t);

// Visibility masks: bit i shows plot i.
bool IsShown(int32_t mask, unsigned index);
int32_t WithShown(int32_t mask, unsigned index, bool shown);

// The menu text of a plot's label: a label ending in ")" loses its last
// blank and what follows ("Latitude (°)" -> "Latitude").
wxString MenuText(const wxString& label);

// The x range every plot of a view fits to: the union of the data bounds of
// the plots that have data; none when no plot has any.
using Range = std::pair<double, double>;
std::optional<Range> SharedTimeSpan(const std::vector<std::optional<Range>>& plotBounds);

}  // namespace map_plots
