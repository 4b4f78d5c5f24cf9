#pragma once
// A manual time for the library's request timers (TimerClock), driven by the
// test: the time moves only in Advance, and after every step the "Serial" I/O
// loop has run every timer handler that became due, so a test sees the
// effects of a step as soon as Advance returns. No sleeps, no real waiting.

#include <chrono>

namespace velmora::test {

class ManualClock {
public:
  ManualClock();   // manual time from 0
  ~ManualClock();  // back to the steady clock
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Manual time since construction.
  std::chrono::milliseconds Now() const;
  // Moves the time forward by `by` in steps of `step`, letting the "Serial"
  // loop run what became due after each step.
  void Advance(std::chrono::milliseconds by,
               std::chrono::milliseconds step = std::chrono::milliseconds(1));
  // Lets the "Serial" loop run what is due now; no time passes.
  static void Settle();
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
