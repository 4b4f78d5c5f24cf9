// The node status window's twelve plots without the window: the graph of
// each plot, the window names, which value a sample gives a plot, how a
// node's curve takes a point (at most one a second), and the per-second
// statistics of a replay's samples. The window keeps one curve per node
// column in every plot and feeds them through StatusPlotFeed.
//
// Window-free (wxBase only); no state but a tally's own.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "wx/GraphSpec.h"
#include "wx/shell/PlotPointRules.h"

namespace velmora {
struct Sample;
}

namespace status_plots {

inline constexpr unsigned kPlotCount = 12;
// The plots the link statistics feed besides the samples: signal strength
// (also the second's mean), sample loss in percent (statistics only) and
// lost samples.
inline constexpr unsigned kSignalPlot = 3;
inline constexpr unsigned kLossPlot = 4;
inline constexpr unsigned kLostPlot = 5;
// Plots 0, 1, 3 and 4 shown by default.
inline constexpr int32_t kDefaultMask = 27;

// Plot i's graph: status (10), index i, no channel, group or value function.
std::vector<GraphSpec> Specs();
// "Plot status %u".
wxString WindowName(unsigned index);

// The value the graph's plot takes from a sample; raw: a status value's
// unconverted reading instead of the converted one.
std::optional<double> SampleValue(const velmora::ChannelSpec& spec, const velmora::Sample& sample,
                                  bool raw);

// Adds (time, value) to a node's curve, keeping at most one point a second:
// a time before the last point's is dropped; a second value in the last
// point's second moves that point one second back when the second before it
// is free, else it is dropped. A gap after a gap changes nothing. False when
// the point was dropped. The caller holds the curve's data lock.
bool AddPoint(PlotPointList& points, int64_t time, double value);

// One second of a replay's samples of one node.
struct SecondStatistics {
  int64_t second = 0;
  // The mean of the samples' signal strengths; NaN when none had one.
  double signalMean = std::numeric_limits<double>::quiet_NaN();
  uint32_t lost = 0;
  // 100 × lost / (samples + lost); 0 when both are 0.
  double percent = 0;
};

// Counts a node's samples second by second, in time order.
class SecondTally {
public:
  // Counts a sample of `second`. When it opens another second than the one
  // counted so far, that closed second comes back, counted without it.
  std::optional<SecondStatistics> Add(int64_t second, const velmora::Sample& sample);
  // The second counted so far, once; the tally is empty afterwards.
  std::optional<SecondStatistics> Finish();

private:
  std::optional<int64_t> second_;
  double signalSum_ = 0;
  uint64_t signalCount_ = 0;
  uint64_t samples_ = 0;
  uint64_t lost_ = 0;
};

// The whole second a sample's time lies in (truncated); none for a time
// that is not a finite number of seconds a 64-bit count holds.
std::optional<int64_t> SampleSecond(double time);

}  // namespace status_plots
