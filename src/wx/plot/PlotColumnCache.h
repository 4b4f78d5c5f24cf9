// A curve's pixel columns kept from one drawing pass to the next: each run
// of points that falls into one column is folded once into its first,
// lowest, highest and last y, so that a pass over a live curve whose view
// only scrolled walks its columns and the points added since, not every
// point shown (bench_plot_render, BM_GuiTick: the reduction was the largest
// cost of the GUI thread at ten nodes of 1 kHz).
//
// The columns are counted from the view's left edge at the time they were
// made (the origin), at that pass's pixels per unit of x. A later pass of
// the same scale places them by the whole number of columns its view moved
// since (rounded): a point lands at most half a column from where a fresh
// reduction would put it, and exactly there while the view did not move.
// Anything else starts again from the points: another scale, a view moved
// left of what is kept, points dropped from among those kept, the series
// emptied or replaced, or its x no longer in order (then every pass reduces
// the points afresh, ReducePlotSeries). An overwritten last point folds its
// column again. What is kept reaches from the view's left edge (a few
// columns more) to just past its right edge, so it stays about as large as
// the plot is wide.
//
// Window-free. Used under the series' lock, by one drawing pass at a time.
#pragma once

#include "wx/plot/PlotColumnReducer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PlotSeries;

class PlotColumnCache {
public:
  // What ReducePlotSeries (series, frame, previous, vertices) gives, from
  // the kept columns where they serve.
  PlotVisibleRange Reduce(PlotSeries& series, const PlotColumnFrame& frame,
                          PlotVisibleRange previous, std::vector<PlotVertex>& vertices);
  // Forgets what is kept; the next pass starts from the points.
  void Clear();
  // How many columns (and gaps) are kept, and how often a pass started
  // again from the points.
  std::size_t Size() const { return items_.size(); }
  std::size_t Restarts() const { return restarts_; }

private:
  // One column's run of points, or a gap (a point with a NaN y); indices
  // count from the series' first point ever (PlotSeries::Dropped).
  struct Item {
    int64_t column = 0;  // from the origin
    double firstY = 0;
    double minY = 0;
    double maxY = 0;
    double lastY = 0;
    bool gap = false;
    double firstX = 0;
    std::size_t first = 0;
    std::size_t last = 0;
  };

  int64_t ColumnOf(double x) const;
  void Restart(const PlotSeries& series, const PlotColumnFrame& frame, double scale,
               std::size_t from);
  void Fold(std::size_t index, double x, double y);
  // Folds points until the kept columns reach past `rightLimit` (in the
  // pass's columns, `shift` from the origin's).
  void FoldUpTo(const PlotSeries& series, int64_t rightLimit, int64_t shift);

  bool valid_ = false;
  double origin_ = 0;
  double scale_ = 0;  // device pixels per unit of x
  std::size_t resets_ = 0;
  std::size_t overwrites_ = 0;
  std::size_t next_ = 0;  // the first point not folded yet
  std::size_t restarts_ = 0;
  // In one block, so that a pass reads them as the memory streams them in:
  // by the time the next render comes, other work has evicted them from
  // the caches (in blocks of a double-ended queue, reading each one waited
  // for memory: half of a pass, scripts/measure-cpu.sh --perf).
  std::vector<Item> items_;
};
