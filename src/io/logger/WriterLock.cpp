#include "io/logger/WriterLock.h"

namespace velmora {

void WriterLock::Wait() noexcept {
  // Whoever holds the lock now learns at its unlock that someone waits; a
  // lock found free by the exchange is taken by it.
  while (state_.exchange(kWaited, std::memory_order_acquire) != kFree) {
    state_.wait(kWaited, std::memory_order_relaxed);
  }
}

}  // namespace velmora
