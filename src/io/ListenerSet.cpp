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

bool ListenerSet::Remove(const Listener& listener) {
  if (!listener) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  const bool removed = listeners_.erase(listener) > 0;
  if (removed) rebuildSnapshot();
  // A call of it that another thread began before the erase may still run;
  // it ends before this returns. A call on this very thread is the caller's
  // own callback: waiting for it would never end.
  const std::thread::id self = std::this_thread::get_id();
  callEnded_.wait(lock, [&] {
    return std::none_of(inCall_.begin(), inCall_.end(), [&](const auto& call) {
      return call.first == listener.get() && call.second != self;
    });
  });
  return removed;
}

std::vector<ListenerSet::Listener> ListenerSet::Clear() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<Listener> removed(listeners_.begin(), listeners_.end());
  listeners_.clear();
  rebuildSnapshot();
  const std::thread::id self = std::this_thread::get_id();
  callEnded_.wait(lock, [&] {
    return std::none_of(inCall_.begin(), inCall_.end(),
                        [&](const auto& call) { return call.second != self; });
  });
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

ListenerSet::CallGuard::CallGuard(const ListenerSet& s, const StreamListener* l)
    : set(s), listener(l) {
  std::lock_guard<std::mutex> lock(set.mutex_);
  // The set orders by the stored pointer; a listener is looked up by address.
  const auto it = std::find_if(set.listeners_.begin(), set.listeners_.end(),
                               [&](const Listener& member) { return member.get() == listener; });
  if (it == set.listeners_.end()) return;
  set.inCall_.emplace_back(listener, std::this_thread::get_id());
  entered = true;
}

ListenerSet::CallGuard::~CallGuard() {
  if (!entered) return;
  {
    std::lock_guard<std::mutex> lock(set.mutex_);
    const auto self = std::this_thread::get_id();
    const auto it =
        std::find(set.inCall_.begin(), set.inCall_.end(), std::make_pair(listener, self));
    if (it != set.inCall_.end()) set.inCall_.erase(it);
  }
  set.callEnded_.notify_all();
}

}  // namespace velmora
