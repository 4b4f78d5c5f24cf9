// The GUI timer's tick rule: which of the main window's periodic duties are
// due on a tick, and whether the tick is the first of a new calendar second.
// Window-free; the calendar clock is handed in so that tests step seconds by
// hand.
//
// A duty with period X runs on tick c when c mod (X div T) = 0, T being the
// tick period; X is never below T and painting never runs less often than
// the plot data. Periods are the stored signed settings read as unsigned
// numbers. The tick period and the statistics period divide, so a stored
// value below 1 counts as its default (25 ms, 1 s).
#pragma once

#include <cstdint>
#include <functional>

struct GuiTimerPeriods {
  int32_t timer = 25;      // guiTimerInterval
  int32_t plot = 50;       // plotUpdateInterval
  int32_t spectrum = 500;  // plotUpdateFFTinterval
  int32_t paint = 25;      // paintInterval
  int32_t map = 200;       // mapUpdateInterval
};

struct GuiTimerTick {
  uint32_t count = 0;  // this tick's number, the first being 1
  int64_t now = 0;     // calendar seconds read by this tick
  bool newSecond = false;
  bool plot = false;
  bool spectrum = false;
  bool paint = false;
  bool map = false;
};

class GuiTimerRule {
public:
  using Clock = std::function<int64_t()>;  // calendar time, whole seconds
  // Without a clock the system's calendar clock.
  explicit GuiTimerRule(Clock clock = {});

  // Counts the tick, reads the clock and tells what is due.
  GuiTimerTick Tick(const GuiTimerPeriods& periods);
  uint32_t GetCount() const { return count_; }

  static uint32_t TickPeriod(int32_t stored) { return stored < 1 ? 25u : uint32_t(stored); }
  static uint32_t StatsPeriod(int32_t stored) { return stored < 1 ? 1u : uint32_t(stored); }

private:
  Clock clock_;
  uint32_t count_ = 0;
  int64_t lastSecond_ = 0;
};
