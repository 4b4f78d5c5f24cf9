#include "wx/plot/PlotColumnReducer.h"

#include "wx/controls/PlotView.h"
#include "wx/plot/PlotSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int PlotColumnFrame::Left() const { return PlotView::PixelOf(marginLeft * windowToDC); }

double PlotColumnFrame::RewindX() const { return (marginLeft - 1) / scaleX + positionX; }

PlotColumnReducer::PlotColumnReducer(const PlotColumnFrame& frame,
                                     std::vector<PlotVertex>& vertices, PlotVisibleRange previous)
    : frame_(frame),
      out_(vertices),
      left_(frame.Left()),
      scaleXDC_(frame.scaleX * frame.windowToDC),
      scaleYDC_(frame.scaleY * frame.windowToDC),
      minY_(previous.min),
      maxY_(previous.max) {}

bool PlotColumnReducer::HasArea() const { return frame_.height > 0 && left_ < frame_.rightLimit; }

void PlotColumnReducer::Start(double firstY) {
  if (std::isnan(firstY)) {
    replaceRange_ = true;  // keep the previous range until a number arrives
  } else {
    minY_ = maxY_ = firstY;
  }
}

void PlotColumnReducer::Emit(PlotVertex v) {
  if (!out_.empty() && out_.back() == v) return;
  out_.push_back(v);
}

int PlotColumnReducer::Row(double y) const {
  return PlotView::PixelOf((frame_.positionY - y) * scaleYDC_);
}

void PlotColumnReducer::EmitColumn() {
  open_ = false;
  const int first = Row(first_);
  const int last = Row(last_);
  const int a = Row(min_), b = Row(max_);
  const int minRow = std::min(a, b), maxRow = std::max(a, b);
  Emit({column_, first});
  // The extremes in the order that needs no back-and-forth stroke: a column
  // that starts at its bottom row goes straight to the top, one that ends at
  // its top row visits the bottom first.
  if (first == maxRow) {
    Emit({column_, minRow});
  } else if (last == minRow) {
    Emit({column_, maxRow});
    Emit({column_, minRow});
  } else {
    Emit({column_, minRow});
    Emit({column_, maxRow});
  }
  Emit({column_, last});
  if (column_ > frame_.rightLimit) done_ = true;
}

void PlotColumnReducer::Feed(int column, double first, double min, double max, double last) {
  if (open_ && column != column_) {
    EmitColumn();
    if (done_) return;
  }
  if (!open_) {
    open_ = true;
    column_ = column;
    columnLow_ = column;
    // The clamped outer columns gather everything beyond them.
    columnHigh_ = column >= PlotView::kPixelLimit ? HUGE_VAL : column + 1.0;
    first_ = first;
    min_ = min;
    max_ = max;
    last_ = last;
    return;
  }
  if (min < min_) min_ = min;
  if (max > max_) max_ = max;
  last_ = last;
}

void PlotColumnReducer::AddToRange(double y) {
  if (replaceRange_) {
    minY_ = maxY_ = y;
    replaceRange_ = false;
  } else {
    if (y < minY_) minY_ = y;
    if (y > maxY_) maxY_ = y;
  }
}

bool PlotColumnReducer::Enter(double x, double y) {
  if (prevLeft_ && !std::isnan(prevY_) && x != prevX_) {
    // The curve enters the plot area between two points: start it at the
    // left edge.
    const double edgeX = left_ / scaleXDC_ + frame_.positionX;
    Feed(left_, prevY_ + (y - prevY_) * (edgeX - prevX_) / (x - prevX_));
    if (done_) return false;
  }
  // The previous point matters only while it lies left of the plot area.
  prevLeft_ = false;
  return true;
}

bool PlotColumnReducer::AddGap() {
  if (done_) return false;
  if (open_) EmitColumn();
  if (!out_.empty() && !out_.back().IsGap()) out_.push_back({-1, 0});
  prevLeft_ = false;
  prevY_ = std::nan("");
  return !done_;
}

bool PlotColumnReducer::AddPoint(double x, double y) {
  if (done_) return false;
  if (std::isnan(y)) return AddGap();
  AddToRange(y);
  const int column = PlotView::PixelOf((x - frame_.positionX) * scaleXDC_);
  if (column < left_) {
    prevLeft_ = true;
    prevX_ = x;
    prevY_ = y;
    return true;
  }
  if (!Enter(x, y)) return false;
  Feed(column, y);
  return !done_;
}

void PlotColumnReducer::AddLeft(double x, double y) {
  if (std::isnan(y)) {
    AddGap();
    return;
  }
  AddToRange(y);
  prevLeft_ = true;
  prevX_ = x;
  prevY_ = y;
}

bool PlotColumnReducer::AddSpan(int column, double firstX, double first, double min, double max,
                                double last) {
  if (done_) return false;
  // A column that closes the one beyond the plot area ends the walk at its
  // first point.
  const bool ends = open_ && column != column_ && column_ > frame_.rightLimit;
  AddToRange(first);
  if (!ends) {
    AddToRange(min);
    AddToRange(max);
  }
  if (!Enter(firstX, first)) return false;
  Feed(column, first, min, max, last);
  return !done_;
}

void PlotColumnReducer::Finish() {
  if (open_ && !done_) EmitColumn();
}

PlotVisibleRange ReducePlotSeries(PlotSeries& series, const PlotColumnFrame& frame,
                                  PlotVisibleRange previous, std::vector<PlotVertex>& vertices) {
  PlotColumnReducer reducer(frame, vertices, previous);
  const PlotVisibleRange none{false, previous.min, previous.max};
  if (!reducer.HasArea() || series.GetSize() == 0) return none;
  const std::size_t count = series.GetSize();
  series.Rewind(frame.RewindX());
  std::size_t i = series.GetReadPosition();
  reducer.Start(series.GetY(i));
  // Block by block, so the walk reads plain arrays.
  while (i < count) {
    std::size_t n = 0;
    const PlotPoint* points = series.Contiguous(i, n);
    for (std::size_t k = 0; k < n; ++k) {
      if (!reducer.Add(points[k].x, points[k].y)) {
        i = count;
        n = 0;
        break;
      }
    }
    i += n;
  }
  reducer.Finish();
  return {true, reducer.GetMinY(), reducer.GetMaxY()};
}

PlotVisibleRange SmoothVisibleRange(PlotVisibleRange previous, double newMin, double newMax,
                                    double minRange, bool smoothed, int renderIntervalMs) {
  if (smoothed && previous.valid) {
    const double f = renderIntervalMs >= 200 ? 0.7 : 0.4;
    const double limit = std::max(minRange, 0.01);
    if (std::fabs(newMin - previous.min) * f > limit)
      newMin = previous.min + (newMin - previous.min) * f;
    if (std::fabs(newMax - previous.max) * f > limit)
      newMax = previous.max + (newMax - previous.max) * f;
  }
  if (minRange > newMax - newMin) {
    const double middle = (newMin + newMax) / 2;
    return {true, middle - minRange / 2, middle + minRange / 2};
  }
  return {true, newMin, newMax};
}

std::vector<PlotRun> CutPlotRuns(std::vector<PlotVertex>& vertices) {
  std::vector<PlotRun> runs;
  const std::size_t n = vertices.size();
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (vertices[i].IsGap() && !vertices[i - 1].IsGap() && !vertices[i + 1].IsGap() &&
        vertices[i - 1].x == vertices[i + 1].x)
      vertices[i] = vertices[i - 1];
  }
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || vertices[i].IsGap()) {
      if (i > begin) runs.push_back({begin, i - begin});
      begin = i + 1;
    }
  }
  return runs;
}

namespace {

// The vertices of one pixel column of a run.
struct PlotColumnGroup {
  int x = 0;
  int first = 0;
  int last = 0;
  int low = 0;
  int high = 0;
  void Cover(int row) {
    low = std::min(low, row);
    high = std::max(high, row);
  }
};

}  // namespace

void CutPlotStrokes(const std::vector<PlotVertex>& vertices, PlotRun run,
                    std::vector<PlotStroke>& out) {
  // The run's columns one after another, each cut once the columns beside
  // it are known: no list of them is made (it cost an allocation a curve
  // and a render).
  std::size_t i = run.begin;
  const std::size_t end = run.begin + run.count;
  const auto read = [&](PlotColumnGroup& g) {
    if (i >= end) return false;
    const PlotVertex& v = vertices[i++];
    g = {v.x, v.y, v.y, v.y, v.y};
    for (; i < end && vertices[i].x == g.x; ++i) {
      g.last = vertices[i].y;
      g.Cover(vertices[i].y);
    }
    return true;
  };
  // A line between neighbouring columns is drawn half in each: the row
  // halfway, rounded toward the column's own end, closes the two spans.
  // Columns normally increase; a time that went back brings a column left
  // of the one before, joined the same way.
  const auto apart = [](const PlotColumnGroup& a, const PlotColumnGroup& b) {
    return std::abs(a.x - b.x);
  };
  PlotColumnGroup previous, current, next;
  bool hasPrevious = false;
  bool hasCurrent = read(current);
  bool hasNext = hasCurrent && read(next);
  while (hasCurrent) {
    PlotColumnGroup c = current;
    if (hasPrevious && apart(previous, c) == 1) c.Cover(c.first + (previous.last - c.first) / 2);
    if (hasNext && apart(next, c) == 1) c.Cover(c.last + (next.first - c.last) / 2);
    const bool lineIn = hasPrevious && apart(previous, c) > 1;
    const bool lineOut = hasNext && apart(c, next) > 1;
    if (lineIn) out.push_back({false, {previous.x, previous.last}, {c.x, c.first}});
    // A column of one pixel between two lines is drawn by them.
    const bool neighbours = (hasPrevious && !lineIn) || (hasNext && !lineOut);
    if (c.low != c.high || !(hasPrevious || hasNext) || neighbours)
      out.push_back({true, {c.x, c.low}, {c.x, c.high}});
    previous = current;
    hasPrevious = true;
    current = next;
    hasCurrent = hasNext;
    hasNext = hasCurrent && read(next);
  }
}
