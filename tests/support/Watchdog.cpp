/*
 * The constructor starts a thread that sleeps on the condition variable; the destructor sets the
 * flag, wakes the thread and joins it.
 */
#include "support/Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::test {

Watchdog::Watchdog(std::string what, std::chrono::seconds limit) {
  thread_ = std::thread([this, what = std::move(what), limit] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
      std::fprintf(stderr, "watchdog: \"%s\" did not finish within %lld s (deadlock?)\n",
                   what.c_str(), static_cast<long long>(limit.count()));
      std::fflush(stderr);
      // _Exit skips destructors and exit handlers, which could block on the stuck threads.
      std::_Exit(3);
    }
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  thread_.join();
}

}  // namespace velmora::test
