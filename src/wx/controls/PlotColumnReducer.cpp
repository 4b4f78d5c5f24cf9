/*
 * Reduces a curve to the few vertices its pixel columns need and tracks its y range on the way.
 * ReducePlotColumns picks the starting point and drives the reducer in a fixed order: Start, Add
 * per point until it returns false, then Finish. Add maps a point to a column and row, Feed
 * gathers the rows of the open column, and EmitColumn writes that column out once another begins.
 * SmoothVisibleRange eases a new range in from the previous one, and CutPlotRuns splits vertices
 * at their gaps.
 */
#include "wx/controls/PlotColumnReducer.h"

#include "wx/controls/PlotView.h"

#include <algorithm>
#include <cmath>

int PlotColumnFrame::Left() const { return PlotView::PixelOf(marginLeft * windowToDC); }

// The x one window pixel left of the plot area: margin 51, scale 10 and position 100 give 105.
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

void PlotColumnReducer::EmitColumn() {
  open_ = false;
  // Rows 5, 9, 2, 7 leave as 5, 2, 9, 7; a column with a single row leaves one vertex, since Emit
  // drops repeats.
  Emit({column_, first_});
  // The extremes in the order that needs no back-and-forth stroke: a column
  // that starts at its highest row goes straight to the lowest, one that ends
  // at its lowest row visits the highest first.
  if (first_ == max_) {
    Emit({column_, min_});
  } else if (last_ == min_) {
    Emit({column_, max_});
    Emit({column_, min_});
  } else {
    Emit({column_, min_});
    Emit({column_, max_});
  }
  Emit({column_, last_});
  // Checked after emitting, so the curve still runs past the right edge before input stops.
  if (column_ > frame_.rightLimit) done_ = true;
}

void PlotColumnReducer::Feed(int column, int row) {
  if (open_ && column != column_) {
    EmitColumn();
    if (done_) return;
  }
  if (!open_) {
    open_ = true;
    column_ = column;
    first_ = min_ = max_ = last_ = row;
    return;
  }
  min_ = std::min(min_, row);
  max_ = std::max(max_, row);
  last_ = row;
}

bool PlotColumnReducer::Add(double x, double y) {
  if (done_) return false;
  if (std::isnan(y)) {
    if (open_) EmitColumn();
    // Neither a leading gap nor two in a row is written.
    if (!out_.empty() && !out_.back().IsGap()) out_.push_back({-1, 0});
    prevLeft_ = false;
    prevY_ = y;
    return !done_;
  }
  if (replaceRange_) {
    minY_ = maxY_ = y;
    replaceRange_ = false;
  } else {
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }
  const int column = PlotView::PixelOf((x - frame_.positionX) * scaleXDC_);
  const int row = PlotView::PixelOf((frame_.positionY - y) * scaleYDC_);
  if (column < left_) {
    prevLeft_ = true;
    prevX_ = x;
    prevY_ = y;
    return true;
  }
  if (prevLeft_ && !std::isnan(prevY_) && x != prevX_) {
    // The curve enters the plot area between two points: start it at the
    // left edge.
    const double edgeX = left_ / scaleXDC_ + frame_.positionX;
    // From (0, 10) to (4, 30) with the edge at x = 1, the curve enters at y = 15.
    const double edgeY = prevY_ + (y - prevY_) * (edgeX - prevX_) / (x - prevX_);
    Feed(left_, PlotView::PixelOf((frame_.positionY - edgeY) * scaleYDC_));
    if (done_) return false;
  }
  prevLeft_ = false;
  prevX_ = x;
  prevY_ = y;
  Feed(column, row);
  return !done_;
}

void PlotColumnReducer::Finish() {
  if (open_ && !done_) EmitColumn();
}

PlotVisibleRange ReducePlotColumns(std::span<const double> xs, std::span<const double> ys,
                                   const PlotColumnFrame& frame, PlotVisibleRange previous,
                                   std::vector<PlotVertex>& vertices) {
  PlotColumnReducer reducer(frame, vertices, previous);
  const std::size_t count = std::min(xs.size(), ys.size());
  if (!reducer.HasArea() || count == 0) return {false, previous.min, previous.max};
  const double rewindX = frame.RewindX();
  std::size_t start = 0;
  // Searching from the end finds the last point left of the area, which Add needs to interpolate
  // the entry; with none, start stays 0.
  for (std::size_t i = count - 1; i > 0; --i) {
    if (xs[i] < rewindX) {
      start = i;
      break;
    }
  }
  reducer.Start(ys[start]);
  for (std::size_t i = start; i < count; ++i) {
    if (!reducer.Add(xs[i], ys[i])) break;
  }
  reducer.Finish();
  return {true, reducer.GetMinY(), reducer.GetMaxY()};
}

PlotVisibleRange SmoothVisibleRange(PlotVisibleRange previous, double newMin, double newMax,
                                    double minRange, bool smoothed, int renderIntervalMs) {
  if (smoothed && previous.valid) {
    const double f = renderIntervalMs >= 200 ? 0.7 : 0.4;
    const double limit = std::max(minRange, 0.01);
    // From 0 towards 10 with f = 0.4 the step is 4, so the result is 4; once the step is within
    // the limit the new value is taken whole, which ends the approach.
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
  // A gap between two vertices of the same column is overwritten with the vertex before it, so it
  // does not split the run.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (vertices[i].IsGap() && !vertices[i - 1].IsGap() && !vertices[i + 1].IsGap() &&
        vertices[i - 1].x == vertices[i + 1].x)
      vertices[i] = vertices[i - 1];
  }
  std::size_t begin = 0;
  // The extra pass at i == n closes the last run: 7 vertices with a gap at 3 give {0, 3} and {4,
  // 3}.
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || vertices[i].IsGap()) {
      if (i > begin) runs.push_back({begin, i - begin});
      begin = i + 1;
    }
  }
  return runs;
}
