#pragma once
// Time source of the reliable transport. Every transport duration (resend
// time-outs, the pending-window acknowledgement, the completed-sequence memory,
// the drop of a stalled message) is measured on a steady clock, so a step of
// the wall clock neither stalls resends nor gives messages up. The wall clock
// is read only to show a time point as text.
//
// The clock is a seam: tests and benchmarks give the handlers a clock whose
// time they move themselves, and which also paces the retry threads (each
// Sleep of a retry thread lasts until the clock's owner lets it go).

#include <chrono>
#include <cstdint>
#include <memory>

namespace velmora {

class TransportClock {
public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  // Parks one retry thread between its ticks. Made for one thread; Wake may
  // be called from any thread.
  class Sleeper {
  public:
    virtual ~Sleeper() = default;
    // Waits one tick of `period`; returns at once once Wake was called.
    virtual void Sleep(std::chrono::milliseconds period) = 0;
    // Ends the current Sleep and makes every later one return at once.
    virtual void Wake() = 0;
  };

  virtual ~TransportClock() = default;
  virtual TimePoint Now() const = 0;
  // Seconds since 1970 of the wall-clock time at which `t` was (or will be)
  // reached; for texts only.
  virtual int64_t WallSeconds(TimePoint t) const = 0;
  virtual std::unique_ptr<Sleeper> MakeSleeper() = 0;

  // The process-wide clock over std::chrono::steady_clock (stateless).
  static std::shared_ptr<TransportClock> Steady();
};

// Whole milliseconds from `from` to `to`, truncated (0 or less when `to` is
// not later).
int64_t ElapsedMillis(TransportClock::TimePoint from, TransportClock::TimePoint to);

}  // namespace velmora
