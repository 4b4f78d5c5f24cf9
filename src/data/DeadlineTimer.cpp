#include "data/DeadlineTimer.h"

namespace velmora {

namespace {
std::atomic<bool> manualMode{false};
std::atomic<int64_t> manualNanoseconds{0};
// How long a loop may sleep on a future expiry in manual mode: the time does
// not pass by itself, so the loop needs no wake-up of its own.
constexpr std::chrono::hours kManualIdle{1};
}  // namespace

TimerClock::time_point TimerClock::now() noexcept {
  if (manualMode.load(std::memory_order_acquire)) {
    return time_point(duration(manualNanoseconds.load(std::memory_order_acquire)));
  }
  return time_point(
      std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

void TimerClock::SetManual(bool manual, time_point start) {
  manualNanoseconds.store(start.time_since_epoch().count(), std::memory_order_release);
  manualMode.store(manual, std::memory_order_release);
}

bool TimerClock::IsManual() noexcept { return manualMode.load(std::memory_order_acquire); }

void TimerClock::AdvanceManual(duration by) noexcept {
  manualNanoseconds.fetch_add(by.count(), std::memory_order_acq_rel);
}

TimerClock::duration TimerWaitTraits::to_wait_duration(const TimerClock::duration& d) {
  if (TimerClock::IsManual() && d > TimerClock::duration::zero()) {
    return kManualIdle;
  }
  return d;
}

TimerClock::duration TimerWaitTraits::to_wait_duration(const TimerClock::time_point& t) {
  return to_wait_duration(t - TimerClock::now());
}

}  // namespace velmora
