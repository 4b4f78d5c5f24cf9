#pragma once
// A set of listeners and the pass that calls each of them in turn: the fan-out
// of a node connection's events and of the registry's events for all ports.
//
// Listeners are held strongly, at most once each, and visited in ascending
// order of their address. No lock is held while a listener runs, so a
// listener may register or remove listeners (of this set too) from inside a
// callback, and may call into the connection registry. What a pass promises:
// - a listener added during a pass is first called by the next pass;
// - once Remove has returned, the removed listener is not called again: each
//   call checks membership first, and Remove waits for a call of that
//   listener in progress on another thread (a listener removed from inside a
//   callback on the calling thread is not waited for; the pass in progress
//   skips it from then on).
//
// One mutex guards the set and the record of calls in progress; it is a
// leaf: nothing is called while it is held.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "dll/StreamListener.h"

namespace velmora {

class ListenerSet {
public:
  using Listener = std::shared_ptr<StreamListener>;

  ListenerSet() = default;
  ListenerSet(const ListenerSet&) = delete;
  ListenerSet& operator=(const ListenerSet&) = delete;

  // False when the listener is empty or already present.
  bool Add(const Listener& listener);
  // False when it was not present. Waits for a call of the listener that
  // another thread has in progress; must not be called with a lock held that
  // a listener may take.
  bool Remove(const Listener& listener);
  // Removes every member, waiting like Remove for the calls other threads
  // have in progress; returns them (the caller releases them, with no lock
  // held that their destruction may take).
  std::vector<Listener> Clear();
  bool Contains(const Listener& listener) const;
  size_t Size() const;
  // The members in pass order.
  std::vector<Listener> Members() const;

  // One pass: `call(listener)` for each member in ascending address order,
  // skipping those removed since the pass began. An exception leaves the
  // pass (the caller decides what to catch per listener).
  template <class Call>
  void ForEach(Call&& call) const {
    const std::shared_ptr<const std::vector<Listener>> members = snapshot();
    for (const Listener& listener : *members) {
      CallGuard guard(*this, listener.get());
      if (!guard.entered) continue;
      call(listener);
    }
  }

private:
  // Marks a call of one listener in progress for its scope; `entered` is
  // false (and nothing is marked) when the listener has left the set.
  struct CallGuard {
    CallGuard(const ListenerSet& set, const StreamListener* listener);
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
    const ListenerSet& set;
    const StreamListener* listener;
    bool entered = false;
  };

  std::shared_ptr<const std::vector<Listener>> snapshot() const;
  void rebuildSnapshot();  // with mutex_ held

  mutable std::mutex mutex_;
  mutable std::condition_variable callEnded_;
  std::set<Listener> listeners_;
  // The members as one immutable list, replaced on every change, so a pass
  // takes it without copying.
  std::shared_ptr<const std::vector<Listener>> members_ =
      std::make_shared<const std::vector<Listener>>();
  // Calls in progress: (listener, calling thread).
  mutable std::vector<std::pair<const StreamListener*, std::thread::id>> inCall_;
};

}  // namespace velmora
