#pragma once
// A transport clock whose time moves only when the test says so, and which
// says when the handlers' ticks run: each Advance posts one tick of every
// handler to that handler's own strand, at the new time, and returns once all
// of them have run. So the ticks really run on the library's I/O threads, yet
// what they do is decided by the test's steps alone. Header-only and free of
// the test framework.

#include <atomic>
#include <boost/asio/post.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "io/TransportClock.h"

namespace velmora::test {

class ManualTransportClock : public TransportClock {
public:
  // The wall-clock time shown for the clock's time 0: 2024-01-01 00:00:00 UTC.
  static constexpr int64_t kWallBase = 1704067200;
  // How long Advance and Settle wait for the ticks they posted: a watchdog
  // against a stopped I/O loop, not a pace.
  static constexpr std::chrono::seconds kWatchdog{60};

  TimePoint Now() const override { return TimePoint(Duration(now_.load())); }

  int64_t WallSeconds(TimePoint t) const override {
    return kWallBase +
           std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  }

  // The first tick is posted at once (Settle waits for it); every later one
  // by Advance.
  std::unique_ptr<Ticks> StartTicks(const Strand& strand, std::chrono::milliseconds,
                                    std::function<void()> tick) override {
    auto owner = std::make_shared<Owner>(Owner{strand, std::move(tick)});
    std::lock_guard<std::mutex> lock(pacing_->mutex);
    pacing_->owners.insert(owner);
    post(owner);
    return std::make_unique<ManualTicks>(pacing_, owner);
  }

  // Moves time on by `d`, runs one tick of every handler and waits until
  // each has finished it. Throws when a tick has not run within the
  // watchdog (its loop is stopped).
  void Advance(Duration d) {
    std::unique_lock<std::mutex> lock(pacing_->mutex);
    now_ += d.count();
    for (const auto& owner : pacing_->owners) post(owner);
    waitForTicks(lock);
  }

  // Waits until every tick posted so far has run (the first tick of the
  // handlers made since the last Advance).
  void Settle() {
    std::unique_lock<std::mutex> lock(pacing_->mutex);
    waitForTicks(lock);
  }

  int64_t NowMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Duration(now_.load())).count();
  }

private:
  struct Owner {
    Strand strand;
    std::function<void()> tick;
  };
  // Shared with every posted tick, so a tick outlives neither it nor the
  // count it keeps.
  struct Pacing {
    std::mutex mutex;
    std::condition_variable done;
    std::set<std::shared_ptr<Owner>> owners;  // guarded by mutex
    uint64_t outstanding = 0;                 // guarded by mutex
  };
  // Counts a posted tick as finished when the handler goes: after it ran,
  // or when its loop dropped it unrun.
  class Finished {
  public:
    explicit Finished(std::shared_ptr<Pacing> pacing) : pacing_(std::move(pacing)) {}
    Finished(Finished&& other) noexcept : pacing_(std::move(other.pacing_)) {}
    Finished(const Finished&) = delete;
    Finished& operator=(const Finished&) = delete;
    Finished& operator=(Finished&&) = delete;
    ~Finished() {
      if (!pacing_) return;
      std::lock_guard<std::mutex> lock(pacing_->mutex);
      --pacing_->outstanding;
      pacing_->done.notify_all();
    }

  private:
    std::shared_ptr<Pacing> pacing_;
  };
  class ManualTicks : public Ticks {
  public:
    ManualTicks(std::shared_ptr<Pacing> pacing, std::shared_ptr<Owner> owner)
        : pacing_(std::move(pacing)), owner_(std::move(owner)) {}
    ~ManualTicks() override {
      std::lock_guard<std::mutex> lock(pacing_->mutex);
      pacing_->owners.erase(owner_);
    }

  private:
    const std::shared_ptr<Pacing> pacing_;
    const std::shared_ptr<Owner> owner_;
  };

  // Under pacing_->mutex.
  void post(const std::shared_ptr<Owner>& owner) {
    ++pacing_->outstanding;
    boost::asio::post(owner->strand, [owner, finished = Finished(pacing_)] { owner->tick(); });
  }

  void waitForTicks(std::unique_lock<std::mutex>& lock) {
    if (!pacing_->done.wait_for(lock, kWatchdog, [this] { return pacing_->outstanding == 0; })) {
      throw std::runtime_error("ManualTransportClock: a posted tick did not run");
    }
  }

  std::atomic<int64_t> now_{0};
  const std::shared_ptr<Pacing> pacing_ = std::make_shared<Pacing>();
};

}  // namespace velmora::test
