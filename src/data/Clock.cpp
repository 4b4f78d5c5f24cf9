#include "data/Clock.h"

#include <atomic>
#include <utility>

#include "data/Utils.h"

namespace velmora {

namespace {

class SteadyClock : public Clock {
public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }

  int64_t WallSeconds(TimePoint t) const override {
    // The wall clock now, moved by how far `t` lies from the steady now.
    const auto offset = t - std::chrono::steady_clock::now();
    const auto wall = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(offset);
    return std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count();
  }

  void SleepUntil(TimePoint deadline, ClockWakeup& wake) override {
    std::unique_lock<std::mutex> lock(WakeMutex(wake));
    WakeChanged(wake).wait_until(lock, deadline, [&] { return TakeInterrupt(wake); });
  }
};

// The installed clock, only ever copied or swapped whole: an atomic shared
// pointer. Its mirrors let the timers' fast path read no pointer at all.
struct ClockSlot {
  std::atomic<std::shared_ptr<Clock>> clock{Clock::Steady()};
  std::atomic<bool> steady{true};
  std::atomic<bool> passes{true};

  static ClockSlot& Get() {
    static ClockSlot slot;
    return slot;
  }
};

}  // namespace

void ClockWakeup::Interrupt() {
  if (utils::useInterrupts()) Wake();
}

void ClockWakeup::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    interrupted = true;
  }
  changed.notify_all();
}

int64_t Clock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
}

std::unique_ptr<Clock::Ticks> Clock::StartTicks(const Strand&, std::chrono::milliseconds,
                                                std::function<void()>) {
  return nullptr;
}

void Clock::SleepUntilMs(int64_t deadlineMs, ClockWakeup& wake) {
  SleepUntil(TimePoint(std::chrono::milliseconds(deadlineMs)), wake);
}

std::shared_ptr<Clock> Clock::Install(std::shared_ptr<Clock> clock) {
  if (!clock) clock = Steady();
  ClockSlot& slot = ClockSlot::Get();
  const bool steady = clock == Steady();
  const bool passes = clock->PassesByItself();
  // A reader between these stores and the swap reads the clock being
  // replaced once more, as it would have a moment earlier: nothing that uses
  // the new clock is made before Install returns.
  slot.steady.store(steady, std::memory_order_release);
  slot.passes.store(passes, std::memory_order_release);
  return slot.clock.exchange(std::move(clock));
}

std::shared_ptr<Clock> Clock::Get() { return ClockSlot::Get().clock.load(); }

const std::shared_ptr<Clock>& Clock::Steady() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
  return clock;
}

Clock::TimePoint Clock::Current() {
  if (ClockSlot::Get().steady.load(std::memory_order_acquire)) {
    return std::chrono::steady_clock::now();
  }
  return Get()->Now();
}

bool Clock::InstalledPasses() noexcept {
  return ClockSlot::Get().passes.load(std::memory_order_acquire);
}

int64_t ElapsedMillis(Clock::TimePoint from, Clock::TimePoint to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace velmora
