/*
 * Checks how a series becomes a few whole-pixel vertices per column, and how these are cut into
 * runs and strokes. Most tests pass their points through ReduceValues with a frame of one unit per
 * pixel, so expected columns and rows can be read off the data. A NaN value is a gap, which can
 * come out as a marker vertex between two runs. Hand-made cases are backed by random series whose
 * column extremes are worked out separately from the reducer. The last tests cover the smoothing
 * of the visible range and the strokes, which must join neighbouring columns without holes.
 */
#include "wx/plot/PlotColumnReducer.h"
#include "wx/plot/PlotSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace velmora::plot_column_reducer_test {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One data unit per pixel: column = x, row = 100 - y; plot area from column 10
// to 200.
PlotColumnFrame MakeFrame() {
  PlotColumnFrame frame;
  frame.positionX = 0;
  frame.scaleX = 1;
  // Rows count downward from this y: 100 lies on row 0 and 0 on row 100, so the highest point of a
  // column has its smallest row.
  frame.positionY = 100;
  frame.scaleY = 1;
  frame.marginLeft = 10;
  // The last column inside the plot area; column 200 itself still counts as visible.
  frame.rightLimit = 200;
  frame.height = 100;
  return frame;
}

// A drawing pass over a series holding these values.
PlotVisibleRange ReduceValues(const std::vector<double>& xs, const std::vector<double>& ys,
                              const PlotColumnFrame& frame, PlotVisibleRange previous,
                              std::vector<PlotVertex>& vertices) {
  // A new series for each call, so the only thing carried over from an earlier pass is the range
  // given as previous.
  PlotSeries series;
  series.SetData(xs, ys);
  return ReducePlotSeries(series, frame, previous, vertices);
}

struct Reduced {
  std::vector<PlotVertex> vertices;
  PlotVisibleRange range;
};

Reduced Reduce(const std::vector<std::pair<double, double>>& points,
               const PlotColumnFrame& frame = MakeFrame()) {
  std::vector<double> xs, ys;
  for (const auto& [x, y] : points) {
    xs.push_back(x);
    ys.push_back(y);
  }
  Reduced r;
  // The empty previous range is not valid, so a valid result must come from the points themselves.
  r.range = ReduceValues(xs, ys, frame, {}, r.vertices);
  return r;
}

// Points falling into column 50 with the given rows.
std::vector<std::pair<double, double>> Column50(const std::vector<int>& rows) {
  // The x values start at 50.1 and grow by 0.1, so a list may hold nine rows before it spills into
  // column 51. Each row is turned back into the y that lands on it.
  std::vector<std::pair<double, double>> points;
  for (std::size_t i = 0; i < rows.size(); ++i)
    points.emplace_back(50.1 + 0.1 * static_cast<double>(i), 100 - rows[i]);
  return points;
}

// A column gives its first row, its smallest, its largest and its last, without repeats. {40, 50,
// 20, 45, 10, 30, 35} becomes {40, 10, 50, 35}, although 50 came before 10. When the column ends
// at its smallest row the extremes change places, so {40, 60, 10} stays as it is and needs no
// fourth vertex.
TEST(PlotColumnReducer, ColumnKeepsFirstExtremesAndLast) {
  const struct {
    std::vector<int> rows;
    std::vector<int> emitted;
  } cases[] = {
      {{40, 10, 60, 30}, {40, 10, 60, 30}},
      {{10, 60, 30}, {10, 60, 30}},
      {{40, 60, 10}, {40, 60, 10}},  // ends at its highest point: no stroke back
      {{60, 10, 30}, {60, 10, 30}},  // starts at its lowest point
      {{60, 30, 10}, {60, 10}},
      {{40, 50, 20, 45, 10, 30, 35}, {40, 10, 50, 35}},
      {{25}, {25}},
      {{25, 25, 25}, {25}},
  };
  for (const auto& c : cases) {
    const Reduced r = Reduce(Column50(c.rows));
    std::vector<int> rows;
    for (const PlotVertex& v : r.vertices) {
      EXPECT_EQ(v.x, 50);
      rows.push_back(v.y);
    }
    EXPECT_EQ(rows, c.emitted) << c.rows.size();
  }
}

TEST(PlotColumnReducer, RunsAndDots) {
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> points;
    // Counts vertices, not points, and leaves the gap markers out: two vertices, a marker and one
    // vertex give {2, 1}.
    std::vector<std::size_t> runLengths;
  } cases[] = {
      {"one visible point is a dot", {{50, 20}}, {1}},
      {"a gap inside one column is joined", {{50.1, 20}, {50.2, kNaN}, {50.3, 40}}, {3}},
      {"a gap between columns cuts", {{50, 20}, {51, kNaN}, {60, 40}}, {1, 1}},
      {"a leading gap draws nothing", {{40, kNaN}, {50, 20}, {60, 30}}, {2}},
      {"repeated gaps mark once", {{50, 20}, {51, 30}, {52, kNaN}, {53, kNaN}, {60, 4}}, {2, 1}},
  };
  for (const auto& c : cases) {
    Reduced r = Reduce(c.points);
    const std::vector<PlotRun> runs = CutPlotRuns(r.vertices);
    std::vector<std::size_t> lengths;
    for (const PlotRun& run : runs) lengths.push_back(run.count);
    EXPECT_EQ(lengths, c.runLengths) << c.what;
    // Must stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(r.vertices.empty()) << c.what;
    // A marker at the front would separate nothing, so a series that starts in a gap must begin
    // with its first real vertex.
    EXPECT_FALSE(r.vertices.front().IsGap()) << c.what;
  }
}

TEST(PlotColumnReducer, EntersAtTheLeftEdge) {
  // From (0, 0) to (20, 20): the curve crosses the left edge (column 10) at
  // y = 10, row 90.
  const Reduced r = Reduce({{0, 0}, {20, 20}, {30, 50}});
  ASSERT_EQ(r.vertices.size(), 3u);
  EXPECT_EQ(r.vertices[0], (PlotVertex{10, 90}));
  EXPECT_EQ(r.vertices[1], (PlotVertex{20, 80}));
  EXPECT_EQ(r.vertices[2], (PlotVertex{30, 50}));
  // The range covers the point left of the plot area too.
  EXPECT_DOUBLE_EQ(r.range.min, 0);
  EXPECT_DOUBLE_EQ(r.range.max, 50);
  // After a gap nothing is interpolated.
  const Reduced gap = Reduce({{0, 0}, {5, kNaN}, {20, 20}});
  ASSERT_EQ(gap.vertices.size(), 1u);
  EXPECT_EQ(gap.vertices[0], (PlotVertex{20, 80}));
}

TEST(PlotColumnReducer, StopsAfterTheFirstColumnBeyondTheArea) {
  std::vector<std::pair<double, double>> points;
  for (int x = 0; x <= 400; ++x) points.emplace_back(x, 50);
  const Reduced r = Reduce(points);
  int widest = 0;
  for (const PlotVertex& v : r.vertices) widest = std::max(widest, v.x);
  // One column past the limit of 200 is kept, so the line runs on over the right edge; the points
  // in columns 202 to 400 add nothing.
  EXPECT_EQ(widest, 201);
  // The points start at x 0, but the first vertex sits on the left edge of the area.
  EXPECT_EQ(r.vertices.front().x, 10);
}

TEST(PlotColumnReducer, NoAreaNoVertices) {
  const struct {
    int rightLimit;
    // The area is empty when the right limit is at or left of the margin of 10, or when the height
    // is zero or negative.
    int height;
  } cases[] = {{10, 100}, {5, 100}, {200, 0}, {200, -3}};
  for (const auto& c : cases) {
    PlotColumnFrame frame = MakeFrame();
    frame.rightLimit = c.rightLimit;
    frame.height = c.height;
    const Reduced r = Reduce({{50, 20}, {60, 30}}, frame);
    EXPECT_TRUE(r.vertices.empty()) << c.rightLimit << " " << c.height;
    // The points have ordinary values, so an invalid range shows that they were not measured
    // either.
    EXPECT_FALSE(r.range.valid);
  }
}

TEST(PlotColumnReducer, HugeScalesStayInPixelRange) {
  // A tiny locked y range: 1e12 pixels per unit.
  PlotColumnFrame frame = MakeFrame();
  frame.scaleY = 1e12;
  frame.positionY = 0;
  const Reduced r = Reduce({{50, 1}, {60, -1}, {70, 1e-13}}, frame);
  ASSERT_EQ(r.vertices.size(), 3u);
  // The row would be -1e12, which doesn't fit an int, and converting such a double is undefined.
  // Rows are therefore held within a million either way, keeping the sign: up is negative.
  EXPECT_EQ(r.vertices[0].y, -1000000);
  EXPECT_EQ(r.vertices[1].y, 1000000);
  // 1e-13 times 1e12 is a tenth of a pixel, which lands on row 0, so ordinary values are not
  // touched by the limit.
  EXPECT_EQ(r.vertices[2].y, 0);
}

TEST(PlotColumnReducer, StartingInAGapKeepsThePreviousRange) {
  std::vector<PlotVertex> vertices;
  const std::vector<double> xs = {0, 50, 60}, ys = {kNaN, 3, 4};
  const PlotVisibleRange range = ReduceValues(xs, ys, MakeFrame(), {true, -100, 100}, vertices);
  EXPECT_DOUBLE_EQ(range.min, 3);  // the first number replaces the old range
  EXPECT_DOUBLE_EQ(range.max, 4);
  // Emptied so that the final check speaks of the second pass alone.
  vertices.clear();
  const std::vector<double> gaps = {kNaN, kNaN, kNaN};
  // With no number in the whole series the previous range comes back as it was, so the plot keeps
  // its scale through a long gap.
  const PlotVisibleRange kept = ReduceValues(xs, gaps, MakeFrame(), {true, -2, 7}, vertices);
  EXPECT_DOUBLE_EQ(kept.min, -2);
  EXPECT_DOUBLE_EQ(kept.max, 7);
  EXPECT_TRUE(vertices.empty());
}

// Random series: every column keeps the extremes of its points with at most
// four vertices, plus one marker per gap.
TEST(PlotColumnReducer, RandomSeriesKeepColumnExtremes) {
  // The fixed seed repeats the same generator sequence on each run, so a failing trial number can
  // be looked up again.
  std::mt19937 random(20261218);
  for (int trial = 0; trial < 200; ++trial) {
    const int count = std::uniform_int_distribution<int>(1, 3000)(random);
    // The average number of points per column: steps are drawn from 0 to 2 / density and so
    // average 1 / density. At 0.05 the points lie about 20 columns apart, at 30 some 30 share a
    // column.
    const double density = std::uniform_real_distribution<double>(0.05, 30)(random);
    const double gapChance = trial % 3 == 0 ? 0.0 : 0.02;
    std::vector<double> xs, ys;
    // Starts on either side of the left edge at 10, so some series enter the area across it and
    // others begin inside. From here x never goes back.
    double x = std::uniform_real_distribution<double>(-20, 60)(random);
    for (int i = 0; i < count; ++i) {
      x += std::uniform_real_distribution<double>(0, 2 / density)(random);
      xs.push_back(x);
      const bool gap = std::bernoulli_distribution(gapChance)(random);
      ys.push_back(gap ? kNaN : std::uniform_real_distribution<double>(0, 100)(random));
    }
    std::vector<PlotVertex> vertices;
    ReduceValues(xs, ys, MakeFrame(), {}, vertices);

    // The points' rows by column, inside the plot area (the left edge column
    // also holds the interpolated entry).
    std::map<int, std::pair<int, int>> expected;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const int column = static_cast<int>(xs[i]);
      // Column 10 is left out on both sides of the comparison because an interpolated entry there
      // matches no point.
      if (std::isnan(ys[i]) || column <= 10 || column > 200) continue;
      const int row = static_cast<int>(100 - ys[i]);
      // Inserts only when the column is new; otherwise the entry found is widened by this row.
      auto [it, fresh] = expected.try_emplace(column, row, row);
      if (!fresh) {
        it->second.first = std::min(it->second.first, row);
        it->second.second = std::max(it->second.second, row);
      }
    }
    std::map<int, std::pair<int, int>> found;
    std::map<int, int> perColumn;  // vertices of a column between two gaps
    std::size_t gaps = 0;
    int lastColumn = -1;
    std::set<int> beyond;  // the walk ends after one column beyond the plot area
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const PlotVertex& v = vertices[i];
      if (v.IsGap()) {
        ++gaps;
        ASSERT_GT(i, 0u) << "a leading gap marker, trial " << trial;
        ASSERT_FALSE(vertices[i - 1].IsGap()) << "a repeated gap marker, trial " << trial;
        // A gap starts the count anew, since each side of it may use up to four vertices.
        perColumn.clear();
        lastColumn = -1;
        continue;
      }
      // Equal columns are allowed, because the vertices of one column follow each other.
      ASSERT_GE(v.x, lastColumn) << "columns go backward, trial " << trial;
      lastColumn = v.x;
      ASSERT_LE(++perColumn[v.x], 4) << "column " << v.x << ", trial " << trial;
      if (v.x > 200) beyond.insert(v.x);
      if (v.x <= 10 || v.x > 200) continue;
      auto [it, fresh] = found.try_emplace(v.x, v.y, v.y);
      if (!fresh) {
        it->second.first = std::min(it->second.first, v.y);
        it->second.second = std::max(it->second.second, v.y);
      }
    }
    // Equality works both ways: no column may be missing, none may be added, and no extreme may be
    // lost or exaggerated.
    EXPECT_EQ(found, expected) << "trial " << trial;
    EXPECT_LE(beyond.size(), 1u) << "trial " << trial;
    // Columns 0 to 201, the last being the one beyond the area. This is a generous bound, as
    // drawing starts at column 10, but it doesn't grow with the number of points.
    const std::size_t columns = 202;
    EXPECT_LE(vertices.size(), 4 * columns + gaps) << "trial " << trial;
  }
}

// Each end moves by a share of its own distance. From 0..10 towards -10..20, 70% gives 0 - 7 = -7
// and 10 + 7 = 17, and 40% gives -4 and 14. A range narrower than the minimum is widened about its
// middle: 5..5 with 0.3 becomes 4.85..5.15.
TEST(PlotColumnReducer, SmoothedRangeMovesPartWay) {
  const struct {
    const char* what;
    PlotVisibleRange previous;
    double newMin, newMax, minRange;
    bool smoothed;
    // Time between renders; a longer interval takes a larger share per render, as fewer renders
    // are there to finish the move.
    int intervalMs;
    double min, max;
  } cases[] = {
      {"unsmoothed", {true, 0, 10}, -10, 20, 0.1, false, 200, -10, 20},
      {"slow renders move 70%", {true, 0, 10}, -10, 20, 0.1, true, 200, -7, 17},
      {"fast renders move 40%", {true, 0, 10}, -10, 20, 0.1, true, 100, -4, 14},
      {"small moves are taken whole", {true, 0, 10}, -0.01, 10.01, 0.1, true, 200, -0.01, 10.01},
      {"no previous range", {false, 0, 10}, -10, 20, 0.1, true, 200, -10, 20},
      {"widened to the minimum", {true, 0, 10}, 5, 5, 0.3, false, 200, 4.85, 5.15},
  };
  for (const auto& c : cases) {
    const PlotVisibleRange r =
        SmoothVisibleRange(c.previous, c.newMin, c.newMax, c.minRange, c.smoothed, c.intervalMs);
    EXPECT_TRUE(r.valid) << c.what;
    EXPECT_NEAR(r.min, c.min, 1e-12) << c.what;
    EXPECT_NEAR(r.max, c.max, 1e-12) << c.what;
  }
}

}  // namespace velmora::plot_column_reducer_test

namespace velmora::plot_column_reducer_test {

// A vertical stroke within one column, with the smaller row first; the hole check below relies on
// that order.
PlotStroke Span(int x, int top, int bottom) { return {true, {x, top}, {x, bottom}}; }
// A stroke between two vertices in distant columns, kept in drawing order.
PlotStroke Line(PlotVertex a, PlotVertex b) { return {false, a, b}; }

// Vertices in the same or neighbouring columns give spans, and wider steps give lines. A step
// between neighbours is split halfway: rows 0 to 9 give 0..4 and 5..9, which touch without a hole.
// A line leaves from the last vertex of its column, so after {0, 0}, {0, 4} it starts at row 4.
TEST(PlotColumnStrokes, ColumnsBecomeSpansAndDistantVerticesLines) {
  const struct {
    const char* what;
    std::vector<PlotVertex> vertices;
    std::vector<PlotStroke> strokes;
  } cases[] = {
      {"dense columns: each covers its vertices",
       {{0, 5}, {0, 2}, {0, 8}, {0, 6}, {1, 6}, {1, 1}, {1, 9}, {1, 3}},
       {Span(0, 2, 8), Span(1, 1, 9)}},
      {"a steep step is shared at its middle row",
       {{0, 0}, {1, 10}},
       {Span(0, 0, 5), Span(1, 5, 10)}},
      {"an odd step leaves no row out", {{0, 0}, {1, 9}}, {Span(0, 0, 4), Span(1, 5, 9)}},
      {"a step down is shared as well", {{4, 9}, {5, 0}}, {Span(4, 5, 9), Span(5, 0, 4)}},
      {"sparse vertices chain lines and no spans",
       {{0, 0}, {5, 5}, {10, 0}},
       {Line({0, 0}, {5, 5}), Line({5, 5}, {10, 0})}},
      {"a tall column then a line",
       {{0, 0}, {0, 4}, {5, 5}},
       {Span(0, 0, 4), Line({0, 4}, {5, 5})}},
      {"a lone column of repeats", {{3, 7}, {3, 7}}, {Span(3, 7, 7)}},
      {"a flat neighbour pair and a line on",
       {{0, 2}, {1, 2}, {6, 4}},
       {Span(0, 2, 2), Span(1, 2, 2), Line({1, 2}, {6, 4})}},
  };
  for (const auto& c : cases) {
    std::vector<PlotStroke> strokes;
    // The lists hold no gap markers, so each is passed as a single run from index 0 over its full
    // length.
    CutPlotStrokes(c.vertices, {0, c.vertices.size()}, strokes);
    EXPECT_EQ(strokes, c.strokes) << c.what;
  }
}

// A long dense walk: every column's span holds all its vertices, and the
// spans of neighbouring columns meet, so the curve shows no hole.
TEST(PlotColumnStrokes, DenseWalkLeavesNoHoles) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> row(0, 200);
  std::vector<PlotVertex> vertices;
  // The remainder is 0 to 3 and the inner loop counts down to 0, so each column gets one to four
  // vertices. None is empty, which keeps all steps between neighbours.
  for (int x = 0; x < 300; ++x)
    for (int k = random() % 4; k >= 0; --k) vertices.push_back({x, row(random)});
  std::vector<PlotStroke> strokes;
  CutPlotStrokes(vertices, {0, vertices.size()}, strokes);
  // One span per column in order is what lets the loop below use a vertex's x as the index of its
  // stroke.
  ASSERT_EQ(strokes.size(), 300u);
  for (const PlotVertex& v : vertices) {
    const PlotStroke& s = strokes[static_cast<std::size_t>(v.x)];
    ASSERT_TRUE(s.span);
    EXPECT_LE(s.a.y, v.y);
    EXPECT_GE(s.b.y, v.y);
  }
  for (std::size_t x = 1; x < strokes.size(); ++x) {
    const PlotStroke& left = strokes[x - 1];
    const PlotStroke& right = strokes[x];
    // Two spans meet when they overlap or touch: 0..4 and 5..9 pass, as 4 + 1 reaches 5. Both
    // directions are tested because the curve may step up or down.
    EXPECT_TRUE(left.b.y + 1 >= right.a.y && right.b.y + 1 >= left.a.y) << "column " << x;
  }
}

}  // namespace velmora::plot_column_reducer_test
