#include "support/ManualClock.h"

#include <atomic>
#include <boost/asio/post.hpp>
#include <future>
#include <mutex>
#include <set>
#include <utility>

#include "data/DeadlineTimer.h"
#include "io/AsyncThread.h"

namespace velmora::test {

// The installed clock itself, shared with the library while it is installed
// (a thread in a call keeps it alive). Lock order: mutex_, then a wakeup's
// own lock; the hook runs with neither held.
class ManualClock::Source : public Clock {
public:
  explicit Source(TimePoint start) : start_(start), now_(start.time_since_epoch().count()) {}

  TimePoint Now() const override { return TimePoint(Duration(now_.load())); }

  int64_t WallSeconds(TimePoint t) const override {
    return kWallBase + std::chrono::duration_cast<std::chrono::seconds>(t - start_).count();
  }

  void SleepUntil(TimePoint deadline, ClockWakeup& wake) override {
    std::function<void(Duration)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sleepers_.insert(&wake);
      hook = hook_;
    }
    if (hook && deadline > Now()) hook(deadline - Now());
    {
      std::unique_lock<std::mutex> lock(WakeMutex(wake));
      WakeChanged(wake).wait(lock, [&] { return TakeInterrupt(wake) || Now() >= deadline; });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    sleepers_.erase(&wake);
  }

  bool PassesByItself() const override { return false; }

  void Move(Duration by) {
    now_ += by.count();
    std::lock_guard<std::mutex> lock(mutex_);
    for (ClockWakeup* wake : sleepers_) {
      // Taking the sleeper's lock orders the new time before its check.
      { std::lock_guard<std::mutex> hold(WakeMutex(*wake)); }
      WakeChanged(*wake).notify_all();
    }
  }

  void SetHook(std::function<void(Duration)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
  }

  const TimePoint start_;

private:
  std::atomic<Duration::rep> now_;
  std::mutex mutex_;
  std::set<ClockWakeup*> sleepers_;     // mutex_
  std::function<void(Duration)> hook_;  // mutex_
};

ManualClock::ManualClock(int32_t loop) : ManualClock(Clock::TimePoint(kStart), loop) {}

ManualClock::ManualClock(FromSteadyNow, int32_t loop)
    : ManualClock(std::chrono::steady_clock::now(), loop) {}

ManualClock::ManualClock(Clock::TimePoint start, int32_t loop)
    : loop_(loop), source_(std::make_shared<Source>(start)), previous_(Clock::Install(source_)) {}

ManualClock::~ManualClock() { Clock::Install(previous_); }

std::chrono::milliseconds ManualClock::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(source_->Now() - source_->start_);
}

Clock::TimePoint ManualClock::At() const { return source_->Now(); }

void ManualClock::Advance(std::chrono::milliseconds by, std::chrono::milliseconds step) {
  while (by.count() > 0) {
    const std::chrono::milliseconds now = std::min(by, step);
    source_->Move(now);
    by -= now;
    Settle(loop_);
  }
}

void ManualClock::Shift(std::chrono::milliseconds by) { source_->Move(by); }

void ManualClock::OnSleep(std::function<void(Clock::Duration)> hook) {
  source_->SetHook(std::move(hook));
}

void ManualClock::Settle() { Settle(AsyncThread::Serial); }

void ManualClock::Settle(int32_t loop) {
  boost::asio::io_context& io = AsyncThread::GetIOContext(loop);
  // A probe due before every other timer: arming the earliest timer wakes the
  // loop, which then collects every timer due by now in one pass, the probe
  // among them. The probe posts a marker behind the handlers of that pass;
  // when the marker runs, they have run.
  DeadlineTimer probe(io);
  probe.expires_at(TimerClock::time_point(TimerClock::duration(-1)));
  std::promise<void> done;
  probe.async_wait([&io, &done](const boost::system::error_code&) {
    boost::asio::post(io, [&done] { done.set_value(); });
  });
  done.get_future().wait();
}

IoThreadsGuard::~IoThreadsGuard() {
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
}

}  // namespace velmora::test
