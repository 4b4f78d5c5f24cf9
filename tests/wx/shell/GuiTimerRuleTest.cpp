#include "wx/shell/GuiTimerRule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora::gui_timer_rule_test {

// The ticks among the first n on which each duty ran, as "p", "s", "a"
// (paint) and "m" strings of tick numbers.
struct Due {
  std::vector<uint32_t> plot, spectrum, paint, map;
};

Due RunTicks(const GuiTimerPeriods& periods, uint32_t n) {
  int64_t second = 1000;
  GuiTimerRule rule([&] { return second; });
  Due due;
  for (uint32_t i = 0; i < n; ++i) {
    const GuiTimerTick tick = rule.Tick(periods);
    if (tick.plot) due.plot.push_back(tick.count);
    if (tick.spectrum) due.spectrum.push_back(tick.count);
    if (tick.paint) due.paint.push_back(tick.count);
    if (tick.map) due.map.push_back(tick.count);
  }
  return due;
}

std::vector<uint32_t> Every(uint32_t step, uint32_t n) {
  std::vector<uint32_t> ticks;
  for (uint32_t c = step; c <= n; c += step) ticks.push_back(c);
  return ticks;
}

TEST(GuiTimerRule, DutiesFollowTheirPeriodsInTicks) {
  struct Case {
    const char* name;
    GuiTimerPeriods periods;
    uint32_t plot, spectrum, paint, map;  // every how many ticks
  };
  const Case cases[] = {
      {"defaults", {}, 2, 20, 1, 8},
      // Plot data faster than the tick runs on every tick.
      {"plot below the tick", {25, 10, 500, 25, 200}, 1, 20, 1, 8},
      // Painting slower than the plot data still paints at the plot period.
      {"paint above plot", {25, 50, 500, 200, 200}, 2, 20, 2, 8},
      // A tick period below 1 divides nothing: it counts as 25 ms.
      {"tick period 0", {0, 50, 500, 25, 200}, 2, 20, 1, 8},
      {"tick period -3", {-3, 50, 500, 25, 200}, 2, 20, 1, 8},
      {"10 ms ticks", {10, 50, 500, 25, 200}, 5, 50, 2, 20},
      // Periods that are no multiple of the tick round down.
      {"uneven", {25, 60, 510, 30, 210}, 2, 20, 1, 8},
  };
  constexpr uint32_t n = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Due due = RunTicks(c.periods, n);
    EXPECT_EQ(due.plot, Every(c.plot, n));
    EXPECT_EQ(due.spectrum, Every(c.spectrum, n));
    EXPECT_EQ(due.paint, Every(c.paint, n));
    EXPECT_EQ(due.map, Every(c.map, n));
  }
}

TEST(GuiTimerRule, TheFirstTickOfEachCalendarSecondRunsTheSecondsWork) {
  int64_t now = 1'700'000'000;
  GuiTimerRule rule([&] { return now; });
  std::vector<bool> runs;
  const auto tick = [&] {
    const GuiTimerTick t = rule.Tick({});
    EXPECT_EQ(t.now, now);
    runs.push_back(t.newSecond);
  };
  tick();  // the last second starts at 0: the first tick runs it
  tick();
  tick();
  now += 1;
  tick();
  tick();
  now += 5;  // a jump forward runs it once
  tick();
  now -= 10;  // so does a step back
  tick();
  tick();
  EXPECT_EQ(runs, (std::vector<bool>{true, false, false, true, false, true, true, false}));
  EXPECT_EQ(rule.GetCount(), 8u);
}

// Sleeping over the ticks without a duty must not move any duty off its
// tick: a rule that sleeps as TicksToNextWork says runs the plot, spectrum
// and map duties on the ticks a rule woken every tick runs them, and wakes
// for paint steps exactly when the paint work asked for has them.
TEST(GuiTimerRule, SleepingOverTicksWithoutWorkKeepsEveryDutyOnItsTick) {
  struct Case {
    const char* name;
    GuiTimerPeriods periods;
    std::vector<uint32_t> paintWorkSteps;  // the paint steps that find work
    uint32_t wakes;                        // ticks run among the first 400
  };
  const Case cases[] = {
      // Plot data every second tick: the ticks between are slept over (the
      // first tick always runs).
      {"defaults", {}, {}, 201},
      // A paint step with work wakes its tick, even between the plot ticks.
      {"defaults, paint work", {}, {7, 9, 100}, 203},
      // Nothing due for long: the sleep ends after 100 ms all the same
      // (ticks 1, 5, ..., 37, then the plot tick 40 and every 4th after it).
      {"slow duties", {25, 1000, 5000, 25, 5000}, {}, 101},
      // A tick longer than the longest sleep wakes on every tick.
      {"200 ms ticks", {200, 200, 1000, 200, 200}, {}, 400},
      // Painting every 50 ms with plot data every 100 ms: the paint steps
      // count in 50 ms, so step 3 is tick 6.
      {"paint 50, plot 100", {25, 100, 500, 50, 200}, {3}, 102},
  };
  constexpr uint32_t n = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Due everyTick = RunTicks(c.periods, n);
    int64_t second = 1000;
    GuiTimerRule rule([&] { return second; });
    Due woken;
    uint32_t wakes = 0;
    std::vector<uint32_t> paintedWithWork;
    const auto hasWork = [&](uint32_t step) {
      return std::find(c.paintWorkSteps.begin(), c.paintWorkSteps.end(), step) !=
             c.paintWorkSteps.end();
    };
    while (rule.GetCount() < n) {
      const GuiTimerTick tick = rule.Tick(c.periods);
      ++wakes;
      if (tick.plot) woken.plot.push_back(tick.count);
      if (tick.spectrum) woken.spectrum.push_back(tick.count);
      if (tick.map) woken.map.push_back(tick.count);
      if (tick.paint && hasWork(tick.paintStep)) paintedWithWork.push_back(tick.paintStep);
      const uint32_t ticks = rule.TicksToNextWork(c.periods, hasWork);
      ASSERT_GE(ticks, 1u);
      rule.Skip(ticks - 1);
    }
    EXPECT_EQ(woken.plot, everyTick.plot);
    EXPECT_EQ(woken.spectrum, everyTick.spectrum);
    EXPECT_EQ(woken.map, everyTick.map);
    EXPECT_EQ(paintedWithWork, c.paintWorkSteps);
    EXPECT_EQ(wakes, c.wakes);
  }
}

TEST(GuiTimerRule, DivisorsBelowOneCountAsTheirDefaults) {
  EXPECT_EQ(GuiTimerRule::TickPeriod(0), 25u);
  EXPECT_EQ(GuiTimerRule::TickPeriod(-1), 25u);
  EXPECT_EQ(GuiTimerRule::TickPeriod(40), 40u);
  EXPECT_EQ(GuiTimerRule::StatsPeriod(0), 1u);
  EXPECT_EQ(GuiTimerRule::StatsPeriod(-7), 1u);
  EXPECT_EQ(GuiTimerRule::StatsPeriod(3), 3u);
}

}  // namespace velmora::gui_timer_rule_test
