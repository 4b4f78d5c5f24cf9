// A hand-over to "Listen" whose post fails (no memory for the run): the
// caller hears of it, and the queue is not left waiting for a run that was
// never posted. The work queued meanwhile goes with the next run, in order.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "io/AsyncThread.h"
#include "io/ListenHandOver.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

namespace {

// The allocations of this thread still to fail, and those that failed.
thread_local size_t toFail = 0;
thread_local size_t failed = 0;

void* allocate(std::size_t size) {
  if (toFail > 0) {
    --toFail;
    ++failed;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  if (toFail > 0) {
    --toFail;
    ++failed;
    throw std::bad_alloc();
  }
  const auto a = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace velmora {
namespace listen_hand_over_post_failure_test {

// While it lives, the next `count` allocations through operator new on this
// thread fail with std::bad_alloc, as when memory runs out; those after them
// succeed again. This program has the global operator new and delete
// replaced (below, over malloc and free), so it is a program of its own.
class FailingAllocations {
public:
  explicit FailingAllocations(size_t count = 1) { toFail = count; }
  ~FailingAllocations() { toFail = 0; }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  // How many allocations of this thread have failed so far.
  size_t Failed() const { return failed; }
};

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
    const FailingAllocations outOfMemory;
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

// Every form is replaced, so no pointer from one allocator reaches another's
// release (a sanitizer's runtime replaces them too).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, align);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, align);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
