/*
 * Checks how samples become curve points: gaps that break the line, status values drawn as steps,
 * and blocks of values spread back in time from one timestamp. Each test wraps a PlotSeries in a
 * PlotPointListOf, adds points through the wrapper and then reads the series itself, so the series
 * must outlive its wrapper. The order of the calls matters, because the rules look at the points
 * already stored to decide what to add, hold or overwrite.
 */
#include "wx/shell/PlotPointRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "wx/plot/PlotSeries.h"

namespace velmora::plot_point_rules_test {

using namespace plot_point_rules;

// The curve's points; NaN y printed as a gap.
std::vector<std::pair<double, double>> Points(PlotSeries& series) {
  // A gap's NaN is copied as it is, and NaN never equals itself. Whole-vector comparisons
  // therefore work only for curves without gaps; IsGap tests the others.
  std::vector<std::pair<double, double>> points;
  for (size_t i = 0; i < series.GetSize(); ++i) points.emplace_back(series.GetX(i), series.GetY(i));
  return points;
}

bool IsGap(PlotSeries& series, size_t i) { return std::isnan(series.GetY(i)); }

TEST(PlotPointRules, GapsBreakTheLineOnce) {
  PlotSeries series;
  PlotPointListOf<PlotSeries> points(series);
  points.Add(0, 1, false);
  AddGap(points, 1);
  AddGap(points, 1.5);  // a second gap in a row is not stored
  points.Add(2, 3, false);
  ASSERT_EQ(series.GetSize(), 3u);
  EXPECT_TRUE(IsGap(series, 1));
  // The stored gap keeps the time of the first call, 1, and is not moved to 1.5.
  EXPECT_EQ(series.GetX(1), 1);
}

TEST(PlotPointRules, StatusValuesAreDrawnAsStepsThatEndAfterTheirInterval) {
  struct Case {
    const char* name;
    std::optional<double> statusInterval;
    double silentAt;
    bool extended;
  };
  // The allowed silence is the status interval plus 0.1 s, or 10.1 s when no interval is known.
  // The limit itself is already too late: with 2 s, 2.05 still extends the step and 2.1 does not.
  const Case cases[] = {
      {"configuration unknown: 10.1 s, within", std::nullopt, 10.0, true},
      {"configuration unknown: 10.1 s, past", std::nullopt, 10.2, false},
      {"interval 2 s: 2.1 s, within", 2.0, 2.05, true},
      {"interval 2 s: 2.1 s, past", 2.0, 2.1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotSeries series;
    PlotPointListOf<PlotSeries> points(series);
    AddStep(points, 0, 40);  // the first value: nothing to hold
    ASSERT_EQ(Points(series), (std::vector<std::pair<double, double>>{{0, 40}}));
    ExtendStep(points, c.silentAt, 0, StepInterval(c.statusInterval));
    EXPECT_EQ(series.GetSize(), c.extended ? 2u : 1u);
    if (c.extended) {
      EXPECT_EQ(series.GetY(1), 40);
    }
  }
}

TEST(PlotPointRules, AStepHoldsTheLastValueUpToTheNewOne) {
  PlotSeries series;
  PlotPointListOf<PlotSeries> points(series);
  AddStep(points, 0, 40);
  AddStep(points, 1, 39);
  // The second value adds two points at time 1: the corner that holds 40, then the drop to 39.
  EXPECT_EQ(Points(series), (std::vector<std::pair<double, double>>{{0, 40}, {1, 40}, {1, 39}}));
  // After a gap the line does not climb back to the value before it, but
  // the silent extension holds the value from before the gap.
  AddGap(points, 2);
  // The last value came at 1, so at 3 the silence is 2 s, within 10.1. The search for the value to
  // hold has to step over the gap's NaN at index 3 to find 39 at index 2.
  ExtendStep(points, 3, 1, 10.1);
  ASSERT_EQ(series.GetSize(), 5u);
  EXPECT_EQ(series.GetX(4), 3);
  EXPECT_EQ(series.GetY(4), 39);
  PlotSeries other;
  PlotPointListOf<PlotSeries> afterGap(other);
  AddGap(afterGap, 0);
  // With only a gap before it, the value has nothing to hold, so one point is added and not two.
  AddStep(afterGap, 1, 5);
  ASSERT_EQ(other.GetSize(), 2u);
  EXPECT_EQ(other.GetY(1), 5);
  // Nothing to extend on an empty curve.
  PlotSeries empty;
  PlotPointListOf<PlotSeries> none(empty);
  // One second of silence is within the limit, so only the empty curve stops the extension.
  ExtendStep(none, 1, 0, 10.1);
  EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(PlotPointRules, ImaValuesSpreadBackOverTheirInterval) {
  PlotSeries series;
  PlotPointListOf<PlotSeries> points(series);
  const auto value = [](size_t k) -> std::optional<double> { return 10.0 + k; };
  // Value k lies at 1000 - (5 - k) × 10: the first at 950, the last at the sample's own time.
  AddIma(points, 1000, 6, 10, value);
  EXPECT_EQ(Points(series),
            (std::vector<std::pair<double, double>>{
                {950, 10}, {960, 11}, {970, 12}, {980, 13}, {990, 14}, {1000, 15}}));
}

TEST(PlotPointRules, AnImaSampleOverwritesTheGapItsLossPutBeforeIt) {
  struct Case {
    const char* name;
    size_t n;
    double gapAt;
    bool replaced;
  };
  // The window is the number of values times the interval plus 0.1 s, here 6 × 10 + 0.1. A gap at
  // 1939.95 is inside it and one at 1939.8 is not.
  const Case cases[] = {
      {"six values, gap within 60.1 s", 6, 2000 - 60.05, true},
      {"six values, gap older than 60.1 s", 6, 2000 - 60.2, false},
      {"one value, gap at the sample", 1, 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotSeries series;
    PlotPointListOf<PlotSeries> points(series);
    points.Add(1000, 1, false);
    AddGap(points, c.gapAt);
    AddIma(points, 2000, c.n, 10, [](size_t k) -> std::optional<double> { return double(k); });
    // An overwritten gap gives its place to the first new value: 1 + 6 = 7 points. A gap that
    // stays adds one more, 8.
    const size_t expected = 1 + c.n + (c.replaced ? 0 : 1);
    ASSERT_EQ(series.GetSize(), expected);
    EXPECT_EQ(IsGap(series, 1), !c.replaced);
    EXPECT_EQ(series.GetX(expected - 1), 2000);
  }
  // Absent values leave their places out.
  PlotSeries series;
  PlotPointListOf<PlotSeries> points(series);
  // The middle value would lie at 99. Its absence neither shifts the others nor inserts a gap, so
  // the line runs straight from 98 to 100.
  AddIma(points, 100, 3, 1, [](size_t k) -> std::optional<double> {
    if (k == 1) return std::nullopt;
    return double(k);
  });
  EXPECT_EQ(Points(series), (std::vector<std::pair<double, double>>{{98, 0}, {100, 2}}));
}

}  // namespace velmora::plot_point_rules_test
