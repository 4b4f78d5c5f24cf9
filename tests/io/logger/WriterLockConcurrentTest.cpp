// The writer lock under threads: holders exclude each other whether they
// waited or only tried, a try fails while another thread holds it, and a
// waiting thread gets it once the holder lets go, seeing what the holder
// wrote.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "io/logger/WriterLock.h"

namespace velmora {
namespace writer_lock_concurrent_test {

TEST(WriterLockConcurrent, HoldersExcludeEachOther) {
  WriterLock lock;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  // A plain counter: holders that overlapped would lose increments (and
  // the thread sanitizer would name the race).
  long counted = 0;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<long> entered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Half the threads wait for the lock, half only try it, as the gate does.
    const bool waits = t % 2 == 0;
    threads.emplace_back([&, waits] {
      for (int round = 0; round < kRounds; ++round) {
        std::unique_lock<WriterLock> held(lock, std::defer_lock);
        if (waits) {
          held.lock();
        } else if (!held.try_lock()) {
          continue;
        }
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counted;
        entered.fetch_add(1, std::memory_order_relaxed);
        inside.fetch_sub(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counted, entered.load());
  // Every waiting thread got through every round.
  EXPECT_GE(entered.load(), static_cast<long>(kThreads / 2) * kRounds);
}

TEST(WriterLockConcurrent, TryFailsWhileHeldAndAWaiterFollowsTheRelease) {
  WriterLock lock;
  int written = 0;  // plain: written under the lock, read under it
  std::promise<bool> tried;
  std::promise<int> seen;
  lock.lock();
  std::thread other([&] {
    tried.set_value(lock.try_lock());
    std::lock_guard held(lock);
    seen.set_value(written);
  });
  const bool otherGotIt = tried.get_future().get();
  written = 1;
  lock.unlock();
  const int otherSaw = seen.get_future().get();
  other.join();
  EXPECT_FALSE(otherGotIt);
  EXPECT_EQ(otherSaw, 1);
  // Free again once the waiter let go.
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

}  // namespace writer_lock_concurrent_test
}  // namespace velmora
