#include "support/ManualClock.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/DeadlineTimer.h"
#include "io/AsyncThread.h"
#include "io/StrandTicks.h"

namespace velmora::test {

// The installed clock itself, shared with the library while it is installed
// (a thread in a call keeps it alive). Lock order: mutex_, then a wakeup's
// own lock; the hook runs with neither held.
class ManualClock::Source : public Clock, public std::enable_shared_from_this<Source> {
public:
  explicit Source(TimePoint start) : start_(start), now_(start.time_since_epoch().count()) {}

  TimePoint Now() const override { return TimePoint(Duration(now_.load())); }

  int64_t WallSeconds(TimePoint t) const override {
    return kWallBase + std::chrono::duration_cast<std::chrono::seconds>(t - start_).count();
  }

  void SleepUntil(TimePoint deadline, ClockWakeup& wake) override {
    if (realTime_.load()) {
      sleepInRealTime(deadline, wake);
      return;
    }
    Sleeper self{&wake, deadline};
    std::function<void(Duration)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sleepers_.insert(&self);
      hook = hook_;
    }
    sleepersChanged_.notify_all();
    if (hook && deadline > Now()) hook(deadline - Now());
    {
      std::unique_lock<std::mutex> lock(WakeMutex(wake));
      WakeChanged(wake).wait(lock, [&] { return TakeInterrupt(wake) || Now() >= deadline; });
      // Awake from here on, also when interrupted before its deadline.
      self.awake = true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    sleepers_.erase(&self);
  }

  // Waits until `asleep` holds of the threads asleep now (their deadlines,
  // earliest first), or until the watchdog's real time has passed.
  bool WaitSleeping(const std::function<bool(const std::vector<TimePoint>&)>& asleep,
                    std::chrono::milliseconds watchdog) {
    std::unique_lock<std::mutex> lock(mutex_);
    return sleepersChanged_.wait_for(lock, watchdog, [&] { return asleep(asleepLocked()); });
  }
  std::vector<TimePoint> Asleep() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asleepLocked();
  }

  bool PassesByItself() const override { return false; }

  std::unique_ptr<Ticks> StartTicks(const Strand& strand, std::chrono::milliseconds first,
                                    Tick tick) override {
    auto schedule = std::make_shared<Schedule>(strand, std::move(tick));
    if (first.count() > 0) {
      // Due like a later tick: the step that reaches its time hands it over.
      schedule->due.store(now_.load() + Duration(first).count(), std::memory_order_relaxed);
      schedule->armed.store(true, std::memory_order_release);
    }
    {
      std::lock_guard<std::mutex> lock(pacing_->mutex);
      pacing_->schedules.push_back(schedule);
    }
    if (first.count() <= 0) {
      Batch now;
      now.push_back(Due{schedule, Finished(pacing_)});
      hand(strand.strand.get_inner_executor(), std::move(now));
    }
    return std::make_unique<Owner>(schedule);
  }

  // Hands every tick that is due by now to its loop: all of one loop's ticks
  // in one handler, posted once the list's lock is released, so a step wakes
  // each loop once, and a loop that runs at once (on the stepping thread's
  // core) finds the whole step waiting and nothing held against it.
  void PostDueTicks() {
    const Duration::rep now = Now().time_since_epoch().count();
    std::vector<std::pair<Loop, Batch>> loops;
    {
      std::lock_guard<std::mutex> lock(pacing_->mutex);
      auto& all = pacing_->schedules;
      for (auto it = all.begin(); it != all.end();) {
        std::shared_ptr<Schedule> schedule = it->lock();
        if (!schedule) {
          it = all.erase(it);
          continue;
        }
        ++it;
        if (!schedule->armed.load(std::memory_order_acquire) ||
            schedule->due.load(std::memory_order_relaxed) > now ||
            !schedule->armed.exchange(false, std::memory_order_acq_rel)) {
          continue;
        }
        const Loop loop = schedule->strand.get_inner_executor();
        auto batch = std::find_if(loops.begin(), loops.end(),
                                  [&](const auto& entry) { return entry.first == loop; });
        if (batch == loops.end()) batch = loops.insert(loops.end(), {loop, Batch()});
        batch->second.push_back(Due{std::move(schedule), Finished(pacing_)});
      }
    }
    for (auto& [loop, batch] : loops) hand(loop, std::move(batch));
  }

  // Waits until every tick posted so far has run (or its loop dropped it).
  // Throws when one has not within the watchdog (its loop is stopped).
  void WaitForTicks() {
    std::unique_lock<std::mutex> lock(pacing_->mutex);
    if (!pacing_->done.wait_for(lock, kWatchdog,
                                [&] { return pacing_->outstanding.load() == 0; })) {
      throw std::runtime_error("ManualClock: a posted tick did not run");
    }
  }

  void Move(Duration by) {
    now_ += by.count();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Sleeper* sleeper : sleepers_) {
      // Taking the sleeper's lock orders the new time before its check.
      { std::lock_guard<std::mutex> hold(WakeMutex(*sleeper->wake)); }
      WakeChanged(*sleeper->wake).notify_all();
    }
  }

  uint64_t TicksRun() const { return ticksRun_.load(); }

  // Sleeps from now on last real time (ManualClock::InRealTime, the end).
  bool SetRealTime(bool on) { return realTime_.exchange(on); }

  void SetHook(std::function<void(Duration)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
  }

  const TimePoint start_;

private:
  // One thread in SleepUntil. Two threads may sleep on one wakeup (and each
  // is woken by a step), so the sleep, not the wakeup, is the entry.
  struct Sleeper {
    ClockWakeup* wake;
    TimePoint deadline;
    std::atomic<bool> awake{false};  // set under the wakeup's lock
  };

  // The sleep on the steady clock's terms: as long as asked in real time,
  // ended early by the wakeup; the time then moves to the deadline, so a
  // wait that counts its budget on the clock ends.
  void sleepInRealTime(TimePoint deadline, ClockWakeup& wake) {
    {
      std::unique_lock<std::mutex> lock(WakeMutex(wake));
      const Duration left = deadline - Now();
      if (left > Duration::zero() &&
          WakeChanged(wake).wait_for(lock, left, [&] { return TakeInterrupt(wake); })) {
        return;
      }
    }
    const Duration behind = deadline - Now();
    if (behind > Duration::zero()) Move(behind);
  }

  std::vector<TimePoint> asleepLocked() const {
    std::vector<TimePoint> out;
    const TimePoint now = Now();
    for (const Sleeper* sleeper : sleepers_) {
      if (!sleeper->awake.load() && sleeper->deadline > now) out.push_back(sleeper->deadline);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // A watchdog against a stopped I/O loop, not a pace.
  static constexpr std::chrono::seconds kWatchdog{60};

  // One owner's ticks; the owner holds it, the handed-over ticks and the
  // clock's list only weakly, so it goes with the owner (or with the tick
  // running when the owner went).
  struct Schedule {
    Schedule(const Strand& s, Tick t) : strand(s.strand), tick(std::move(t)) {}
    const StrandTicks::Strand strand;
    const Tick tick;
    std::atomic<bool> stopped{false};
    // Set by the tick that ended (after `due`), taken by the step that hands
    // over the next one.
    std::atomic<bool> armed{false};
    std::atomic<Duration::rep> due{0};
  };
  struct Pacing {
    std::mutex mutex;                                // a leaf
    std::condition_variable done;                    // outstanding reached 0 (mutex)
    std::vector<std::weak_ptr<Schedule>> schedules;  // mutex
    // Ticks handed over, not yet run; a tick that ends takes the lock only
    // when it was the last, to wake the waiting step.
    std::atomic<uint64_t> outstanding{0};
  };
  class Owner : public Ticks {
  public:
    explicit Owner(std::shared_ptr<Schedule> schedule) : schedule_(std::move(schedule)) {}
    ~Owner() override { schedule_->stopped = true; }

  private:
    const std::shared_ptr<Schedule> schedule_;
  };
  // Counts a handed-over tick from its making until it goes: after it ran,
  // or when its loop dropped it unrun.
  class Finished {
  public:
    explicit Finished(std::shared_ptr<Pacing> pacing) : pacing_(std::move(pacing)) {
      ++pacing_->outstanding;
    }
    Finished(Finished&& other) noexcept : pacing_(std::move(other.pacing_)) {}
    Finished(const Finished&) = delete;
    Finished& operator=(const Finished&) = delete;
    Finished& operator=(Finished&&) = delete;
    ~Finished() {
      if (!pacing_ || --pacing_->outstanding != 0) return;
      // Taking the lock orders the count before the waiting step's check.
      { std::lock_guard<std::mutex> lock(pacing_->mutex); }
      pacing_->done.notify_all();
    }

  private:
    std::shared_ptr<Pacing> pacing_;
  };
  struct Due {
    std::weak_ptr<Schedule> schedule;
    Finished finished;
  };
  using Batch = std::vector<Due>;
  using Loop = StrandTicks::Strand::inner_executor_type;

  // One handler on `loop` runs the batch's ticks, each on its own strand:
  // dispatched from the loop's thread, a tick whose strand is free runs there
  // at once, one that is busy waits in its strand's queue. The clock stays
  // alive while its ticks are handed over, since they read its time.
  void hand(const Loop& loop, Batch batch) {
    boost::asio::post(loop, [self = shared_from_this(), batch = std::move(batch)]() mutable {
      for (Due& due : batch) {
        const std::shared_ptr<Schedule> schedule = due.schedule.lock();
        // An owner gone meanwhile: its tick counts as run when the batch goes.
        if (!schedule || schedule->stopped) continue;
        boost::asio::dispatch(schedule->strand,
                              [self, weak = std::move(due.schedule),
                               finished = std::move(due.finished)] { self->run(weak); });
      }
    });
  }

  // On the strand. The next tick is due when this one says, from its end.
  void run(const std::weak_ptr<Schedule>& weak) {
    const std::shared_ptr<Schedule> schedule = weak.lock();
    if (!schedule || schedule->stopped) return;
    ++ticksRun_;
    const std::chrono::milliseconds next = schedule->tick();
    if (schedule->stopped || next.count() <= 0) return;
    schedule->due.store(now_.load() + Duration(next).count(), std::memory_order_relaxed);
    schedule->armed.store(true, std::memory_order_release);
  }

  const std::shared_ptr<Pacing> pacing_ = std::make_shared<Pacing>();
  std::atomic<Duration::rep> now_;
  std::mutex mutex_;
  std::condition_variable sleepersChanged_;  // a sleep starts (mutex_)
  std::set<Sleeper*> sleepers_;              // mutex_
  std::function<void(Duration)> hook_;       // mutex_
  std::atomic<bool> realTime_{false};
  std::atomic<uint64_t> ticksRun_{0};
};

ManualClock::ManualClock(int32_t loop) : ManualClock(Clock::TimePoint(kStart), loop) {}

ManualClock::ManualClock(FromSteadyNow, int32_t loop)
    : ManualClock(std::chrono::steady_clock::now(), loop) {}

ManualClock::ManualClock(Clock::TimePoint start, int32_t loop)
    : loop_(loop),
      source_(std::make_shared<Source>(start)),
      context_(Context::Seam{[source = source_] { Clock::Install(source); },
                             [] { Clock::Install(nullptr); }}) {}

// Nobody moves the time from here on: the context's end waits in real time.
ManualClock::~ManualClock() { source_->SetRealTime(true); }

std::chrono::milliseconds ManualClock::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(source_->Now() - source_->start_);
}

Clock::TimePoint ManualClock::At() const { return source_->Now(); }

void ManualClock::Advance(std::chrono::milliseconds by, std::chrono::milliseconds step) {
  while (by.count() > 0) {
    const std::chrono::milliseconds now = std::min(by, step);
    source_->Move(now);
    by -= now;
    settle(loop_);
  }
}

void ManualClock::Shift(std::chrono::milliseconds by) { source_->Move(by); }

bool ManualClock::WaitAsleep(size_t n, std::chrono::milliseconds watchdog) const {
  return source_->WaitSleeping([n](const auto& asleep) { return asleep.size() >= n; }, watchdog);
}

bool ManualClock::WaitAsleepUntil(std::chrono::milliseconds deadline,
                                  std::chrono::milliseconds watchdog) const {
  const Clock::TimePoint at = source_->start_ + deadline;
  return source_->WaitSleeping(
      [at](const auto& asleep) {
        return std::find(asleep.begin(), asleep.end(), at) != asleep.end();
      },
      watchdog);
}

std::vector<std::chrono::milliseconds> ManualClock::Asleep() const {
  std::vector<std::chrono::milliseconds> out;
  for (const Clock::TimePoint t : source_->Asleep()) {
    out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - source_->start_));
  }
  return out;
}

uint64_t ManualClock::TicksRun() const { return source_->TicksRun(); }

void ManualClock::OnSleep(std::function<void(Clock::Duration)> hook) {
  source_->SetHook(std::move(hook));
}

void ManualClock::PassEachSleep() {
  OnSleep(
      [this](Clock::Duration left) { Shift(std::chrono::ceil<std::chrono::milliseconds>(left)); });
}

void ManualClock::InRealTime(const std::function<void()>& work) {
  const auto manual = std::dynamic_pointer_cast<Source>(Clock::Get());
  if (!manual) {
    work();
    return;
  }
  const bool was = manual->SetRealTime(true);
  try {
    work();
  } catch (...) {
    manual->SetRealTime(was);
    throw;
  }
  manual->SetRealTime(was);
}

void ManualClock::Settle() { Settle(AsyncThread::Serial); }

void ManualClock::Settle(int32_t loop) {
  if (const auto manual = std::dynamic_pointer_cast<Source>(Clock::Get())) {
    ManualClock::settle(*manual, loop);
  } else {
    settleTimers(loop);
  }
}

void ManualClock::settle(int32_t loop) {
  source_->PostDueTicks();
  source_->WaitForTicks();
  // The loop is woken only when one of its timers is due: a step that only
  // ticks costs no timer wake-up. The first step wakes it whatever was
  // noted, for the timers armed before this clock was installed.
  // Compared with this clock's own time (the timers' while it is installed).
  const TimerClock::time_point now(source_->Now().time_since_epoch());
  if (woken_ && TimerWaitTraits::EarliestNoted() > now) return;
  woken_ = true;
  TimerWaitTraits::ForgetNoted();
  settleTimers(loop);
}

void ManualClock::settle(Source& source, int32_t loop) {
  // The strand ticks first (they need no timer), then the loop's timers.
  source.PostDueTicks();
  source.WaitForTicks();
  settleTimers(loop);
}

void ManualClock::settleTimers(int32_t loop) {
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
