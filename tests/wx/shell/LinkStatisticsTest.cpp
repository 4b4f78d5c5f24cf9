#include "wx/shell/LinkStatistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora::link_statistics_test {

TEST(LinkStatistics, EachSecondsLossIsTakenAgainstThePreviousSecond) {
  LinkStatistics stats;
  // The first second has nothing before it: the whole totals.
  stats.Update(5, 2, 98);
  LinkStatistics::Loss loss = stats.SecondLoss(5, false);
  EXPECT_EQ(loss.lost, 2u);
  EXPECT_DOUBLE_EQ(loss.percent, 2.0);
  // 10 of the next 100 lost.
  stats.Update(5, 12, 188);
  loss = stats.SecondLoss(5, false);
  EXPECT_EQ(loss.lost, 10u);
  EXPECT_DOUBLE_EQ(loss.percent, 10.0);
  // Nodes keep their own records.
  stats.Update(6, 0, 50);
  EXPECT_DOUBLE_EQ(stats.SecondLoss(6, false).percent, 0.0);
  EXPECT_DOUBLE_EQ(stats.SecondLoss(5, false).percent, 10.0);
}

TEST(LinkStatistics, ASilentNodeIsLostWhenExpectedAndUnknownOtherwise) {
  struct Case {
    const char* name;
    bool timedOut;
    bool secondIsNaN;
    double second;
    double period;
  };
  const Case cases[] = {
      // Expected to sample: the silent second is all loss, in the status
      // dialog and the legend alike.
      {"expected", true, false, 100.0, 100.0},
      // Not expected: no point in the status dialog, 0 % in the legend.
      {"not expected", false, true, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkStatistics stats;
    stats.Update(7, 0, 100);
    EXPECT_DOUBLE_EQ(stats.TakePeriodLoss(7, false), 0.0);
    stats.Update(7, 0, 100);  // nothing arrived in this second
    const LinkStatistics::Loss loss = stats.SecondLoss(7, c.timedOut);
    EXPECT_EQ(loss.lost, 0u);
    EXPECT_EQ(std::isnan(loss.percent), c.secondIsNaN);
    if (!c.secondIsNaN) {
      EXPECT_DOUBLE_EQ(loss.percent, c.second);
    }
    EXPECT_DOUBLE_EQ(stats.TakePeriodLoss(7, c.timedOut), c.period);
  }
}

TEST(LinkStatistics, ThePeriodLossSpansTheSecondsSinceTheLastBoundary) {
  LinkStatistics stats;
  stats.Update(1, 0, 100);
  EXPECT_DOUBLE_EQ(stats.TakePeriodLoss(1, false), 0.0);
  stats.Update(1, 5, 195);   // 5 of 100
  stats.Update(1, 25, 275);  // 20 of 100
  EXPECT_DOUBLE_EQ(stats.SecondLoss(1, false).percent, 20.0);
  EXPECT_DOUBLE_EQ(stats.TakePeriodLoss(1, false), 12.5);  // 25 of 200
  stats.Update(1, 25, 375);
  EXPECT_DOUBLE_EQ(stats.TakePeriodLoss(1, false), 0.0);
  // A reset of all node data starts every node over.
  stats.Clear();
  EXPECT_FALSE(stats.Has(1));
  stats.Update(1, 1, 9);
  EXPECT_DOUBLE_EQ(stats.SecondLoss(1, false).percent, 10.0);
}

TEST(LinkStatistics, TimeOutsAndBoundaries) {
  EXPECT_FALSE(LinkStatistics::IsTimedOut(0, 100, 0));  // no expectation
  EXPECT_FALSE(LinkStatistics::IsTimedOut(0.1, 100, 100));
  EXPECT_TRUE(LinkStatistics::IsTimedOut(0.1, 101, 100));
  EXPECT_FALSE(LinkStatistics::IsTimedOut(2, 102, 100));
  EXPECT_TRUE(LinkStatistics::IsTimedOut(2, 103, 100));
  // The statistics period divides: below 1 it counts as 1 second.
  EXPECT_TRUE(LinkStatistics::IsBoundary(17, 0));
  EXPECT_TRUE(LinkStatistics::IsBoundary(17, -4));
  EXPECT_TRUE(LinkStatistics::IsBoundary(17, 1));
  EXPECT_FALSE(LinkStatistics::IsBoundary(17, 5));
  EXPECT_TRUE(LinkStatistics::IsBoundary(20, 5));
}

TEST(LinkStatistics, TheSignalStrengthMeanIsTakenOncePerSecond) {
  LinkStatistics stats;
  EXPECT_FALSE(stats.TakeSignalMean(3));
  stats.AddSignalStrength(3, -60);
  stats.AddSignalStrength(3, -70);
  stats.AddSignalStrength(4, -50);
  EXPECT_DOUBLE_EQ(*stats.TakeSignalMean(3), -65.0);
  EXPECT_FALSE(stats.TakeSignalMean(3));
  stats.ClearSignalStrength();
  EXPECT_FALSE(stats.TakeSignalMean(4));
}

}  // namespace velmora::link_statistics_test
