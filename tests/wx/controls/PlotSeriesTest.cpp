/*
 * Checks how PlotSeries stores points, keeps bounds and reads points back in order. Adding and
 * scanning are separate steps: AddData leaves the bounds alone until UpdateBounds runs, and Fill
 * does both for the tests that need no finer control. Rewind sets where a reading pass starts, and
 * GetNextXY then advances it one point per call.
 */
#include "wx/controls/PlotSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmora::plot_series_test {

// A NaN y is a gap. It is unequal even to itself, so vectors that may hold one go through
// SameValues.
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
  // A run of NaNs shrinks to one, also at either end: the first case goes from five values to
  // three.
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
  // Replaces (2, 8), which the scan above has already counted. The next scan must read this slot
  // again, or xmax would stay 2 and ymax 8.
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
  // The extremes 10 and 1 are both among the dropped points, so old y bounds can be told from the
  // 2 to 3 of the points kept.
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
  // The range is the smallest nonzero distance between neighbours: 0, 0.5, 0.5, 2 has steps 0.5, 0
  // and 1.5, which gives 0.5; 5, -1, 4 has 6 and 5, which gives 5.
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
  // The gap's x counts, though its NaN stays out of the y bounds.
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
  // SetData scans equal lengths itself, so no UpdateBounds call is needed.
  s.SetData({1, 2}, {5, 6});
  ASSERT_TRUE(s.GetBounds(xmin, xmax, ymin, ymax));
  EXPECT_EQ(ymin, 5);
  EXPECT_EQ(ymax, 6);
}

TEST(PlotSeries, OutOfRangeReadsGiveZero) {
  PlotSeries s;
  Fill(s, {4, 5});
  // The last index is the largest size_t; a check that added 1 to it would wrap to 0 and let it
  // through.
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
  // Reading starts at the last point with x below the given one: 5.5 gives 5, but 5 gives 4. With
  // none below, as for -1, it starts at the first point.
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
  // Taken before the append and passed as the limit, so x = 10 stays unread.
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

}  // namespace velmora::plot_series_test
