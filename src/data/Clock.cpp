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

struct ClockSlot {
  std::mutex mutex;  // a leaf: held only to copy or swap the pointer
  std::shared_ptr<Clock> clock = Clock::Steady();
  // Mirrors of the installed clock, written under the lock, read without it.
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

std::unique_ptr<Clock::Ticks> Clock::StartTicks(const Strand&, std::chrono::milliseconds, Tick) {
  return nullptr;
}

void Clock::SleepUntilMs(int64_t deadlineMs, ClockWakeup& wake) {
  SleepUntil(TimePoint(std::chrono::milliseconds(deadlineMs)), wake);
}

std::shared_ptr<Clock> Clock::Install(std::shared_ptr<Clock> clock) {
  if (!clock) clock = Steady();
  ClockSlot& slot = ClockSlot::Get();
  const bool passes = clock->PassesByItself();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.steady.store(clock == Steady(), std::memory_order_release);
  slot.passes.store(passes, std::memory_order_release);
  return std::exchange(slot.clock, std::move(clock));
}

std::shared_ptr<Clock> Clock::Get() {
  ClockSlot& slot = ClockSlot::Get();
  std::lock_guard<std::mutex> lock(slot.mutex);
  return slot.clock;
}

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
