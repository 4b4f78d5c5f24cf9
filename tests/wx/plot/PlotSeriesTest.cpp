#include "wx/plot/PlotSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velmora::plot_series_test {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> Ys(const PlotSeries& s) {
  std::vector<double> ys;
  for (std::size_t i = 0; i < s.GetSize(); ++i) ys.push_back(s.GetY(i));
  return ys;
}

// Equality that treats NaN as equal to NaN.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  return true;
}

// Appends ys at x = 0, 1, 2, ... and scans them.
void Fill(PlotSeries& s, const std::vector<double>& ys) {
  for (std::size_t i = 0; i < ys.size(); ++i) s.AddData(static_cast<double>(i), ys[i], false);
  s.UpdateBounds(false);
}

TEST(PlotSeries, GapsNeverRepeat) {
  const struct {
    std::vector<double> added;
    std::vector<double> stored;
  } cases[] = {
      {{kNaN, kNaN, 1, kNaN, kNaN}, {kNaN, 1, kNaN}},
      {{1, kNaN, kNaN, kNaN, 2}, {1, kNaN, 2}},
      {{kNaN}, {kNaN}},
      {{1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    PlotSeries s;
    Fill(s, c.added);
    EXPECT_TRUE(SameValues(Ys(s), c.stored)) << c.added.size();
  }
}

TEST(PlotSeries, ReplaceLastOverwritesOrAppends) {
  PlotSeries s;
  s.AddData(1, 7, true);  // nothing to replace: appended
  ASSERT_EQ(s.GetSize(), 1u);
  EXPECT_EQ(s.GetX(0), 1);
  EXPECT_EQ(s.GetY(0), 7);
  s.AddData(2, 8, false);
  s.UpdateBounds(false);
  s.AddData(3, 20, true);
  s.UpdateBounds(false);
  ASSERT_EQ(s.GetSize(), 2u);
  EXPECT_EQ(s.GetX(1), 3);
  EXPECT_EQ(s.GetY(1), 20);
  double xmin, xmax, ymin, ymax;
  ASSERT_TRUE(s.GetBounds(xmin, xmax, ymin, ymax));
  EXPECT_EQ(xmax, 3);
  EXPECT_EQ(ymax, 20);  // the replaced point was scanned again
}

TEST(PlotSeries, KeepLastTrimsFromTheFront) {
  PlotSeries s;
  Fill(s, {10, 1, 2, 3});
  s.KeepLast(9);  // more than there are: nothing changes
  EXPECT_TRUE(SameValues(Ys(s), {10, 1, 2, 3}));
  s.KeepLast(2);
  EXPECT_TRUE(SameValues(Ys(s), {2, 3}));
  EXPECT_EQ(s.GetX(0), 2);
  double xmin, xmax, ymin, ymax;
  ASSERT_TRUE(s.GetBounds(xmin, xmax, ymin, ymax));
  EXPECT_EQ(xmin, 2);
  EXPECT_EQ(xmax, 3);
  // The y bounds still cover the dropped points until the series is empty.
  EXPECT_EQ(ymin, 1);
  EXPECT_EQ(ymax, 10);
  s.KeepLast(0);
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_FALSE(s.GetBounds(xmin, xmax, ymin, ymax));
  EXPECT_EQ(xmin, -1);
  EXPECT_EQ(xmax, 1);
  EXPECT_EQ(ymin, -1);
  EXPECT_EQ(ymax, 1);
  EXPECT_EQ(s.GetMinYRange(), 0.1);
}

TEST(PlotSeries, MinimumYRangeIsTheSmallestStep) {
  const struct {
    std::vector<double> ys;
    double range;
  } cases[] = {
      {{0, 0.5, 0.5, 2}, 0.5},  {{3, 3, 3}, 0.1},  // constant: none found
      {{0, 1e-9}, 1e-5},                           // tiny steps count as 1e-5
      {{1, kNaN, 1.2}, 0.1},                       // steps across a gap do not count
      {{0, 0.3, kNaN, 5}, 0.3}, {{5, -1, 4}, 5},  {{}, 0.1},
  };
  for (const auto& c : cases) {
    PlotSeries s;
    Fill(s, c.ys);
    EXPECT_DOUBLE_EQ(s.GetMinYRange(), c.range) << c.ys.size();
  }
}

TEST(PlotSeries, BoundsFollowOnlyScannedPoints) {
  PlotSeries s;
  s.AddData(0, kNaN, false);  // a series may start with a gap
  double xmin, xmax, ymin, ymax;
  EXPECT_FALSE(s.GetBounds(xmin, xmax, ymin, ymax));
  s.AddData(1, 4, false);
  s.AddData(2, -3, false);
  EXPECT_FALSE(s.GetBounds(xmin, xmax, ymin, ymax));  // not scanned yet
  s.UpdateBounds(false);
  ASSERT_TRUE(s.GetBounds(xmin, xmax, ymin, ymax));
  EXPECT_EQ(xmin, 0);
  EXPECT_EQ(xmax, 2);
  EXPECT_EQ(ymin, -3);
  EXPECT_EQ(ymax, 4);
}

TEST(PlotSeries, UnequalDataResetsTheBounds) {
  PlotSeries s;
  Fill(s, {1, 2, 3});
  s.SetData({1, 2, 3}, {5, 6});
  double xmin, xmax, ymin, ymax;
  EXPECT_FALSE(s.GetBounds(xmin, xmax, ymin, ymax));
  EXPECT_EQ(ymax, 1);
  s.SetData({1, 2}, {5, 6});
  ASSERT_TRUE(s.GetBounds(xmin, xmax, ymin, ymax));
  EXPECT_EQ(ymin, 5);
  EXPECT_EQ(ymax, 6);
}

TEST(PlotSeries, OutOfRangeReadsGiveZero) {
  PlotSeries s;
  Fill(s, {4, 5});
  const struct {
    std::size_t i;
    double x, y;
  } cases[] = {{0, 0, 4}, {1, 1, 5}, {2, 0, 0}, {static_cast<std::size_t>(-1), 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(s.GetX(c.i), c.x) << c.i;
    EXPECT_EQ(s.GetY(c.i), c.y) << c.i;
  }
}

TEST(PlotSeries, RewindStartsJustLeftOfAnX) {
  PlotSeries s;
  for (int i = 0; i < 10; ++i) s.AddData(i, i * 10, false);
  const struct {
    double x;
    double firstRead;
  } cases[] = {{5.5, 5}, {5, 4}, {100, 9}, {0.5, 0}, {-1, 0}};
  for (const auto& c : cases) {
    s.Rewind(c.x);
    double x, y;
    ASSERT_TRUE(s.GetNextXY(x, y, s.GetSize(), false));
    EXPECT_EQ(x, c.firstRead) << c.x;
  }
  // A pass reads only the points that were there when it began.
  s.Rewind(7.5);
  const std::size_t count = s.GetSize();
  s.AddData(10, 100, false);
  std::vector<double> read;
  double x, y;
  while (s.GetNextXY(x, y, count, true)) read.push_back(x);
  EXPECT_EQ(read, (std::vector<double>{7, 8, 9}));
  PlotSeries empty;
  empty.Rewind(3);
  EXPECT_FALSE(empty.GetNextXY(x, y, empty.GetSize(), true));
}

// Long series span many storage blocks; trimming frees whole blocks and must
// keep every remaining point where it was.
TEST(PlotSeries, TrimsAcrossBlocksKeepTheNewestPoints) {
  const std::size_t block = PlotSeries::kBlockPoints;
  const struct {
    std::size_t total;
    std::size_t keep;
  } cases[] = {
      {5000, 3000},
      {block, block - 1},
      {block + 1, 1},
      {3 * block, block},
      {3 * block + 7, 2 * block + 7},
      {block - 1, block - 1},
      {10 * block, 0},
  };
  for (const auto& c : cases) {
    PlotSeries s;
    for (std::size_t i = 0; i < c.total; ++i) s.AddData(static_cast<double>(i), i % 7, false);
    s.UpdateBounds(false);
    s.KeepLast(c.keep);
    ASSERT_EQ(s.GetSize(), c.keep) << c.total;
    const std::size_t dropped = c.total - c.keep;
    std::size_t walked = 0;
    for (std::size_t i = 0; i < s.GetSize();) {
      std::size_t n = 0;
      const PlotPoint* p = s.Contiguous(i, n);
      ASSERT_GT(n, 0u);
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(p[k].x, static_cast<double>(dropped + i + k)) << c.total << " " << c.keep;
        ASSERT_EQ(p[k].y, (dropped + i + k) % 7);
      }
      walked += n;
      i += n;
    }
    EXPECT_EQ(walked, c.keep);
    // Appending after a trim continues behind the kept points.
    for (std::size_t i = 0; i < block + 3; ++i)
      s.AddData(static_cast<double>(c.total + i), 1, false);
    s.UpdateBounds(false);
    ASSERT_EQ(s.GetSize(), c.keep + block + 3);
    EXPECT_EQ(s.GetX(c.keep), static_cast<double>(c.total));
    EXPECT_EQ(s.GetX(s.GetSize() - 1), static_cast<double>(c.total + block + 2));
    s.Rewind(static_cast<double>(c.total) + 0.5);
    EXPECT_EQ(s.GetReadPosition(), c.keep);
    double xmin, xmax, ymin, ymax;
    ASSERT_TRUE(s.GetBounds(xmin, xmax, ymin, ymax));
    EXPECT_EQ(xmin, c.keep > 0 ? static_cast<double>(dropped) : static_cast<double>(c.total));
  }
}

TEST(PlotSeries, RewindSearchesDownwardAcrossBlocks) {
  const std::size_t block = PlotSeries::kBlockPoints;
  PlotSeries s;
  for (std::size_t i = 0; i < 3 * block; ++i) s.AddData(static_cast<double>(i), 0, false);
  s.KeepLast(3 * block - 5);  // the blocks no longer start at point 0
  const double offset = 5;
  const struct {
    double x;
    std::size_t position;
  } cases[] = {
      {offset + block - 0.5, block - 1},
      {offset + block + 0.5, block},
      {offset + 2 * block - 0.5, 2 * block - 1},
      {offset + 0.5, 0},
      {offset + 1.5, 1},
      {1e9, 3 * block - 6},
  };
  for (const auto& c : cases) {
    s.Rewind(c.x);
    EXPECT_EQ(s.GetReadPosition(), c.position) << c.x;
  }
  // The newest point below the x wins, even when older ones are larger.
  PlotSeries unordered;
  for (std::size_t i = 0; i < 2 * block; ++i)
    unordered.AddData(i == block + 100 ? -5.0 : static_cast<double>(i), 0, false);
  unordered.Rewind(50);
  EXPECT_EQ(unordered.GetReadPosition(), block + 100);
}

// A series whose x never falls is searched by halving: it must land where
// the walk down from the newest point does, repeated x values, a replaced
// last point and trimmed blocks included.
TEST(PlotSeries, RewindOfAnOrderedSeriesMatchesTheWalkDown) {
  const auto walkDown = [](const PlotSeries& s, double x) {
    for (std::size_t i = s.GetSize(); i-- > 1;)
      if (s.GetX(i) < x) return i;
    return std::size_t{0};
  };
  PlotSeries s;
  for (int i = 0; i < 3000; ++i) s.AddData(std::floor(i / 3.0) * 0.5, i, false);
  s.AddData(2000, 0, false);
  s.AddData(1000.25, 0, true);  // still in order
  s.KeepLast(2500);
  for (double x = -1; x < 1002; x += 0.125) {
    s.Rewind(x);
    ASSERT_EQ(s.GetReadPosition(), walkDown(s, x)) << x;
  }
  // A replaced point that goes back leaves the order for good.
  s.AddData(3, 0, true);
  s.Rewind(500);
  EXPECT_EQ(s.GetReadPosition(), s.GetSize() - 1);
}

// A series whose x fell once (a clock step back) still finds where a draw
// starts as the walk down from the newest point does, by halving within its
// newest ordered run when the start lies there: steps back early and late,
// a NaN x, a replaced last point and trims across the step.
TEST(PlotSeries, RewindAfterAStepBackMatchesTheWalkDown) {
  const auto walkDown = [](const PlotSeries& s, double x) {
    for (std::size_t i = s.GetSize(); i-- > 1;)
      if (s.GetX(i) < x) return i;
    return std::size_t{0};
  };
  const auto expectWalk = [&](PlotSeries& s, const char* step) {
    for (double x = -2; x < 40; x += 0.25) {
      s.Rewind(x);
      ASSERT_EQ(s.GetReadPosition(), walkDown(s, x)) << step << " " << x;
    }
  };
  PlotSeries s;
  for (int i = 0; i < 3000; ++i) s.AddData(i * 0.01, i, false);       // 0 .. 29.99
  for (int i = 0; i < 1000; ++i) s.AddData(25 + i * 0.01, i, false);  // back to 25
  ASSERT_FALSE(s.IsOrdered());
  expectWalk(s, "one step back");
  s.AddData(std::nan(""), 0, false);
  expectWalk(s, "a NaN x last");
  for (int i = 0; i < 100; ++i) s.AddData(35 + i * 0.01, i, false);
  expectWalk(s, "after the NaN");
  s.AddData(34, 0, true);  // the last point replaced below the one before
  expectWalk(s, "a replaced point back");
  s.AddData(36, 0, false);
  s.KeepLast(1500);  // the trim crosses the step back
  expectWalk(s, "trimmed");
  s.KeepLast(50);
  expectWalk(s, "trimmed to the run");
}

// A series with a point limit stays bounded however long it grows: past the
// limit and one block it drops its oldest points, keeping the newest.
TEST(PlotSeries, APointLimitBoundsTheSeries) {
  const std::size_t block = PlotSeries::kBlockPoints;
  for (const std::size_t limit : {std::size_t{5000}, block, std::size_t{1}}) {
    PlotSeries s;
    s.SetPointLimit(limit);
    std::size_t most = 0;
    for (std::size_t i = 0; i < 20 * block; ++i) {
      s.AddData(static_cast<double>(i), 1, false);
      most = std::max(most, s.GetSize());
    }
    EXPECT_LE(most, limit + block) << limit;
    EXPECT_GE(s.GetSize(), limit) << limit;
    EXPECT_EQ(s.GetX(s.GetSize() - 1), static_cast<double>(20 * block - 1)) << limit;
    EXPECT_EQ(s.GetX(0), static_cast<double>(20 * block - s.GetSize())) << limit;
  }
  PlotSeries unbounded;
  for (std::size_t i = 0; i < 3 * block; ++i) unbounded.AddData(static_cast<double>(i), 1, false);
  EXPECT_EQ(unbounded.GetSize(), 3 * block);
}

}  // namespace velmora::plot_series_test
