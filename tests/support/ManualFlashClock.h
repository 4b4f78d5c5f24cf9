#pragma once
// Manual time for the flash transfers' waits: the time moves only in
// Advance, which wakes every thread sleeping on the clock; a sleep also ends
// when its wakeup is interrupted. Installed for the transfers created while
// it lives.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "io/FlashClock.h"

namespace velmora::test {

class ManualFlashClock : public FlashClock {
public:
  // Far from 0, as a steady clock is: "no data yet" (0) is long ago.
  static constexpr int64_t kStartMs = 1'000'000'000;

  int64_t NowMs() override { return now_.load(); }

  void SleepUntil(int64_t deadlineMs, FlashWakeup& wake) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sleepers_.insert(&wake);
    }
    {
      std::unique_lock<std::mutex> lock(FlashClockAccess::Mutex(wake));
      bool interrupted = false;
      FlashClockAccess::Changed(wake).wait(lock, [&] {
        interrupted = FlashClockAccess::TakeInterrupt(wake);
        return interrupted || now_.load() >= deadlineMs;
      });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    sleepers_.erase(&wake);
  }

  void Advance(std::chrono::milliseconds by) {
    now_ += by.count();
    std::lock_guard<std::mutex> lock(mutex_);
    for (FlashWakeup* wake : sleepers_) {
      {
        std::lock_guard<std::mutex> hold(FlashClockAccess::Mutex(*wake));
      }
      FlashClockAccess::Changed(*wake).notify_all();
    }
  }

private:
  std::atomic<int64_t> now_{kStartMs};
  std::mutex mutex_;  // the sleepers; before a wakeup's own lock
  std::set<FlashWakeup*> sleepers_;
};

// Installs a manual clock for the flash transfers and restores the previous
// clock when it goes.
class FlashClockScope {
public:
  explicit FlashClockScope(std::shared_ptr<FlashClock> clock)
      : previous_(FlashClock::Set(std::move(clock))) {}
  ~FlashClockScope() { FlashClock::Set(previous_); }
  FlashClockScope(const FlashClockScope&) = delete;
  FlashClockScope& operator=(const FlashClockScope&) = delete;

private:
  std::shared_ptr<FlashClock> previous_;
};

}  // namespace velmora::test
