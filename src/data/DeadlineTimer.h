#pragma once
// The deadline timer of the library's timers (request timers, link timers,
// the firmware update's ticks, the transport's periodic ticks): a Boost.Asio
// waitable timer on TimerClock, which reads the library's one clock
// (data/Clock.h) for Asio.
//
// While the installed clock does not pass by itself (a test's manual time),
// the wait traits tell the event loop not to wake up for a future expiry by
// itself, so every expiry is noticed when the clock's owner moves the time
// and wakes the loop.

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>

namespace velmora {

struct TimerClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<TimerClock, duration>;
  static constexpr bool is_steady = true;

  // Clock::Current(), on this clock's scale.
  static time_point now() noexcept;
};

struct TimerWaitTraits {
  static TimerClock::duration to_wait_duration(const TimerClock::duration& d);
  static TimerClock::duration to_wait_duration(const TimerClock::time_point& t);

  // While the installed clock does not pass by itself, every loop that sets
  // its wait notes its earliest expiry here, so the clock's owner wakes a
  // loop only when the time has reached one (a step with no timer due costs
  // no wake-up). The earliest noted since the last Forget, or max() if none;
  // an expiry before the scale's start (a settle probe) is not noted. Forget
  // before waking the loops: they note their next expiries as they run.
  static TimerClock::time_point EarliestNoted() noexcept;
  static void ForgetNoted() noexcept;
};

using DeadlineTimer = boost::asio::basic_waitable_timer<TimerClock, TimerWaitTraits,
                                                        boost::asio::io_context::executor_type>;

}  // namespace velmora
