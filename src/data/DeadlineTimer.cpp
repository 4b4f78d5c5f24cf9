#include "data/DeadlineTimer.h"

#include <atomic>

#include "data/Clock.h"

namespace velmora {

namespace {
// How long a loop may sleep on a future expiry while the time does not pass
// by itself: the loop needs no wake-up of its own then.
constexpr std::chrono::hours kManualIdle{1};

std::atomic<TimerClock::rep>& Noted() {
  static std::atomic<TimerClock::rep> earliest{TimerClock::duration::max().count()};
  return earliest;
}

void Note(TimerClock::time_point expiry) {
  const TimerClock::rep at = expiry.time_since_epoch().count();
  if (at < 0) return;
  std::atomic<TimerClock::rep>& earliest = Noted();
  TimerClock::rep seen = earliest.load(std::memory_order_relaxed);
  while (at < seen && !earliest.compare_exchange_weak(seen, at, std::memory_order_acq_rel)) {
  }
}
}  // namespace

TimerClock::time_point TimerClock::now() noexcept {
  return time_point(std::chrono::duration_cast<duration>(Clock::Current().time_since_epoch()));
}

TimerClock::duration TimerWaitTraits::to_wait_duration(const TimerClock::duration& d) {
  if (Clock::InstalledPasses()) return d;
  // Asio read the time just before; a step in between only notes the expiry
  // a little late, as if it had been armed after that step.
  Note(TimerClock::now() + d);
  return d > TimerClock::duration::zero() ? TimerClock::duration(kManualIdle) : d;
}

TimerClock::duration TimerWaitTraits::to_wait_duration(const TimerClock::time_point& t) {
  return to_wait_duration(t - TimerClock::now());
}

TimerClock::time_point TimerWaitTraits::EarliestNoted() noexcept {
  return TimerClock::time_point(TimerClock::duration(Noted().load(std::memory_order_acquire)));
}

void TimerWaitTraits::ForgetNoted() noexcept {
  Noted().store(TimerClock::duration::max().count(), std::memory_order_release);
}

}  // namespace velmora
