/*
 * Checks the arithmetic that turns an axis range into tick values, label intervals and label
 * texts. A step is chosen for the range, the layout functions widen it until ticks stand far
 * enough apart in pixels and then decide how many ticks share one label, and the format functions
 * write the values by mode. Inputs are plain numbers, with scale in pixels per axis unit, so the
 * rows can be recomputed by hand.
 */
#include "wx/plot/PlotTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmora::plot_ticks_test {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The step is a tenth of the span rounded to one leading digit: 1234 gives 123.4, hence 100, and
// 96 gives 9.6, hence 10. Integer axes never go below 1, and a zero or negative span falls back to
// 0.1. Decimals follow the span, not the step: spans 10 and 11 both step by 1 but show 1 and 0
// decimals.
TEST(PlotTicks, DecimalStepFollowsTheSpan) {
  const struct {
    double span;
    bool integer;
    double step;
    int decimals;
  } cases[] = {
      {7, false, 0.7, 1},  {7, true, 1, 0},    {100, false, 10, 0},   {0.05, false, 0.005, 3},
      {10, false, 1, 1},   {11, false, 1, 0},  {1234, false, 100, 0}, {0, false, 0.1, 1},
      {-3, false, 0.1, 1}, {0.05, true, 1, 0}, {96, false, 10, 0},
  };
  for (const auto& c : cases) {
    const PlotStep s = PlotDecimalStep(c.span, c.integer);
    // The tolerance scales with the step, so 0.005 is held as tightly as 100.
    EXPECT_NEAR(s.step, c.step, c.step * 1e-12) << c.span;
    EXPECT_EQ(s.decimals, c.decimals) << c.span;
  }
}

TEST(PlotTicks, DegenerateSpansDrawNoTicks) {
  const struct {
    double bottom, top, scale;
  } cases[] = {
      {0, kInf, 10},                                                // an infinite span
      {-kInf, kInf, 10}, {kNaN, 1, 10},           {0, 2e-323, 10},  // the step underflows to 0
      {0, 1, 0},                                                    // no pixels per unit
      {0, 1, kNaN},      {-1e308, 1e308, 1e-300},                   // the span itself overflows
  };
  for (const auto& c : cases) {
    // Both axes get the same ranges because each has its own tick loop, and a step of zero,
    // infinity or NaN would keep such a loop from ending properly.
    const PlotTickLayout y = LayoutYTicks(c.bottom, c.top, c.scale, 24, false);
    EXPECT_TRUE(y.values.empty()) << c.bottom << " " << c.top << " " << c.scale;
    const PlotXRange range = PlotXCoarseRange(0, c.bottom, c.top, false, 0, false, 0);
    const PlotTickLayout x = LayoutXCoarseTicks(range, c.scale, 15, 40);
    EXPECT_TRUE(x.values.empty()) << c.bottom << " " << c.top << " " << c.scale;
  }
}

TEST(PlotTicks, TickLoopsEndWhereValuesStopAdvancing) {
  // Around 1e17 neighbouring doubles are 16 apart: a step of 0.4 adds nothing.
  const double at = 1e17;
  const PlotTickLayout y = LayoutYTicks(at, at + 4, 100, 24, false);
  EXPECT_GE(y.values.size(), 1u);
  EXPECT_LE(y.values.size(), static_cast<std::size_t>(kMaxPlotTicks));
  for (int mode = 0; mode <= 5; ++mode) {
    const PlotXRange range = PlotXCoarseRange(mode, at, at + 4, false, 0, false, 0);
    const PlotTickLayout x = LayoutXCoarseTicks(range, 200, 15, 40);
    EXPECT_LE(x.values.size(), static_cast<std::size_t>(kMaxPlotTicks)) << mode;
  }
  // A locked end far beyond the view would ask for billions of ticks.
  const PlotXRange locked = PlotXCoarseRange(0, 0, 10, false, 0, true, 1e12);
  // The view of 0 to 10 asks for a step of 1, so a locked end at 1e12 would need about 1e12 ticks;
  // the count must stop exactly at the cap.
  EXPECT_EQ(LayoutXCoarseTicks(locked, 94, 15, 40).values.size(),
            static_cast<std::size_t>(kMaxPlotTicks));
}

// The 24 is the least distance between labels in pixels: ticks 10 pixels apart need every third
// one labelled, 30 pixels. The end ticks need not match the range: -0.015 lies below -0.013, and
// 5.6 stops short of 7 because the next tick would be 8.4.
TEST(PlotTicks, YTicksSpreadAndLabel) {
  const struct {
    double bottom, top, scale;
    bool integer;
    double spacing;
    int labelEvery;
    double first, last;
  } cases[] = {
      // 0 to 7 over 460 pixels: step 0.7, 46 pixels apart, every one labelled.
      {0, 7, 460.0 / 7, false, 0.7, 1, 0, 7},
      {0, 7, 460.0 / 7, true, 1, 1, 0, 7},
      // 0 to 100 over 100 pixels: step 10 is 10 pixels, labels every third.
      {0, 100, 1, false, 10, 3, 0, 100},
      // Crowded: 0.7 is only 2.8 pixels, so the spacing doubles twice.
      {0, 7, 4, false, 2.8, 3, 0, 5.6},
      {-0.013, 0.037, 9200, false, 0.005, 1, -0.015, 0.04},
  };
  for (const auto& c : cases) {
    const PlotTickLayout t = LayoutYTicks(c.bottom, c.top, c.scale, 24, c.integer);
    EXPECT_NEAR(t.spacing, c.spacing, 1e-9) << c.top;
    EXPECT_EQ(t.labelEvery, c.labelEvery) << c.top;
    ASSERT_FALSE(t.values.empty()) << c.top;
    EXPECT_NEAR(t.values.front(), c.first, 1e-9) << c.top;
    EXPECT_NEAR(t.values.back(), c.last, 1e-9) << c.top;
  }
}

// Ticks must be at least 15 pixels apart. In mode 3 at 1.5 pixels a second the spacing doubles
// through 2, 4 and 8 (12 pixels) to 16 (24 pixels), and labels 80 pixels wide then fit on every
// fourth tick, 96 pixels.
TEST(PlotTicks, XCoarseTicksByMode) {
  const struct {
    int mode;
    double lo, hi, scale;
    double labelPixels;
    double spacing;
    int labelEvery;
    int decimals;
  } cases[] = {
      {0, 0, 100, 9.4, 40, 10, 1, 0},  // 94 pixels a step
      {0, 0, 100, 2, 40, 10, 2, 0},    // 20 pixels a step: labels every 40
      {2, 0, 60, 15, 80, 1, 6, 0},     // seconds: one-second ticks
      {3, 0, 600, 1.5, 80, 16, 4, 0},  // doubled until 15 pixels apart
      {5, 0, 8, 100, 80, 1, 1, 1},
  };
  for (const auto& c : cases) {
    const PlotXRange range = PlotXCoarseRange(c.mode, c.lo, c.hi, false, 0, false, 0);
    EXPECT_EQ(range.decimals, c.decimals) << c.mode;
    const PlotTickLayout t = LayoutXCoarseTicks(range, c.scale, 15, c.labelPixels);
    EXPECT_NEAR(t.spacing, c.spacing, 1e-9) << c.mode << " " << c.scale;
    EXPECT_EQ(t.labelEvery, c.labelEvery) << c.mode << " " << c.scale;
    ASSERT_FALSE(t.values.empty());
    // The x ticks must cover the whole view, so the outer ones may lie outside it.
    EXPECT_LE(t.values.front(), c.lo);
    EXPECT_GE(t.values.back(), c.hi);
    // Labelled ticks fall on multiples of the label step.
    const double labelStep = t.spacing * t.labelEvery;
    // Labels start at the first tick, which therefore has to be a multiple itself. std::remainder
    // measures to the nearest multiple, so a value a rounding error below one still gives nearly
    // 0.
    for (std::size_t i = 0; i < t.values.size(); i += t.labelEvery)
      EXPECT_NEAR(std::remainder(t.values[i], labelStep), 0, 1e-9) << t.values[i];
  }
}

// Fine ticks need mode 2 or 3 and at least 150 pixels per unit.
TEST(PlotTicks, FineTimeTicks) {
  const struct {
    int mode;
    double scale;
    bool fine;
  } cases[] = {{2, 150, true},  {3, 151, true},  {2, 149.9, false}, {0, 500, false},
               {1, 500, false}, {4, 500, false}, {5, 500, false}};
  for (const auto& c : cases) EXPECT_EQ(UsesFinePlotXTicks(c.mode, c.scale), c.fine) << c.mode;

  // A "Time (s)" plot 940 pixels wide: ten ticks from the right edge leftward.
  const PlotFineTicks ticks = LayoutXFineTicks(60, 1000, 100);
  // Ticks are a tenth of the width apart, 94 pixels, and run from right to left, so the last is
  // 1000 - 9 * 94 = 154 and the left edge at 60 gets none.
  ASSERT_EQ(ticks.columns.size(), 10u);
  EXPECT_EQ(ticks.columns.front(), 1000);
  EXPECT_EQ(ticks.columns.back(), 154);
  EXPECT_EQ(ticks.labelEvery, 2);  // 94 pixels apart, labels need 100
  EXPECT_TRUE(LayoutXFineTicks(60, 60, 100).columns.empty());

  const struct {
    double span;
    int decimals;
  } decimals[] = {{6, 1}, {10, 0}, {0.5, 2}, {0.02, 3}, {100, 0}, {0, 15}};
  // Decimals come from a tenth of the span, 0.05 needing 2, and a zero span gives 15. Unlike
  // PlotDecimalStep, a span of 10 gives 0 here.
  for (const auto& d : decimals) EXPECT_EQ(PlotFineDecimals(d.span), d.decimals) << d.span;
  EXPECT_DOUBLE_EQ(TruncateToDecimals(12.3456, 2), 12.34);
  // Cutting goes toward zero; rounding down would give -12.4.
  EXPECT_DOUBLE_EQ(TruncateToDecimals(-12.3456, 1), -12.3);
}

// Mode 4 lets hours run past a day while mode 5 wraps, so 90061 seconds is 25:01:01 in one and
// 01:01:01 in the other. Fractions of a second are cut off in mode 4, and 1e300 is held at 9e15
// seconds.
TEST(PlotTicks, XLabelsByMode) {
  const struct {
    int mode;
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {3, 0, 0, "0:00"},         {3, 75, 0, "1:15"},
      {3, -75, 0, "-1:15"},      {3, 3599, 0, "59:59"},
      {3, 7.25, 2, "0:7.25"},    {4, 90061, 0, "25:01:01"},
      {4, -3661, 0, "-1:01:01"}, {4, 59.9, 0, "00:00:59"},
      {5, 90061, 0, "01:01:01"}, {5, 0, 0, "00:00:00"},
      {0, 2.5, 1, "2.5"},        {2, 12, 0, "12"},
      {1, 20, 0, "20dB"},        {4, 1e300, 0, "2500000000000:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatPlotXLabel(c.mode, c.value, c.decimals), c.text) << c.mode << " " << c.value;
  EXPECT_EQ(FormatPlotYLabel(1, -3, 1), "-3.0dB");
  EXPECT_EQ(FormatPlotYLabel(0, 0.7, 1), "0.7");
  EXPECT_EQ(FormatPlotYLabel(7, 2, 0), "2");
}

// Counts formatter calls made through the cache; direct calls to FormatPlotYLabel leave it alone.
int plotTicksFormats = 0;
wxString CountedYLabel(int mode, double value, int decimals) {
  ++plotTicksFormats;
  return FormatPlotYLabel(mode, value, decimals);
}

TEST(PlotTicks, LabelTextsAreFormattedOnceAndStayRight) {
  PlotLabelTexts texts(CountedYLabel);
  plotTicksFormats = 0;
  EXPECT_EQ(texts.Text(0, 0.7, 1), "0.7");
  EXPECT_EQ(texts.Text(0, 0.7, 1), "0.7");
  EXPECT_EQ(plotTicksFormats, 1);
  // Mode, decimals and value each make another text.
  EXPECT_EQ(texts.Text(1, 0.7, 1), "0.7dB");
  EXPECT_EQ(texts.Text(0, 0.7, 2), "0.70");
  EXPECT_EQ(texts.Text(0, 0.8, 1), "0.8");
  // One format from the repeated text above plus one for each of the three changed keys.
  EXPECT_EQ(plotTicksFormats, 4);
  // Many more than are kept: every text is still its value's.
  for (int round = 0; round < 2; ++round) {
    // The second round asks for values that may have been pushed out meanwhile; only the texts are
    // compared, since how many are kept is not fixed here.
    for (int i = 0; i < 1000; ++i)
      ASSERT_EQ(texts.Text(0, i * 0.5, 1), FormatPlotYLabel(0, i * 0.5, 1)) << i;
  }
  EXPECT_EQ(texts.Text(0, 0.7, 1), "0.7");
}

TEST(PlotTicks, FrequencyEndLabels) {
  const struct {
    double decibels;
    const char* text;
  } cases[] = {{10, "10 Hz"}, {30, "1000 Hz"}, {0, "1 Hz"}, {3, "2 Hz"}, {-20, "0.01 Hz"}};
  // The value is ten times the base-10 logarithm of the frequency: 3 gives 10^0.3, about 1.995,
  // shown as 2 Hz.
  for (const auto& c : cases) EXPECT_EQ(PlotFrequencyLabel(c.decibels), c.text) << c.decibels;
}

}  // namespace velmora::plot_ticks_test
