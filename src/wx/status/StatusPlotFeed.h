// What the node status window does with what the main window hands it:
// each sample's status values, the second's mean signal strength, link
// statistics, gaps and a replay's whole sample set become points of the
// nodes' curves in the twelve plots (status_plots::AddPoint's rule), and
// each node's last numeric loss percentage is remembered. The curves are
// the holder's (StatusCurves): the window's plot layers, or plain series in
// the benchmark.
//
// Window-free (wxBase only); GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "wx/GraphSpec.h"

namespace velmora {
struct Sample;
}

// The curves of the twelve plots, one per node column.
class StatusCurves {
public:
  virtual ~StatusCurves() = default;
  // The node's column; negative when it has none (a gateway, an unknown
  // node).
  virtual int Column(uint32_t node) = 0;
  // Adds the point to curve `column` of plot `plot` under the curve's data
  // lock (status_plots::AddPoint); nothing when there is no such curve.
  virtual void AddPoint(unsigned plot, int column, int64_t time, double value) = 0;
};

class StatusPlotFeed {
public:
  explicit StatusPlotFeed(StatusCurves& curves);

  // The twelve graphs, plot i showing entry i.
  const std::vector<GraphSpec>& Specs() const { return specs_; }

  // Every plot's value of the sample at `time`; raw: status values as
  // transmitted.
  void AddSample(uint32_t node, int64_t time, const velmora::Sample& sample, bool raw);
  // The second's mean signal strength (NaN: none came).
  void AddAverageValue(uint32_t node, int64_t time, double value);
  // The second's lost samples and loss percentage; a percentage that is a
  // number makes `time` the node's last update.
  void AddLinkStatistics(uint32_t node, int64_t time, double lost, double percent);
  // Breaks every curve of the node at `time`.
  void AddGap(uint32_t node, int64_t time);
  // A replay's samples, node by node in time order: each sample's values at
  // its whole second, and each second's statistics, reported once the
  // second has closed (before the sample that opens the next) and for a
  // node's last second after its samples. Samples without a usable time are
  // skipped.
  void AddSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples, bool raw);

  // The node's last update (0 when it has none; it then has one of 0).
  int64_t GetLastUpdate(uint32_t node);
  void ForgetUpdates() { lastUpdate_.clear(); }

private:
  StatusCurves& curves_;
  std::vector<GraphSpec> specs_;
  std::map<uint32_t, int64_t> lastUpdate_;
};
