// Reduces a curve's points to what one pixel column can show: the first,
// lowest, highest and last row of the points falling into each column, so that
// drawing a long series costs in proportion to the plot's width, not to the
// number of points. Gaps (a y of NaN) become gap markers in the vertex list.
//
// Window-free: the plot's data layers feed it the points of one drawing pass
// and draw the vertices it leaves.
#pragma once

#include <cstddef>
#include <vector>

class PlotSeries;

// A vertex in device pixels; a column of -1 marks a gap.
struct PlotVertex {
  int x = 0;
  int y = 0;
  bool operator==(const PlotVertex&) const = default;
  bool IsGap() const { return x == -1; }
};

// The view of one drawing pass, in window units, with the device's scale.
struct PlotColumnFrame {
  double positionX = 0;
  double scaleX = 1;
  double positionY = 0;
  double scaleY = 1;
  double windowToDC = 1;  // device pixels per window pixel
  int marginLeft = 0;     // window pixels
  int rightLimit = 0;     // device pixels: the last column inside the plot area
  int height = 0;         // device pixels of the plot area's height
  int Left() const;       // the left margin in device pixels
  // The data x at which a pass starts reading: the column just left of the
  // plot area.
  double RewindX() const;
};

// The y range a series showed in its last drawing pass.
struct PlotVisibleRange {
  bool valid = false;
  double min = -1.0;
  double max = 1.0;
};

class PlotColumnReducer {
public:
  // Appends to vertices (which it does not clear). previous is the range the
  // last pass found: a pass that starts inside a gap keeps it until a number
  // arrives.
  PlotColumnReducer(const PlotColumnFrame& frame, std::vector<PlotVertex>& vertices,
                    PlotVisibleRange previous);
  // Whether the frame has a plot area at all; when not, nothing is drawn.
  bool HasArea() const;
  // The first point of the pass, peeked before the walk (starts the running
  // range).
  void Start(double firstY);
  // One point of the walk, in order; false once the walk is over (the first
  // column beyond the plot area has been emitted).
  bool Add(double x, double y) { return AddToOpenColumn(x, y) || AddPoint(x, y); }
  // The same walk from points reduced beforehand (PlotColumnCache), in
  // order: a point known to lie left of the plot area; the numeric points of
  // one column (its first, lowest, highest and last y, the first at firstX);
  // a gap (a NaN y). False once the walk is over, as Add.
  void AddLeft(double x, double y);
  bool AddSpan(int column, double firstX, double first, double min, double max, double last);
  bool AddGap();
  // Emits the open column at the end of the points.
  void Finish();
  // The y range of the walked points (from the first point on, left of the
  // plot area included).
  double GetMinY() const { return minY_; }
  double GetMaxY() const { return maxY_; }

private:
  // Most points of a long series fall into the open column; this takes them
  // without leaving the caller's loop. c <= t < c + 1 is exactly the column
  // whose truncation gives c (c is never negative).
  bool AddToOpenColumn(double x, double y) {
    if (!open_) return false;
    const double t = (x - frame_.positionX) * scaleXDC_;
    if (!(t >= columnLow_ && t < columnHigh_) || y != y) return false;  // y != y: a gap
    if (y < min_) min_ = y;
    if (y > max_) max_ = y;
    last_ = y;
    if (y < minY_) minY_ = y;
    if (y > maxY_) maxY_ = y;
    return true;
  }
  bool AddPoint(double x, double y);
  void AddToRange(double y);
  // Where the curve comes in from a point left of the plot area, it starts
  // at the area's left edge; false when that ended the walk.
  bool Enter(double x, double y);
  void Feed(int column, double y) { Feed(column, y, y, y, y); }
  void Feed(int column, double first, double min, double max, double last);
  void EmitColumn();
  void Emit(PlotVertex v);
  int Row(double y) const;

  PlotColumnFrame frame_;
  std::vector<PlotVertex>& out_;
  int left_;
  double scaleXDC_;
  double scaleYDC_;
  double minY_;
  double maxY_;
  bool replaceRange_ = false;
  bool open_ = false;
  bool done_ = false;
  // The open column and the first, lowest, highest and last y it received;
  // rows follow y monotonically, so they are converted only when it is
  // emitted.
  int column_ = 0;
  double columnLow_ = 0;  // the open column's span of (x - position x) in pixels
  double columnHigh_ = 0;
  double first_ = 0;
  double min_ = 0;
  double max_ = 0;
  double last_ = 0;
  bool prevLeft_ = false;
  double prevX_ = 0;
  double prevY_ = 0;
};

// A drawing pass over a series (whose lock the caller holds): rewinds it to
// the column left of the plot area, walks its points and appends the
// vertices. Returns the running y range, valid when any point was walked.
PlotVisibleRange ReducePlotSeries(PlotSeries& series, const PlotColumnFrame& frame,
                                  PlotVisibleRange previous, std::vector<PlotVertex>& vertices);

// The visible y range after a pass: moved only part of the way from the
// previous one under smoothed scaling (f = 0.7 at render intervals of 200 ms
// or more, else 0.4) when the move exceeds max(minRange, 0.01), then widened
// to minRange about its middle.
PlotVisibleRange SmoothVisibleRange(PlotVisibleRange previous, double newMin, double newMax,
                                    double minRange, bool smoothed, int renderIntervalMs);

// A run of the vertex list to draw as one polyline (or a dot when it holds
// one vertex).
struct PlotRun {
  std::size_t begin = 0;
  std::size_t count = 0;
};
// Joins a gap whose neighbours share a pixel column (the marker becomes a
// copy of the vertex before it) and cuts the list at the remaining gaps.
std::vector<PlotRun> CutPlotRuns(std::vector<PlotVertex>& vertices);

// How a run is drawn at the cost of one filled box per
// column: each pixel column of the run becomes one vertical span covering its
// vertices and, toward a neighbouring column, its half of the connecting
// line, which is what a one-pixel line between neighbouring columns covers.
// Vertices further apart than neighbouring columns are joined by a line
// (consecutive lines chain: each starts where the one before ends), and a
// column of one pixel reached only by lines gets no span of its own.
// Stroking a polyline of four vertices per column costs the graphics
// library far more than filling the same pixels as boxes; the curves are
// drawn that way with any solid pen (mpFXY::DrawVertices).
struct PlotStroke {
  bool span = false;  // a span: column a.x, rows a.y to b.y (a.y <= b.y)
  PlotVertex a;
  PlotVertex b;
  bool operator==(const PlotStroke&) const = default;
};
// Appends the strokes of one run (at least two vertices) to out.
void CutPlotStrokes(const std::vector<PlotVertex>& vertices, PlotRun run,
                    std::vector<PlotStroke>& out);
