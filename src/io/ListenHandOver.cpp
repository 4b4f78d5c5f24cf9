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
  if (wake) post(owner);
}

bool ListenHandOver::scheduleLocked() {
  if (scheduled_ || queued_.empty()) return false;
  scheduled_ = true;
  return true;
}

void ListenHandOver::post(std::shared_ptr<const void> owner) {
  boost::asio::post(listen, [this, owner = std::move(owner)] { run(owner); });
}

void ListenHandOver::run(const std::shared_ptr<const void>& owner) {
  std::vector<Entry> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(queued_);
    queued_.swap(spare_);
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
  bool again = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.capacity() < batch.capacity()) spare_.swap(batch);
    scheduled_ = false;
    again = scheduleLocked();
  }
  // What came meanwhile waits behind the other work queued on "Listen".
  if (again) post(owner);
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
  if (wake) queue.post(owner);
}

}  // namespace velmora
