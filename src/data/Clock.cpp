#include "data/Clock.h"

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

// No lock: the installed clock is a seam of the current context
// (io/Context.h), written only by its install or remove as a context becomes
// current or ends, when no other call into the library is in flight and the
// ended context's threads have been joined, and unchanged in between.
// Constant-initialised (empty: the steady clock), so a timer made while the
// library loads finds it ready.
struct ClockSlot {
  std::shared_ptr<Clock> clock;
  bool steady = true;
  bool passes = true;
};

constinit ClockSlot slot;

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
  slot.steady = clock == Steady();
  slot.passes = clock->PassesByItself();
  std::shared_ptr<Clock> previous = std::exchange(slot.clock, std::move(clock));
  return previous ? previous : Steady();
}

std::shared_ptr<Clock> Clock::Get() { return slot.clock ? slot.clock : Steady(); }

const std::shared_ptr<Clock>& Clock::Steady() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
  return clock;
}

Clock::TimePoint Clock::Current() {
  if (slot.steady) return std::chrono::steady_clock::now();
  return slot.clock->Now();
}

bool Clock::InstalledPasses() noexcept { return slot.passes; }

int64_t ElapsedMillis(Clock::TimePoint from, Clock::TimePoint to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace velmora
