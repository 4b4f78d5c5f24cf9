/*
 * Checks, against tables of plain numbers, the arithmetic that sizes a plot's sample buffer,
 * bounds the points a curve keeps, picks the first fetched sample to draw and reacts to timestamps
 * that run backwards. No test needs a window or a sensor, and none leaves state behind for
 * another.
 */
#include "wx/shell/PlotFetchRules.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmora::plot_fetch_rules_test {

using namespace plot_fetch_rules;

TEST(PlotFetchRules, BufferSizesFollowTheHighestRate) {
  struct Case {
    uint32_t rate;
    int32_t history;
    uint32_t buffer;
    uint32_t maxFetch;
  };
  // The buffer is rate times history, at least 10000: 1000 × 60 gives 60000. A history of -1 wraps
  // to a huge unsigned product, which ends at INT32_MAX.
  const Case cases[] = {
      {0, 10, 10000, 3200},         // no sensor configuration dialog
      {100, 10, 10000, 3200},       // both minimums
      {1000, 60, 60000, 3200},      //
      {10240, 10, 102400, 20480},   // no configuration known yet
      {1000, -1, INT32_MAX, 3200},  // compared as unsigned numbers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.history << " s");
    const BufferSizes sizes = ForRate(c.rate, c.history);
    EXPECT_EQ(sizes.buffer, c.buffer);
    EXPECT_EQ(sizes.maxFetch, c.maxFetch);
  }
}

TEST(PlotFetchRules, ACurveKeepsItsHistoryAtItsNodesRateWithinBounds) {
  const struct {
    double interval;
    int32_t history;
    uint32_t limit;
  } cases[] = {
      {0.001, 120, 120000},                               // 1 kHz, two minutes
      {0.005, 120, 24000},                                // 200 Hz
      {0.01, 20, 10000},                                  // never below 10000
      {0, 120, 120000},                                   // no interval known: 1 kHz
      {0.0001, 120, plot_fetch_rules::kMostCurvePoints},  // 10 kHz: the hard cap
      {0.001, -5, 10000},                                 // a negative history counts as none
      {1e-300, 120, plot_fetch_rules::kMostCurvePoints},  // a rate past counting
  };
  // In the last row 120 / 1e-300 fits no integer type, so the cap has to apply before the
  // conversion, which would otherwise be undefined.
  for (const auto& c : cases)
    EXPECT_EQ(plot_fetch_rules::CurvePointLimit(c.interval, c.history), c.limit)
        << c.interval << " " << c.history;
}

TEST(PlotFetchRules, APullFetchesAtLeastOneSampleAndPlotsTheNewest) {
  // The library gives nothing for a count of 0.
  EXPECT_EQ(MaxFetch(0), 3200u);
  EXPECT_EQ(MaxFetch(-2), 3200u);
  EXPECT_EQ(MaxFetch(1), 1u);
  EXPECT_EQ(MaxFetch(5000), 5000u);
  EXPECT_EQ(FirstPlotted(5, 10000), 0u);
  EXPECT_EQ(FirstPlotted(10000, 10000), 0u);
  // Of 12000 samples only the newest 10000 fit, so drawing starts at index 2000.
  EXPECT_EQ(FirstPlotted(12000, 10000), 2000u);
}

TEST(PlotFetchRules, TimeRunningBackMoreThanThreeSecondsClears) {
  struct Case {
    double newest;
    double last;
    bool advance;
    bool clear;
  };
  // Exactly 3 s back (7 after 10) changes nothing. 6.99 clears and also advances; if the last time
  // stayed at 10, a following 7.05 would still count as old.
  const Case cases[] = {
      {10.05, 10, true, false}, {10, 10, false, false}, {7, 10, false, false},
      {6.99, 10, true, true},   {0.5, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.newest << " after " << c.last);
    const Pull pull = OnNewest(c.newest, c.last);
    EXPECT_EQ(pull.advance, c.advance);
    EXPECT_EQ(pull.clear, c.clear);
  }
}

}  // namespace velmora::plot_fetch_rules_test
