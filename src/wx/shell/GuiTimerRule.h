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
//
// A tick with no duty to run is not woken for: the timer sleeps over it
// (TicksToNextWork), and the rule counts it as if it had run, so the duties
// keep their ticks. Most ticks have no duty (painting every 25 ms while the
// plots take data every 50 ms, and a window renders only on its turn), and
// each wake-up of the GUI thread costs more than the check
// (scripts/measure-cpu.sh --nodes 1 --rate 100).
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
  uint32_t paintStep = 0;  // with paint: the paint steps so far, this one included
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

  // When to wake next: the ticks from now (1 is the next) up to the first
  // whose plot, spectrum or map duty is due, or whose paint duty finds work
  // (`paintWork(step)`, asked with the paint step's number), at most
  // kMostSleepMs ahead, so that the seconds' work stays near the second.
  static constexpr uint32_t kMostSleepMs = 100;
  uint32_t TicksToNextWork(const GuiTimerPeriods& periods,
                           const std::function<bool(uint32_t)>& paintWork) const;
  // Counts ticks slept over as run.
  void Skip(uint32_t ticks) { count_ += ticks; }

  static uint32_t TickPeriod(int32_t stored) { return stored < 1 ? 25u : uint32_t(stored); }
  static uint32_t StatsPeriod(int32_t stored) { return stored < 1 ? 1u : uint32_t(stored); }

private:
  // The duties due on tick `count`.
  static GuiTimerTick Due(const GuiTimerPeriods& periods, uint32_t count);

  Clock clock_;
  uint32_t count_ = 0;
  int64_t lastSecond_ = 0;
};
