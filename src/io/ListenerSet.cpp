#include "io/ListenerSet.h"

#include <algorithm>

namespace velmora {

bool ListenerSet::Add(const Listener& listener) {
  if (!listener) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!listeners_.insert(listener).second) return false;
  rebuildSnapshot();
  return true;
}

template <class Matches>
void ListenerSet::waitForCalls(std::unique_lock<std::mutex>& lock, const Matches& matches) {
  // A call on this very thread is the caller's own callback: waiting for it
  // would never end.
  const std::thread::id self = std::this_thread::get_id();
  const auto inProgress = [&] {
    return std::any_of(inCall_.begin(), inCall_.end(), [&](const InCall& call) {
      return call.listener != nullptr && call.thread != self && matches(call.listener);
    });
  };
  if (!inProgress()) return;
  ++waiting_;
  callEnded_.wait(lock, [&] { return !inProgress(); });
  --waiting_;
}

bool ListenerSet::Remove(const Listener& listener) {
  if (!listener) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  const bool removed = listeners_.erase(listener) > 0;
  if (removed) {
    rebuildSnapshot();
    removals_.fetch_add(1, std::memory_order_relaxed);
  }
  // A call of it that another thread began before the erase may still run;
  // it ends before this returns.
  waitForCalls(lock, [&](const StreamListener* called) { return called == listener.get(); });
  return removed;
}

std::vector<ListenerSet::Listener> ListenerSet::Clear() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<Listener> removed(listeners_.begin(), listeners_.end());
  listeners_.clear();
  rebuildSnapshot();
  removals_.fetch_add(1, std::memory_order_relaxed);
  waitForCalls(lock, [](const StreamListener*) { return true; });
  return removed;
}

bool ListenerSet::Contains(const Listener& listener) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listeners_.count(listener) > 0;
}

size_t ListenerSet::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listeners_.size();
}

std::vector<ListenerSet::Listener> ListenerSet::Members() const { return *snapshot(); }

std::shared_ptr<const std::vector<ListenerSet::Listener>> ListenerSet::snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return members_;
}

void ListenerSet::rebuildSnapshot() {
  members_ = std::make_shared<const std::vector<Listener>>(listeners_.begin(), listeners_.end());
}

std::vector<ListenerSet::InCall>::iterator ListenerSet::callOf(const Pass& pass) const {
  return std::find_if(inCall_.begin(), inCall_.end(),
                      [&](const InCall& call) { return call.pass == &pass; });
}

ListenerSet::Pass::Pass(const ListenerSet& s) : set(s) {
  std::lock_guard<std::mutex> lock(set.mutex_);
  members = set.members_;
  removalsSeen = set.removals_.load(std::memory_order_relaxed);
  // The list is the set as it stands under this lock, so its first member
  // is one: its call is entered at once.
  if (!members->empty()) {
    set.inCall_.push_back(InCall{this, members->front().get(), std::this_thread::get_id()});
  }
}

bool ListenerSet::Pass::Enter(const StreamListener* listener) {
  bool wake = false;
  bool entered = false;
  {
    std::lock_guard<std::mutex> lock(set.mutex_);
    const auto call = set.callOf(*this);
    wake = set.waiting_ > 0 && call->listener != nullptr;
    entered = set.listeners_.find(listener) != set.listeners_.end();
    call->listener = entered ? listener : nullptr;
    removalsSeen = set.removals_.load(std::memory_order_relaxed);
  }
  if (wake) set.callEnded_.notify_all();
  return entered;
}

bool ListenerSet::Pass::Still(const StreamListener* listener) {
  if (set.removals_.load(std::memory_order_relaxed) == removalsSeen) return true;
  std::lock_guard<std::mutex> lock(set.mutex_);
  removalsSeen = set.removals_.load(std::memory_order_relaxed);
  return set.listeners_.find(listener) != set.listeners_.end();
}

ListenerSet::Pass::~Pass() {
  if (members->empty()) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(set.mutex_);
    const auto call = set.callOf(*this);
    wake = set.waiting_ > 0 && call->listener != nullptr;
    set.inCall_.erase(call);
  }
  if (wake) set.callEnded_.notify_all();
}

}  // namespace velmora
