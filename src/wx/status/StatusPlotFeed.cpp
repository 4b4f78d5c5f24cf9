/*
 * Each entry point resolves the node to a curve column and hands its points to StatusCurves; a
 * node with a negative column gets no points. AddSamples drives the same entry points for a
 * replay: a tally closes a second, its statistics go out, and then the values of the next second's
 * first sample follow. The point rule drops times that run backwards, hence that order.
 */
#include "wx/status/StatusPlotFeed.h"

#include <cmath>
#include <limits>

#include "data/SensorInfo.h"
#include "wx/status/StatusPlotRules.h"

StatusPlotFeed::StatusPlotFeed(StatusCurves& curves)
    : curves_(curves), specs_(status_plots::Specs()) {}

void StatusPlotFeed::AddSample(uint32_t node, int64_t time, const velmora::Sample& sample,
                               bool raw) {
  const int column = curves_.Column(node);
  if (column < 0) return;
  for (unsigned plot = 0; plot < specs_.size(); ++plot) {
    if (const auto value = status_plots::SampleValue(specs_[plot], sample, raw))
      curves_.AddPoint(plot, column, time, *value);
  }
}

void StatusPlotFeed::AddAverageValue(uint32_t node, int64_t time, double value) {
  const int column = curves_.Column(node);
  if (column >= 0) curves_.AddPoint(status_plots::kSignalPlot, column, time, value);
}

void StatusPlotFeed::AddLinkStatistics(uint32_t node, int64_t time, double lost, double percent) {
  const int column = curves_.Column(node);
  if (column < 0) return;
  // A NaN percentage still goes to the curve, but leaves the last update as it was.
  if (!std::isnan(percent)) lastUpdate_[node] = time;
  curves_.AddPoint(status_plots::kLostPlot, column, time, lost);
  curves_.AddPoint(status_plots::kLossPlot, column, time, percent);
}

void StatusPlotFeed::AddGap(uint32_t node, int64_t time) {
  const int column = curves_.Column(node);
  if (column < 0) return;
  for (unsigned plot = 0; plot < specs_.size(); ++plot)
    curves_.AddPoint(plot, column, time, std::numeric_limits<double>::quiet_NaN());
}

void StatusPlotFeed::AddSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples,
                                bool raw) {
  const auto report = [this](uint32_t node, const status_plots::SecondStatistics& second) {
    AddAverageValue(node, second.second, second.signalMean);
    AddLinkStatistics(node, second.second, second.lost, second.percent);
  };
  for (const auto& [node, list] : samples) {
    // A fresh tally for each node keeps one node's open second out of the next node's statistics.
    status_plots::SecondTally tally;
    for (const velmora::Sample& sample : list) {
      const auto second = status_plots::SampleSecond(sample.timestamp);
      if (!second) continue;
      // The closed second first: its points are older than this sample's.
      if (const auto closed = tally.Add(*second, sample)) report(node, *closed);
      AddSample(node, *second, sample, raw);
    }
    // No later sample closes the node's last second, so it is fetched here; Finish gives nothing
    // when every sample was skipped.
    if (const auto last = tally.Finish()) report(node, *last);
  }
}

// The subscript inserts 0 for an unknown node, so the method cannot be const.
int64_t StatusPlotFeed::GetLastUpdate(uint32_t node) { return lastUpdate_[node]; }
