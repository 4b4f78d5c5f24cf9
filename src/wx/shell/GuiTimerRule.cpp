/*
 * Tick and TicksToNextWork both get their duties from Due, which keeps no state, so a look ahead
 * matches the later tick while the periods stay the same.
 */
#include "wx/shell/GuiTimerRule.h"

#include <algorithm>
#include <ctime>
#include <utility>

GuiTimerRule::GuiTimerRule(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

GuiTimerTick GuiTimerRule::Tick(const GuiTimerPeriods& periods) {
  GuiTimerTick tick = Due(periods, ++count_);
  tick.now = clock_();
  // Compares for any difference, so a clock set back also starts a new second.
  tick.newSecond = tick.now != lastSecond_;
  lastSecond_ = tick.now;
  return tick;
}

uint32_t GuiTimerRule::TicksToNextWork(const GuiTimerPeriods& periods,
                                       const std::function<bool(uint32_t)>& paintWork) const {
  const uint32_t most = std::max(kMostSleepMs / TickPeriod(periods.timer), 1u);
  uint32_t ticks = 1;
  // The last tick is returned untested: at 25 ms `most` is 4, and only ticks 1 to 3 are checked.
  for (; ticks < most; ++ticks) {
    const GuiTimerTick next = Due(periods, count_ + ticks);
    if (next.plot || next.spectrum || next.map) break;
    if (next.paint && paintWork(next.paintStep)) break;
  }
  return ticks;
}

GuiTimerTick GuiTimerRule::Due(const GuiTimerPeriods& periods, uint32_t count) {
  GuiTimerTick tick;
  tick.count = count;
  const uint32_t t = TickPeriod(periods.timer);
  const uint32_t plot = std::max(static_cast<uint32_t>(periods.plot), t);
  const uint32_t spectrum = std::max(static_cast<uint32_t>(periods.spectrum), t);
  const uint32_t paint = std::min(std::max(static_cast<uint32_t>(periods.paint), t), plot);
  const uint32_t map = std::max(static_cast<uint32_t>(periods.map), t);
  // The clamps above keep each period at least t, so the divisor is never 0. It rounds down: 60 ms
  // at t = 25 runs every 2 ticks, or 50 ms.
  const auto due = [&](uint32_t period) { return tick.count % (period / t) == 0; };
  tick.plot = due(plot);
  tick.spectrum = due(spectrum);
  tick.paint = due(paint);
  if (tick.paint) tick.paintStep = count / (paint / t);
  tick.map = due(map);
  return tick;
}
