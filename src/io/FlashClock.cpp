/*
 * Keeps one process-wide clock, which Set swaps and Get hands out, and implements the steady
 * clock's sleep, which a flag under the wakeup's mutex can cut short.
 */
#include "io/FlashClock.h"

#include <chrono>
#include <utility>

#include "data/Utils.h"

namespace velmora {

namespace {

struct ClockSlot {
  std::mutex mutex;  // a leaf: held only to copy the pointer
  std::shared_ptr<FlashClock> clock;

  static ClockSlot& Get() {
    static ClockSlot slot;
    return slot;
  }
};

}  // namespace

void FlashWakeup::Interrupt() {
  if (!utils::useInterrupts()) return;
  {
    // Without the mutex, the flag could change between the sleeper's test and its wait, and the
    // notify would be lost.
    std::lock_guard<std::mutex> lock(mutex);
    interrupted = true;
  }
  changed.notify_all();
}

std::shared_ptr<FlashClock> FlashClock::Set(std::shared_ptr<FlashClock> clock) {
  ClockSlot& slot = ClockSlot::Get();
  std::lock_guard<std::mutex> lock(slot.mutex);
  return std::exchange(slot.clock, std::move(clock));
}

std::shared_ptr<FlashClock> FlashClock::Get() {
  ClockSlot& slot = ClockSlot::Get();
  std::lock_guard<std::mutex> lock(slot.mutex);
  // Filled on demand, so Set returns null when no Get came before it.
  if (!slot.clock) slot.clock = std::make_shared<SystemFlashClock>();
  return slot.clock;
}

int64_t SystemFlashClock::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SystemFlashClock::SleepUntil(int64_t deadlineMs, FlashWakeup& wake) {
  const std::chrono::steady_clock::time_point deadline{std::chrono::milliseconds(deadlineMs)};
  std::unique_lock<std::mutex> lock(wake.mutex);
  wake.changed.wait_until(lock, deadline, [&] { return wake.interrupted; });
  // Cleared after a timeout too; several interrupts before one sleep count as one.
  wake.interrupted = false;
}

}  // namespace velmora
