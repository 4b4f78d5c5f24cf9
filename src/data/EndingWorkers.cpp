#include "data/EndingWorkers.h"

namespace velmora {

void EndingWorkers::Ended(std::mutex& lock) {
  std::lock_guard<std::mutex> hold(lock);
  --ending_;
  // Told under the lock: a waiter that sees none left may destroy this.
  ended_.notify_all();
}

void EndingWorkers::WaitNone(std::mutex& lock) {
  std::unique_lock<std::mutex> hold(lock);
  ended_.wait(hold, [this] { return ending_ == 0; });
}

}  // namespace velmora
