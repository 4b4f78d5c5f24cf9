#pragma once
// A transport clock whose time moves only when the test says so, and which
// paces the retry threads: each Advance lets every retry thread run exactly
// one tick at the new time and returns once all of them are parked again. So
// the handlers' own threads really run, yet what they do is decided by the
// test's steps alone. Header-only and free of the test framework.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "io/TransportClock.h"

namespace velmora::test {

class ManualTransportClock : public TransportClock {
public:
  // The wall-clock time shown for the clock's time 0: 2024-01-01 00:00:00 UTC.
  static constexpr int64_t kWallBase = 1704067200;

  TimePoint Now() const override { return TimePoint(Duration(now_.load())); }

  int64_t WallSeconds(TimePoint t) const override {
    return kWallBase +
           std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  }

  std::unique_ptr<Sleeper> MakeSleeper() override {
    auto sleeper = std::make_unique<ManualSleeper>(*this);
    std::lock_guard<std::mutex> lock(mutex_);
    sleepers_.insert(sleeper.get());
    return sleeper;
  }

  // Moves time on by `d`, runs one tick of every retry thread and waits until
  // each has finished it.
  void Advance(Duration d) {
    std::unique_lock<std::mutex> lock(mutex_);
    now_ += d.count();
    ++generation_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return allParked(); });
  }

  // Waits until every retry thread has finished the tick it runs on its own
  // when it starts.
  void Settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return allParked(); });
  }

  int64_t NowMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Duration(now_.load())).count();
  }

private:
  class ManualSleeper : public Sleeper {
  public:
    explicit ManualSleeper(ManualTransportClock& clock) : clock_(clock) {}
    ~ManualSleeper() override {
      std::lock_guard<std::mutex> lock(clock_.mutex_);
      clock_.sleepers_.erase(this);
      clock_.changed_.notify_all();
    }

    void Sleep(std::chrono::milliseconds) override {
      std::unique_lock<std::mutex> lock(clock_.mutex_);
      parked_ = true;
      parkedAt_ = clock_.generation_;
      clock_.changed_.notify_all();
      clock_.changed_.wait(lock, [this] { return woken_ || clock_.generation_ != parkedAt_; });
      parked_ = false;
    }

    void Wake() override {
      std::lock_guard<std::mutex> lock(clock_.mutex_);
      woken_ = true;
      clock_.changed_.notify_all();
    }

  private:
    friend class ManualTransportClock;
    ManualTransportClock& clock_;
    bool parked_ = false;    // guarded by clock_.mutex_
    uint64_t parkedAt_ = 0;  // guarded by clock_.mutex_
    bool woken_ = false;     // guarded by clock_.mutex_
  };

  // Under mutex_: every sleeper is parked at the current generation (it has
  // run its tick) or has been woken for good.
  bool allParked() const {
    for (const ManualSleeper* s : sleepers_) {
      if (!s->woken_ && !(s->parked_ && s->parkedAt_ == generation_)) return false;
    }
    return true;
  }

  std::atomic<int64_t> now_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t generation_ = 0;            // guarded by mutex_
  std::set<ManualSleeper*> sleepers_;  // guarded by mutex_
};

}  // namespace velmora::test
