#pragma once
// The lock of a log writer (LogWriter::mutex): a mutex that every message of
// a source tries once, through the writer gate. Trying it, and letting it go
// when nobody waits, is one atomic step each; only a thread that has to wait
// (Close, a writer's own blocking paths) goes further, and it sleeps until
// the holder lets go, as it would on a std::mutex. Meets the standard's
// Lockable requirements (std::lock_guard, std::unique_lock with
// std::try_to_lock). Not recursive; no fairness between waiters.

#include <atomic>
#include <cstdint>

namespace velmora {

class WriterLock {
public:
  WriterLock() = default;
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  bool try_lock() noexcept {
    uint32_t expected = kFree;
    return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }
  void lock() noexcept {
    if (!try_lock()) Wait();
  }
  void unlock() noexcept {
    if (state_.exchange(kFree, std::memory_order_release) == kWaited) state_.notify_one();
  }

private:
  // Free; held with nobody waiting; held and a thread may be waiting (its
  // holder wakes one when letting go).
  static constexpr uint32_t kFree = 0;
  static constexpr uint32_t kHeld = 1;
  static constexpr uint32_t kWaited = 2;

  // Sleeps until the lock is free and takes it, marked as waited for: a
  // thread that took it that way cannot tell whether others still wait.
  void Wait() noexcept;

  std::atomic<uint32_t> state_{kFree};
};

}  // namespace velmora
