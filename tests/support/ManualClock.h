#pragma once
// A manual time for the library's timers (TimerClock), driven by the test:
// the time moves only in Advance, and after every step the I/O loop the
// clock settles ("Serial" unless told otherwise, "Replay" for replay ticks)
// has run every timer handler that became due, so a test sees the effects of
// a step as soon as Advance returns. No sleeps, no real waiting.

#include <chrono>
#include <cstdint>

namespace velmora::test {

class ManualClock {
public:
  // Manual time from 0; Advance settles the loop of thread type `loop`.
  explicit ManualClock(int32_t loop = 2);
  ~ManualClock();  // back to the steady clock
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Manual time since construction.
  std::chrono::milliseconds Now() const;
  // Moves the time forward by `by` in steps of `step`, letting the settled
  // loop run what became due after each step.
  void Advance(std::chrono::milliseconds by,
               std::chrono::milliseconds step = std::chrono::milliseconds(1));
  // Lets the "Serial" loop (or the loop of thread type `loop`) run what is
  // due now; no time passes.
  static void Settle();
  static void Settle(int32_t loop);

private:
  int32_t loop_;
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
