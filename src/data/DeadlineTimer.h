#pragma once
// The deadline timer of the library's request timers (node validation): a
// Boost.Asio waitable timer on a monotonic clock of its own, TimerClock.
//
// TimerClock reads the steady clock. Tests switch it to a manual time that
// moves only when they advance it; the wait traits then tell the event loop
// not to wake up for a future expiry by itself, so every expiry is noticed
// when the test advances the time and wakes the loop.

#include <atomic>
#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>

namespace velmora {

struct TimerClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<TimerClock, duration>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept;

  // Test seam: manual time on (starting at `start`) or off (steady time).
  static void SetManual(bool manual, time_point start = time_point(duration(0)));
  static bool IsManual() noexcept;
  // Moves the manual time forward.
  static void AdvanceManual(duration by) noexcept;
};

struct TimerWaitTraits {
  static TimerClock::duration to_wait_duration(const TimerClock::duration& d);
  static TimerClock::duration to_wait_duration(const TimerClock::time_point& t);
};

using DeadlineTimer = boost::asio::basic_waitable_timer<TimerClock, TimerWaitTraits,
                                                        boost::asio::io_context::executor_type>;

}  // namespace velmora
