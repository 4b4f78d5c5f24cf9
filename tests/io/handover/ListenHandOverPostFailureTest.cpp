// A hand-over to "Listen" whose post fails (no memory for the run): the
// caller hears of it, and the queue is not left waiting for a run that was
// never posted. The work queued meanwhile goes with the next run, in order.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "io/AsyncThread.h"
#include "io/ListenHandOver.h"
#include "io/handover/AllocationFailure.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

namespace velmora {
namespace listen_hand_over_post_failure_test {

// The work that ran on "Listen", in order.
class Ran {
public:
  std::function<void()> Work(std::string name) {
    return [this, name] {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.push_back(name);
      }
      changed_.notify_all();
    };
  }
  // True once `count` items have run; false at the watchdog's deadline.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return names_.size() >= count; });
  }
  std::vector<std::string> Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
};

TEST(ListenHandOverPostFailure, TheNextItemPostsTheRunThatTakesWhatWaited) {
  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  Ran ran;
  ListenHandOver queue(AsyncThread::GetIOContext(AsyncThread::Listen),
                       [](const std::shared_ptr<DecodedMessage>&) {});
  const auto owner = std::make_shared<int>(0);
  // Two runs give the queue the storage for one item, so queueing one
  // allocates nothing but its run.
  for (const char* name : {"warm 1", "warm 2"}) {
    queue.Queue(ran.Work(name), owner);
    ASSERT_TRUE(ran.WaitFor(name == std::string("warm 1") ? 1 : 2));
    test::DrainIoThread(AsyncThread::Listen);
  }

  std::function<void()> failing = ran.Work("queued while the post failed");
  {
    const test::FailingAllocations outOfMemory;
    EXPECT_THROW(queue.Queue(std::move(failing), owner), std::bad_alloc);
    EXPECT_EQ(outOfMemory.Failed(), 1u);
  }
  queue.Queue(ran.Work("next"), owner);

  ASSERT_TRUE(ran.WaitFor(4)) << "no run was posted after the failed one";
  EXPECT_EQ(ran.Names(),
            (std::vector<std::string>{"warm 1", "warm 2", "queued while the post failed", "next"}));
}

}  // namespace listen_hand_over_post_failure_test
}  // namespace velmora
