// The columns a curve keeps between drawing passes: every pass gives what a
// fresh reduction of the points (ReducePlotSeries) gives while the view
// stands or moves by whole columns, through appends, gaps, trims,
// overwrites, zooms and pans, and the kept columns stay about as many as
// the plot is wide. Positions, scales and x are sums of powers of two, so
// a view moved by whole columns is exactly that many columns in floating
// point too.
#include "wx/plot/PlotColumnCache.h"
#include "wx/plot/PlotColumnReducer.h"
#include "wx/plot/PlotSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace velmora::plot_column_cache_test {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kRate = 1024;  // points per unit of x
constexpr double kScale = 16;   // pixels per unit of x: 64 points a column

PlotColumnFrame Frame(double positionX, double scaleX = kScale) {
  PlotColumnFrame frame;
  frame.positionX = positionX;
  frame.scaleX = scaleX;
  frame.positionY = 50;
  frame.scaleY = 2;
  frame.marginLeft = 20;
  frame.rightLimit = 300;
  frame.height = 200;
  return frame;
}

// The frame whose plot area ends at the newest x, moved by whole columns.
PlotColumnFrame Following(double newest) {
  return Frame(std::floor(newest * kScale) / kScale - 320 / kScale);
}

double Value(std::size_t i) {
  if (i % 2000 > 1900) return kNaN;  // a gap now and then
  return 20 * std::sin(static_cast<double>(i) * 0.003) + static_cast<double>(i % 7);
}

void Append(PlotSeries& series, std::size_t& next, std::size_t count) {
  for (std::size_t end = next + count; next < end; ++next)
    series.AddData(static_cast<double>(next) / kRate, Value(next), false);
}

struct Pass {
  std::vector<PlotVertex> vertices;
  PlotVisibleRange range;
};

Pass Fresh(PlotSeries& series, const PlotColumnFrame& frame, PlotVisibleRange previous = {}) {
  Pass p;
  p.range = ReducePlotSeries(series, frame, previous, p.vertices);
  return p;
}

Pass Kept(PlotColumnCache& cache, PlotSeries& series, const PlotColumnFrame& frame,
          PlotVisibleRange previous = {}) {
  Pass p;
  p.range = cache.Reduce(series, frame, previous, p.vertices);
  return p;
}

void ExpectSame(const Pass& kept, const Pass& fresh, const std::string& where) {
  EXPECT_EQ(kept.vertices, fresh.vertices) << where;
  EXPECT_EQ(kept.range.valid, fresh.range.valid) << where;
  EXPECT_EQ(kept.range.min, fresh.range.min) << where;
  EXPECT_EQ(kept.range.max, fresh.range.max) << where;
}

TEST(PlotColumnCache, EveryPassOfAScrollingCurveIsAFreshReduction) {
  // Each step changes the series or the view, then one pass is compared.
  using Step = std::function<PlotColumnFrame(PlotSeries&, std::size_t&)>;
  const auto follow = [](std::size_t added) -> Step {
    return [added](PlotSeries& s, std::size_t& next) {
      Append(s, next, added);
      return Following(static_cast<double>(next - 1) / kRate);
    };
  };
  // restarts: whether the step may start again from the points.
  const struct {
    const char* what;
    Step step;
    int times;
    bool restarts;
  } steps[] = {
      {"the first pass", follow(20000), 1, true},
      {"the view stands while nothing comes",
       [](PlotSeries&, std::size_t& next) {
         return Following(static_cast<double>(next - 1) / kRate);
       },
       2, false},
      {"new points and the view follows by whole columns", follow(64), 40, false},
      {"points within the open column", follow(5), 30, false},
      {"through a gap and out of it", follow(50), 60, false},
      {"the oldest points trimmed",
       [](PlotSeries& s, std::size_t& next) {
         s.KeepLast(15000);
         Append(s, next, 64);
         return Following(static_cast<double>(next - 1) / kRate);
       },
       3, true},
      {"the last point overwritten",
       [](PlotSeries& s, std::size_t& next) {
         s.AddData(static_cast<double>(next - 1) / kRate, -30, true);
         return Following(static_cast<double>(next - 1) / kRate);
       },
       2, false},
      {"a pan a few columns left and back",
       [](PlotSeries&, std::size_t& next) {
         static int turn = 0;
         const double newest = static_cast<double>(next - 1) / kRate;
         return Following(newest - (++turn % 2 ? 10 : 0) / kScale);
       },
       4, false},
      {"a while of following", follow(256), 60, false},
      {"a pan far into the past",
       [](PlotSeries&, std::size_t& next) {
         return Following(static_cast<double>(next - 1) / kRate - 12);
       },
       2, true},
      {"a zoom",
       [](PlotSeries&, std::size_t& next) {
         return Frame(static_cast<double>(next - 1) / kRate - 4, kScale * 4);
       },
       2, true},
      {"back to following", follow(64), 10, true},
  };
  PlotSeries series;
  PlotColumnCache cache;
  std::size_t next = 0;
  for (const auto& s : steps) {
    const std::size_t restarts = cache.Restarts();
    for (int i = 0; i < s.times; ++i) {
      const PlotColumnFrame frame = s.step(series, next);
      const Pass kept = Kept(cache, series, frame);
      ExpectSame(kept, Fresh(series, frame), std::string(s.what) + " #" + std::to_string(i));
      EXPECT_GT(kept.vertices.size(), 50u) << s.what;
    }
    EXPECT_EQ(cache.Restarts() > restarts, s.restarts) << s.what;
  }
}

TEST(PlotColumnCache, AViewMovedByPartOfAColumnPlacesTheKeptColumnsToTheNearest) {
  PlotSeries series;
  std::size_t next = 0;
  Append(series, next, 10000);
  const double newest = static_cast<double>(next - 1) / kRate;
  PlotColumnCache cache;
  Kept(cache, series, Following(newest));
  // Moved right by a quarter, three quarters, ... of a column: the pass is
  // the view moved by the nearest whole number of columns.
  const struct {
    double moved, placed;
  } cases[] = {{0.25, 0}, {0.75, 1}, {1.25, 1}, {2.75, 3}, {-0.75, -1}};
  const PlotColumnFrame start = Following(newest);
  for (const auto& c : cases) {
    const Pass kept = Kept(cache, series, Frame(start.positionX + c.moved / kScale));
    const Pass fresh = Fresh(series, Frame(start.positionX + c.placed / kScale));
    ExpectSame(kept, fresh, std::to_string(c.moved));
  }
}

TEST(PlotColumnCache, KeepsAboutAPlotWidthOfColumnsWhateverTheHistory) {
  PlotSeries series;
  PlotColumnCache cache;
  std::size_t next = 0;
  for (int tick = 0; tick < 400; ++tick) {
    Append(series, next, 256);
    Kept(cache, series, Following(static_cast<double>(next - 1) / kRate));
  }
  // 100,000 points, 1,600 columns of history; the plot shows 300.
  EXPECT_GE(next, 100000u);
  EXPECT_LE(cache.Size(), 300u + 2 * 64 + 40);
  // Zoomed in far on the past, it keeps what the view shows, not what lies
  // beyond it.
  const PlotColumnFrame zoomed = Frame(10, kScale * 64);
  ExpectSame(Kept(cache, series, zoomed), Fresh(series, zoomed), "zoomed");
  EXPECT_LE(cache.Size(), 400u);
}

TEST(PlotColumnCache, ASeriesOutOfOrderOrEmptiedIsReducedFromItsPoints) {
  const struct {
    const char* what;
    std::vector<double> xs;
    std::vector<double> ys;
  } cases[] = {
      {"an x that goes back", {2, 3, 4, 3.5, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
      {"starting in a gap", {2, 3, 4, 5, 6}, {kNaN, kNaN, 3, 4, 5}},
      {"one point", {4}, {3}},
      {"all left of the plot area", {0.1, 0.2, 0.3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    PlotSeries series;
    PlotColumnCache cache;
    // A different series kept before: it must not show through.
    std::size_t next = 0;
    Append(series, next, 3000);
    Kept(cache, series, Frame(0, 100));
    series.SetData(c.xs, c.ys);
    const PlotColumnFrame frame = Frame(0, 100);
    const PlotVisibleRange previous{true, -9, 9};
    ExpectSame(Kept(cache, series, frame, previous), Fresh(series, frame, previous), c.what);
    ExpectSame(Kept(cache, series, frame, previous), Fresh(series, frame, previous), c.what);
  }
  PlotSeries empty;
  PlotColumnCache cache;
  EXPECT_FALSE(Kept(cache, empty, Frame(0)).range.valid);
}

}  // namespace velmora::plot_column_cache_test
