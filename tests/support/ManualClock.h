#pragma once
// The tests' one manual clock: installed as the library's clock (data/Clock.h)
// while it lives, its time moves only when the test moves it. It serves every
// user of the clock at once:
// - the strand ticks (io/StrandTicks: the transport's ticks, the firmware
//   update's paced ones): the clock times them itself; every step of Advance
//   hands the ticks that became due to their loops (one handler a loop, each
//   tick run on its own strand) and returns once they have run (on every
//   loop); a tick due between two steps runs on the later one;
// - the Asio timers (DeadlineTimer): after every step of Advance the I/O loop
//   the clock settles ("Serial" unless told otherwise, "Replay" for replay
//   ticks, "FFT" for spectra) has run every handler that became due, so a
//   test sees the effects of a step as soon as Advance returns;
// - the sleeping threads (flash transfers, fills, RemoveAll's wait): every
//   step wakes them; a sleep also ends when its wakeup is interrupted;
// - texts: its time 0 (the time it starts at) shows as 2024-01-01 00:00:00 UTC.
// No sleeps, no real waiting. The clock is a seam of the context
// (io/Context.h): making it makes a test context with it current
// (ContextScope: what the test left of the library is torn down), and its
// end ends that context, whose teardown waits (for closing links, flash and
// fill workers) then last real time, as nobody moves the clock any more.
// Declare it before the objects that use the clock (so it goes after them),
// after an IoThreadsGuard.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/Clock.h"
#include "support/ContextScope.h"

namespace velmora::test {

class ManualClock {
public:
  // Where the manual time starts on the clock's scale: far from 0, as a
  // steady clock is, so that a time stamp of 0 ("never") is long ago.
  static constexpr std::chrono::milliseconds kStart{1'000'000'000};
  // The wall-clock time shown for kStart: 2024-01-01 00:00:00 UTC.
  static constexpr int64_t kWallBase = 1704067200;
  // Starts where the steady clock is now: time stamps taken from the steady
  // clock before keep their place.
  struct FromSteadyNow {};

  // Manual time from kStart; Advance settles the loop of thread type `loop`.
  explicit ManualClock(int32_t loop = 2);
  ManualClock(FromSteadyNow, int32_t loop = 2);
  ~ManualClock();  // the context of the scopes made before it is current again
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Manual time since the start.
  std::chrono::milliseconds Now() const;
  int64_t NowMillis() const { return Now().count(); }
  // The time on the library clock's scale.
  Clock::TimePoint At() const;
  // Moves the time forward by `by` in steps of `step`, waking the sleepers
  // and letting the settled loop run what became due after each step.
  void Advance(std::chrono::milliseconds by,
               std::chrono::milliseconds step = std::chrono::milliseconds(1));
  // Moves the time forward in one step, waking the sleepers but running no
  // loop: the test hands the work over itself.
  void Shift(std::chrono::milliseconds by);
  // Wait (a condition, at most `watchdog` of real time; false then) until at
  // least `n` threads sleep on the clock, or until one sleeps until
  // `deadline` (manual time since the start). A thread woken by a step or an
  // interruption is no longer asleep. A test that steps the time while
  // workers run waits so before each step: a worker caught in the middle of
  // its work would start its next sleep from the moved time, and the step
  // meant to end that sleep would never come.
  bool WaitAsleep(size_t n, std::chrono::milliseconds watchdog = std::chrono::seconds(20)) const;
  bool WaitAsleepUntil(std::chrono::milliseconds deadline,
                       std::chrono::milliseconds watchdog = std::chrono::seconds(20)) const;
  // The deadlines (manual time since the start) of the threads asleep now,
  // earliest first: what a failed wait reports.
  std::vector<std::chrono::milliseconds> Asleep() const;
  // Runs on the sleeping thread each time a thread starts a sleep on the
  // clock, with how long it would sleep, no lock held; the test may move the
  // time from it (a wait that steps its own time). Empty: none.
  void OnSleep(std::function<void(Clock::Duration)> hook);
  // The hook for a wait that steps its own time: each sleep moves the time
  // to the sleep's end (no wall time passes).
  void PassEachSleep();
  // How many strand ticks (of every owner) the clock has run since it was
  // made: an owner that has nothing to do runs none.
  uint64_t TicksRun() const;
  // Runs `work` with the sleeps on the installed manual clock (if one is)
  // lasting real time, each ended early by its wakeup and moving the time to
  // its end: for a wait that only cleans up while nobody moves the time.
  static void InRealTime(const std::function<void()>& work);
  // Runs the strand ticks due now, then lets the "Serial" loop (or the loop
  // of thread type `loop`) run what is due now; no time passes.
  static void Settle();
  static void Settle(int32_t loop);

  class Source;

private:
  ManualClock(Clock::TimePoint start, int32_t loop);
  void settle(int32_t loop);
  static void settle(Source& source, int32_t loop);
  static void settleTimers(int32_t loop);

  const int32_t loop_;
  const std::shared_ptr<Source> source_;
  bool woken_ = false;    // Advance has woken the settled loop once
  ContextScope context_;  // last: its context uses source_
};

// Stops and destroys the I/O threads when it goes (declare it before the
// objects whose timers live on them, so it goes after them).
struct IoThreadsGuard {
  IoThreadsGuard() = default;
  ~IoThreadsGuard();
  IoThreadsGuard(const IoThreadsGuard&) = delete;
  IoThreadsGuard& operator=(const IoThreadsGuard&) = delete;
};

}  // namespace velmora::test
