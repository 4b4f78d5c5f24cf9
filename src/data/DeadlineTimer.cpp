#include "data/DeadlineTimer.h"

#include "data/Clock.h"

namespace velmora {

namespace {
// How long a loop may sleep on a future expiry while the time does not pass
// by itself: the loop needs no wake-up of its own then.
constexpr std::chrono::hours kManualIdle{1};
}  // namespace

TimerClock::time_point TimerClock::now() noexcept {
  return time_point(std::chrono::duration_cast<duration>(Clock::Current().time_since_epoch()));
}

TimerClock::duration TimerWaitTraits::to_wait_duration(const TimerClock::duration& d) {
  if (d > TimerClock::duration::zero() && !Clock::InstalledPasses()) {
    return kManualIdle;
  }
  return d;
}

TimerClock::duration TimerWaitTraits::to_wait_duration(const TimerClock::time_point& t) {
  return to_wait_duration(t - TimerClock::now());
}

}  // namespace velmora
