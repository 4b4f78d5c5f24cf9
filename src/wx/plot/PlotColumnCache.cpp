#include "wx/plot/PlotColumnCache.h"

#include "wx/controls/PlotView.h"
#include "wx/plot/PlotSeries.h"

#include <algorithm>
#include <cmath>

namespace {

// Far enough for any view, near enough for an exact count in 64 bits.
constexpr double kPlotColumnLimit = 1e15;
// Columns kept left of what a pass walks, so that a view moving back a
// little does not start again from the points.
constexpr std::size_t kPlotColumnsKeptLeft = 64;

}  // namespace

int64_t PlotColumnCache::ColumnOf(double x) const {
  // As a fresh reduction converts: truncated toward zero.
  const double t = (x - origin_) * scale_;
  if (!(t > -kPlotColumnLimit)) return static_cast<int64_t>(-kPlotColumnLimit);
  if (t > kPlotColumnLimit) return static_cast<int64_t>(kPlotColumnLimit);
  return static_cast<int64_t>(t);
}

void PlotColumnCache::Clear() {
  valid_ = false;
  items_.clear();
}

void PlotColumnCache::Restart(const PlotSeries& series, const PlotColumnFrame& frame, double scale,
                              std::size_t from) {
  valid_ = true;
  ++restarts_;
  origin_ = frame.positionX;
  scale_ = scale;
  resets_ = series.Resets();
  overwrites_ = series.Overwrites();
  items_.clear();
  next_ = from;
}

void PlotColumnCache::Fold(std::size_t index, double x, double y) {
  if (std::isnan(y)) {
    if (!items_.empty() && items_.back().gap) {
      items_.back().last = index;
      return;
    }
    Item gap;
    gap.gap = true;
    gap.column = ColumnOf(x);
    gap.first = gap.last = index;
    gap.firstX = x;
    items_.push_back(gap);
    return;
  }
  const int64_t column = ColumnOf(x);
  if (!items_.empty() && !items_.back().gap && items_.back().column == column) {
    Item& open = items_.back();
    open.last = index;
    if (y < open.minY) open.minY = y;
    if (y > open.maxY) open.maxY = y;
    open.lastY = y;
    return;
  }
  Item item;
  item.column = column;
  item.first = item.last = index;
  item.firstX = x;
  item.firstY = item.minY = item.maxY = item.lastY = y;
  items_.push_back(item);
}

void PlotColumnCache::FoldUpTo(const PlotSeries& series, int64_t rightLimit, int64_t shift) {
  const std::size_t dropped = series.Dropped();
  const std::size_t end = dropped + series.GetSize();
  // A pass ends once a column past the right limit is closed by the next
  // one: folding stops when two columns lie past it.
  const int64_t limit = rightLimit - shift;
  int beyond = 0;
  for (auto it = items_.rbegin(); it != items_.rend() && beyond < 2 && it->column > limit; ++it)
    beyond += !it->gap;
  while (next_ < end && beyond < 2) {
    std::size_t n = 0;
    const PlotPoint* points = series.Contiguous(next_ - dropped, n);
    for (std::size_t k = 0; k < n && beyond < 2; ++k, ++next_) {
      const std::size_t before = items_.size();
      Fold(next_, points[k].x, points[k].y);
      const Item& back = items_.back();
      if (items_.size() != before && !back.gap && back.column > limit) ++beyond;
    }
  }
}

PlotVisibleRange PlotColumnCache::Reduce(PlotSeries& series, const PlotColumnFrame& frame,
                                         PlotVisibleRange previous,
                                         std::vector<PlotVertex>& vertices) {
  if (!series.IsOrdered()) {
    Clear();
    return ReducePlotSeries(series, frame, previous, vertices);
  }
  const PlotVisibleRange none{false, previous.min, previous.max};
  if (!PlotColumnReducer(frame, vertices, previous).HasArea() || series.GetSize() == 0) return none;

  const double scale = frame.scaleX * frame.windowToDC;
  const std::size_t dropped = series.Dropped();
  const std::size_t end = dropped + series.GetSize();
  series.Rewind(frame.RewindX());
  const std::size_t rewound = dropped + series.GetReadPosition();
  const std::size_t kept = items_.empty() ? next_ : items_.front().first;
  if (!valid_ || scale != scale_ || series.Resets() != resets_ || dropped > kept ||
      rewound < kept || next_ > end) {
    Restart(series, frame, scale, rewound);
  } else if (series.Overwrites() != overwrites_) {
    overwrites_ = series.Overwrites();
    // Only the last point is ever overwritten: when it was folded, its
    // column is folded again.
    if (next_ == end && !items_.empty()) {
      next_ = items_.back().first;
      items_.pop_back();
    }
  }
  const auto shift = static_cast<int64_t>(std::llround((origin_ - frame.positionX) * scale_));
  FoldUpTo(series, frame.rightLimit, shift);
  // The pass runs on the view placed where the kept columns put it, so that
  // the curve enters at the left edge of the first one.
  PlotColumnFrame placed = frame;
  placed.positionX = origin_ - static_cast<double>(shift) / scale_;
  PlotColumnReducer reducer(placed, vertices, previous);

  // The first column at or right of the plot area's left edge; the points
  // before it, from the one a fresh pass starts at, are walked one by one.
  const int left = frame.Left();
  auto shown = std::lower_bound(items_.begin(), items_.end(), left - shift,
                                [](const Item& item, int64_t c) { return item.column < c; });
  while (shown != items_.end() && shown->gap) ++shown;
  const std::size_t entry = shown == items_.end() ? next_ : shown->first;
  const std::size_t from = std::min(rewound, entry);
  reducer.Start(series.GetY(from - dropped));
  for (std::size_t i = from; i < entry; ++i)
    reducer.AddLeft(series.GetX(i - dropped), series.GetY(i - dropped));
  for (auto it = shown; it != items_.end(); ++it) {
    if (it->gap) {
      if (!reducer.AddGap()) break;
      continue;
    }
    const int column = PlotView::PixelOf(static_cast<double>(it->column + shift));
    if (!reducer.AddSpan(column, it->firstX, it->firstY, it->minY, it->maxY, it->lastY)) break;
  }
  reducer.Finish();

  // Columns wholly left of where this pass started go, but for a few.
  const auto walked =
      std::lower_bound(items_.begin(), items_.end(), from,
                       [](const Item& item, std::size_t i) { return item.last < i; });
  const auto before = static_cast<std::size_t>(walked - items_.begin());
  if (before > 2 * kPlotColumnsKeptLeft)
    items_.erase(items_.begin(),
                 items_.begin() + static_cast<std::ptrdiff_t>(before - kPlotColumnsKeptLeft));
  return {true, reducer.GetMinY(), reducer.GetMaxY()};
}
