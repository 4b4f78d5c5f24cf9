#pragma once
// Time source of the reliable transport. Every transport duration (resend
// time-outs, the pending-window acknowledgement, the completed-sequence memory,
// the drop of a stalled message) is measured on a steady clock, so a step of
// the wall clock neither stalls resends nor gives messages up. The wall clock
// is read only to show a time point as text.
//
// The clock also paces the handlers' periodic passes: StartTicks runs a tick
// on a strand of an I/O loop, so the passes of every handler share the named
// I/O threads instead of each handler running a thread of its own. The steady
// clock arms a steady_timer on that strand; tests and benchmarks give the
// handlers a clock whose time they move themselves and which runs the ticks
// when they say so (still on the handlers' own strands).

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {

class TransportClock {
public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

  // One owner's running ticks. Destroying it ends them: no tick is started
  // once the destructor has returned, except one that had already been taken
  // off the loop, so a tick holds only a weak reference to its owner. Never
  // waits for a tick, so it may be destroyed inside one.
  class Ticks {
  public:
    virtual ~Ticks() = default;
  };

  virtual ~TransportClock() = default;
  virtual TimePoint Now() const = 0;
  // Seconds since 1970 of the wall-clock time at which `t` was (or will be)
  // reached; for texts only.
  virtual int64_t WallSeconds(TimePoint t) const = 0;
  // Runs `tick` on `strand`: once at once, then every `period` after the end
  // of the one before (for the steady clock; a manual clock says when). A
  // tick that throws is the owner's fault: the tick must catch what it
  // expects. A stopped loop runs no tick until it is run again.
  virtual std::unique_ptr<Ticks> StartTicks(const Strand& strand, std::chrono::milliseconds period,
                                            std::function<void()> tick) = 0;

  // The process-wide clock over std::chrono::steady_clock (stateless).
  static std::shared_ptr<TransportClock> Steady();
};

// Whole milliseconds from `from` to `to`, truncated (0 or less when `to` is
// not later).
int64_t ElapsedMillis(TransportClock::TimePoint from, TransportClock::TimePoint to);

}  // namespace velmora
