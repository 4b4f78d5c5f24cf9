#include "io/ListenHandOver.h"

#include <boost/asio/post.hpp>
#include <exception>
#include <utility>

#include "dll/DebugLog.h"

namespace velmora {

namespace {

// The queue whose batch the calling thread is in, if any.
thread_local const ListenHandOver* listenBatchOf = nullptr;

}  // namespace

ListenHandOver::ListenHandOver(boost::asio::io_context& l, Deliver d)
    : listen(l), deliver(std::move(d)) {}

void ListenHandOver::Queue(std::shared_ptr<DecodedMessage> message,
                           const std::shared_ptr<const void>& owner) {
  queue(Entry{std::move(message), {}}, owner);
}

void ListenHandOver::Queue(std::function<void()> work, const std::shared_ptr<const void>& owner) {
  queue(Entry{{}, std::move(work)}, owner);
}

void ListenHandOver::queue(Entry entry, const std::shared_ptr<const void>& owner) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(std::move(entry));
    // Inside a read the batch schedules when the read ends.
    if (listenBatchOf != this) wake = scheduleLocked();
  }
  if (!wake) return;
  try {
    post(owner);
  } catch (...) {
    // No run was posted: the work stays queued, and the next item queued
    // posts the run that takes it. The caller hears of the failure.
    std::lock_guard<std::mutex> lock(mutex_);
    scheduled_ = false;
    throw;
  }
}

bool ListenHandOver::scheduleLocked() {
  if (scheduled_ || queued_.empty()) return false;
  scheduled_ = true;
  return true;
}

void ListenHandOver::post(std::shared_ptr<const void> owner) {
  // Shared by every copy of the posted handler; the last copy to go, run or
  // dropped, destroys it. Its owner is released after the drop, so this
  // queue outlives its own clearing.
  struct PostedRun {
    PostedRun(ListenHandOver& q, std::shared_ptr<const void> o) : queue(q), owner(std::move(o)) {}
    PostedRun(const PostedRun&) = delete;
    PostedRun& operator=(const PostedRun&) = delete;
    ~PostedRun() {
      if (!ran) queue.dropUnrun();
    }
    ListenHandOver& queue;
    const std::shared_ptr<const void> owner;
    bool ran = false;  // on "Listen" only, before the handler goes
  };
  auto posted = std::make_shared<PostedRun>(*this, std::move(owner));
  try {
    boost::asio::post(listen, [posted] {
      posted->ran = true;
      posted->queue.run();
    });
  } catch (...) {
    // Never queued: the work stays for the caller's retry.
    posted->ran = true;
    throw;
  }
}

void ListenHandOver::dropUnrun() {
  std::vector<Entry> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(queued_);
    scheduled_ = false;
  }
  // Destroyed here, without the lock: their work may hold owners.
}

void ListenHandOver::run() {
  std::vector<Entry> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(queued_);
    queued_.swap(spare_);
    // What is queued from now on schedules a run of its own, in its place
    // among the work other sources queue meanwhile.
    scheduled_ = false;
  }
  for (Entry& entry : batch) {
    try {
      if (entry.message) {
        deliver(entry.message);
      } else if (entry.work) {
        entry.work();
      }
    } catch (const std::exception& e) {
      // One failing item costs the items behind it nothing.
      VM_LOG(0, "Listen hand-over: " << e);
    }
  }
  // The messages go back to their pool here, once every listener has had
  // them (unless one kept them).
  batch.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.capacity() < batch.capacity()) spare_.swap(batch);
}

ListenHandOver::Batch::Batch(ListenHandOver& q, std::shared_ptr<const void> o)
    : queue(q), owner(std::move(o)), outer(listenBatchOf) {
  listenBatchOf = &queue;
}

ListenHandOver::Batch::~Batch() {
  listenBatchOf = outer;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(queue.mutex_);
    wake = queue.scheduleLocked();
  }
  if (!wake) return;
  try {
    queue.post(owner);
  } catch (const std::exception& e) {
    // Out of memory for the run: the next item queued posts it again.
    VM_LOG(0, "Listen hand-over: " << e);
    std::lock_guard<std::mutex> lock(queue.mutex_);
    queue.scheduled_ = false;
  }
}

}  // namespace velmora
