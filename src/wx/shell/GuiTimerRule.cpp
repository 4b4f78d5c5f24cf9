/*
 * Counts ticks and turns each period into a whole number of ticks, then compares the clock with
 * the previous tick's second.
 */
#include "wx/shell/GuiTimerRule.h"

#include <algorithm>
#include <ctime>
#include <utility>

GuiTimerRule::GuiTimerRule(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

GuiTimerTick GuiTimerRule::Tick(const GuiTimerPeriods& periods) {
  GuiTimerTick tick;
  tick.count = ++count_;
  const uint32_t t = TickPeriod(periods.timer);
  const uint32_t plot = std::max(static_cast<uint32_t>(periods.plot), t);
  const uint32_t spectrum = std::max(static_cast<uint32_t>(periods.spectrum), t);
  const uint32_t paint = std::min(std::max(static_cast<uint32_t>(periods.paint), t), plot);
  const uint32_t map = std::max(static_cast<uint32_t>(periods.map), t);
  // The division rounds down: with a 25 ms tick, 50 and 60 both run on every second tick. Each
  // period was raised to at least `t`, so the divisor is never 0.
  const auto due = [&](uint32_t period) { return tick.count % (period / t) == 0; };
  tick.plot = due(plot);
  tick.spectrum = due(spectrum);
  tick.paint = due(paint);
  tick.map = due(map);
  tick.now = clock_();
  tick.newSecond = tick.now != lastSecond_;
  lastSecond_ = tick.now;
  return tick;
}
