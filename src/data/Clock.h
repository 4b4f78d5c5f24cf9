#pragma once
// The library's one clock. Every duration the library measures (the
// transport's resend and drop times, the request and link timers, the flash
// transfers' and fills' waits, the firmware update's ticks, RemoveAll's wait)
// reads this seam, so that a step of the wall clock changes none of them and
// a test can run all of them on one manual time.
//
// - Now: a monotonic time point (the steady clock unless replaced).
// - WallSeconds: the wall-clock time of a time point, for texts only.
// - SleepUntil: the calling thread sleeps until Now reaches a deadline or its
//   ClockWakeup is interrupted (only while utils::useInterrupts is on). A
//   deadline taken from Now before the thread checks its conditions cannot
//   miss time that passes between the check and the sleep.
// - PassesByItself: false for a clock whose time moves only when its owner
//   moves it. The Asio timers (data/DeadlineTimer.h) then sleep on no future
//   expiry; the owner wakes the loops when it moves the time.
//
// - StartTicks: periodic ticks timed by the clock itself. The steady clock
//   leaves them to the caller (a deadline timer on the caller's strand,
//   io/StrandTicks.h); a clock whose time only its owner moves runs the ticks
//   that became due itself when it moves the time, on their strands, so no
//   event loop wakes through a timer for them. It is given the strand, not a
//   way to post to it, so that it can hand a loop all of a step's ticks at
//   once: one wake-up of the loop per step, not one per tick. Each tick says
//   when the next one is due, so an owner whose pace changes with its state
//   (the firmware update's) keeps one chain of ticks.
//
// The installed clock is a seam of the current context (io/Context.h):
// Install, called only by a context's seam as the context becomes current or
// ends (a test builds a context with its manual clock), replaces it (an
// empty pointer restores the steady one) and returns the clock it replaces;
// Get copies it. No lock: it stays as it is for a context's life, and no
// other call into the library is in flight while it changes. An object that
// sleeps on the clock or compares its time points keeps the clock it was made
// with, so its deadlines never mix two clocks; the objects of a context are
// made after its clock is installed and are gone before it is replaced.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace velmora {

// What one thread sleeps on; another thread ends its sleep early.
class ClockWakeup {
public:
  // Ends the current (or the next) sleep of the owning thread early; nothing
  // while interruptions are off.
  void Interrupt();
  // Ends it whatever the interruption switch says: for a wait that a change
  // of state ends (a manual clock's time may never reach its deadline).
  void Wake();

private:
  friend class Clock;
  std::mutex mutex;
  std::condition_variable changed;
  bool interrupted = false;  // mutex
};

class Clock {
public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;
  // A strand of one of the I/O loops: where periodic ticks run. Defined in
  // io/StrandTicks.h, so that this widely included header needs no Asio.
  struct Strand;

  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  // Seconds since 1970 of the wall-clock time at which `t` was (or will be)
  // reached.
  virtual int64_t WallSeconds(TimePoint t) const = 0;
  // Returns when Now() reaches `deadline` or `wake` is interrupted (which is
  // then consumed); at once when the deadline has passed.
  virtual void SleepUntil(TimePoint deadline, ClockWakeup& wake) = 0;
  virtual bool PassesByItself() const { return true; }

  // One owner's running ticks (see StartTicks). Destroying it ends them: no
  // tick is started once the destructor has returned, except one already
  // taken off its loop. Never waits for a tick, so it may go inside one.
  class Ticks {
  public:
    virtual ~Ticks() = default;
  };
  // A tick gives the time from its end to the next one; 0 or less: it was
  // the last.
  using Tick = std::function<std::chrono::milliseconds()>;
  // Runs `tick` on `strand`: the first `first` from now (at once for 0),
  // each later one when the one before said, on this clock's time. Empty
  // when the clock leaves the timing to the caller (the default).
  virtual std::unique_ptr<Ticks> StartTicks(const Strand& strand, std::chrono::milliseconds first,
                                            Tick tick);

  // Milliseconds of Now() on its monotonic scale.
  int64_t NowMs() const;
  void SleepUntilMs(int64_t deadlineMs, ClockWakeup& wake);

  static std::shared_ptr<Clock> Install(std::shared_ptr<Clock> clock);
  static std::shared_ptr<Clock> Get();
  // The steady clock (stateless, never destroyed).
  static const std::shared_ptr<Clock>& Steady();
  // Now() of the installed clock (the steady clock's read at once).
  static TimePoint Current();
  // PassesByItself() of the installed clock.
  static bool InstalledPasses() noexcept;

protected:
  // What a clock needs of a wakeup: its lock, its condition and its flag
  // (read and cleared with the lock held).
  static std::mutex& WakeMutex(ClockWakeup& wake) { return wake.mutex; }
  static std::condition_variable& WakeChanged(ClockWakeup& wake) { return wake.changed; }
  static bool TakeInterrupt(ClockWakeup& wake) {
    const bool was = wake.interrupted;
    wake.interrupted = false;
    return was;
  }
};

// Whole milliseconds from `from` to `to`, truncated (0 or less when `to` is
// not later).
int64_t ElapsedMillis(Clock::TimePoint from, Clock::TimePoint to);

}  // namespace velmora
