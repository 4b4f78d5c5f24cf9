#pragma once
// Ends the test program with a message when a guarded stretch of a test does
// not finish in time: a deadlock then fails the run at once instead of
// hanging it until the test driver gives up. It never synchronises anything;
// it only bounds how long the stretch may take.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::test {

class Watchdog {
public:
  Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60));
  // Disarms the watchdog and joins its thread.
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace velmora::test
