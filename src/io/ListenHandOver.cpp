#include "io/ListenHandOver.h"

#include <boost/asio/post.hpp>
#include <cstddef>
#include <exception>
#include <iterator>
#include <new>
#include <utility>

#include "dll/DebugLog.h"

namespace velmora {

namespace {

// The queue whose batch the calling thread is in, if any.
thread_local const ListenHandOver* listenBatchOf = nullptr;
// The queue whose run the calling thread is posting, if any.
thread_local const ListenHandOver* listenPostingOf = nullptr;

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

bool ListenHandOver::InRead() const { return listenBatchOf == this; }

void ListenHandOver::queue(Entry entry, const std::shared_ptr<const void>& owner) {
  if (listenBatchOf == this) {
    // Handed over, and scheduled, when the read ends.
    inRead_.push_back(std::move(entry));
    return;
  }
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(std::move(entry));
    wake = scheduleLocked();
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

void ListenHandOver::takeReadLocked() {
  if (inRead_.empty()) return;
  if (queued_.empty()) {
    queued_.swap(inRead_);  // the common case: no copy, both storages kept
  } else {
    queued_.insert(queued_.end(), std::make_move_iterator(inRead_.begin()),
                   std::make_move_iterator(inRead_.end()));
    inRead_.clear();
  }
}

bool ListenHandOver::scheduleLocked() {
  if (scheduled_ || queued_.empty()) return false;
  scheduled_ = true;
  return true;
}

// The memory of a posted run's operation, from the global operator new:
// the loop's own recycling keeps a freed operation on the thread that ran it
// ("Listen"), so a receiving thread would never get one back from it.
template <class T>
class ListenRunAllocator {
public:
  using value_type = T;
  ListenRunAllocator() = default;
  template <class U>
  ListenRunAllocator(const ListenRunAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
  template <class U>
  bool operator==(const ListenRunAllocator<U>&) const noexcept {
    return true;
  }
};

// The posted run: the handler itself, moved (never copied) into the loop's
// operation, so a post allocates only that operation. Whichever instance
// still holds the queue when it goes, the run never having been called,
// drops the queued work (a loop dropping its handlers at shutdown); a
// moved-from or run instance holds nothing, and neither does one that goes
// inside the post that failed to queue it (the loop moves the handler
// before it allocates; the work stays for the next post). The owner is
// released after the drop, so the queue outlives its own clearing.
class ListenHandOver::PostedRun {
public:
  PostedRun(ListenHandOver& q, std::shared_ptr<const void> o) : queue(&q), owner(std::move(o)) {}
  PostedRun(PostedRun&& other) noexcept
      : queue(std::exchange(other.queue, nullptr)), owner(std::move(other.owner)) {}
  PostedRun(const PostedRun&) = delete;
  PostedRun& operator=(const PostedRun&) = delete;
  PostedRun& operator=(PostedRun&&) = delete;
  ~PostedRun() {
    if (queue != nullptr && listenPostingOf != queue) queue->dropUnrun();
  }

  using allocator_type = ListenRunAllocator<void>;
  allocator_type get_allocator() const noexcept { return {}; }

  void operator()() {
    if (ListenHandOver* q = std::exchange(queue, nullptr)) q->run();
  }
  // Never queued: nothing is to be dropped for it.
  void Disarm() { queue = nullptr; }

private:
  ListenHandOver* queue;
  std::shared_ptr<const void> owner;
};

void ListenHandOver::post(std::shared_ptr<const void> owner) {
  PostedRun posted(*this, std::move(owner));
  struct Posting {
    const ListenHandOver* outer;
    explicit Posting(const ListenHandOver* q) : outer(std::exchange(listenPostingOf, q)) {}
    ~Posting() { listenPostingOf = outer; }
  };
  try {
    const Posting posting(this);
    boost::asio::post(listen, std::move(posted));
  } catch (...) {
    // Never queued: the work stays for the caller's retry.
    posted.Disarm();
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
    queue.takeReadLocked();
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
