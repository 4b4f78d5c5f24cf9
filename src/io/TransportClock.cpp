#include "io/TransportClock.h"

#include <condition_variable>
#include <mutex>

namespace velmora {

namespace {

class SteadySleeper : public TransportClock::Sleeper {
public:
  void Sleep(std::chrono::milliseconds period) override {
    std::unique_lock<std::mutex> lock(mutex_);
    wakeup_.wait_for(lock, period, [this] { return woken_; });
  }

  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    wakeup_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable wakeup_;
  bool woken_ = false;
};

class SteadyTransportClock : public TransportClock {
public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }

  int64_t WallSeconds(TimePoint t) const override {
    // The wall clock now, moved by how far `t` lies from the steady now.
    const auto offset = t - std::chrono::steady_clock::now();
    const auto wall = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(offset);
    return std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count();
  }

  std::unique_ptr<Sleeper> MakeSleeper() override { return std::make_unique<SteadySleeper>(); }
};

}  // namespace

std::shared_ptr<TransportClock> TransportClock::Steady() {
  static const std::shared_ptr<TransportClock> clock = std::make_shared<SteadyTransportClock>();
  return clock;
}

int64_t ElapsedMillis(TransportClock::TimePoint from, TransportClock::TimePoint to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace velmora
