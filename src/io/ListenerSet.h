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
// leaf: nothing is called while it is held. A pass runs once per received
// message on "Listen", so it takes that mutex once per listener: taking the
// members enters the first call, each step leaves one call and enters the
// next, and the end leaves the last; a waiting Remove is woken only when
// one waits.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
    Pass pass(*this);
    const std::vector<Listener>& members = *pass.members;
    for (size_t i = 0; i < members.size(); ++i) {
      if (i > 0 && !pass.Enter(members[i].get())) continue;
      call(members[i]);
    }
  }

  // One pass making two calls of each member, `first(listener)` then
  // `second(listener)`, as two passes would for that listener (the second
  // is skipped once the listener has left the set), in the one entry of its
  // call: one event of two parts costs a pass, not two.
  template <class First, class Second>
  void ForEach(First&& first, Second&& second) const {
    Pass pass(*this);
    const std::vector<Listener>& members = *pass.members;
    for (size_t i = 0; i < members.size(); ++i) {
      if (i > 0 && !pass.Enter(members[i].get())) continue;
      first(members[i]);
      if (pass.Still(members[i].get())) second(members[i]);
    }
  }

private:
  // A pass in progress: the members it goes through and, in the record of
  // calls, the one call it is inside. Made, it is inside the first member's
  // call (a member when the members were taken, under the same lock).
  struct Pass {
    explicit Pass(const ListenerSet& set);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    // Leaves the call it is inside and enters `listener`'s; false (inside
    // none) when the listener has left the set.
    bool Enter(const StreamListener* listener);
    // Whether the listener whose call it is inside is still a member. A
    // Remove on another thread waits for this call to be left, so only one
    // made on this thread matters: none since the entry (the count of
    // removals unchanged) needs no lock.
    bool Still(const StreamListener* listener);

    const ListenerSet& set;
    std::shared_ptr<const std::vector<Listener>> members;
    uint64_t removalsSeen = 0;  // the set's count of removals at the entry
  };

  // A pass's entry in the record of calls in progress: the listener it is
  // calling (none between calls) and its thread.
  struct InCall {
    const Pass* pass;
    const StreamListener* listener;
    std::thread::id thread;
  };

  // Orders the members by address and finds one by its address alone.
  struct ByAddress {
    using is_transparent = void;
    bool operator()(const Listener& a, const Listener& b) const { return a.get() < b.get(); }
    bool operator()(const Listener& a, const StreamListener* b) const { return a.get() < b; }
    bool operator()(const StreamListener* a, const Listener& b) const { return a < b.get(); }
  };

  // The pass's entry (mutex_ held).
  std::vector<InCall>::iterator callOf(const Pass& pass) const;
  // Waits until no other thread is in a call of a listener `matches`
  // accepts (the lock holds mutex_).
  template <class Matches>
  void waitForCalls(std::unique_lock<std::mutex>& lock, const Matches& matches);

  std::shared_ptr<const std::vector<Listener>> snapshot() const;
  void rebuildSnapshot();  // with mutex_ held

  mutable std::mutex mutex_;
  mutable std::condition_variable callEnded_;
  std::set<Listener, ByAddress> listeners_;
  // The members as one immutable list, replaced on every change, so a pass
  // takes it without copying.
  std::shared_ptr<const std::vector<Listener>> members_ =
      std::make_shared<const std::vector<Listener>>();
  // Passes in progress, each with the call it is inside.
  mutable std::vector<InCall> inCall_;
  // Removes waiting for a call to end: a call ending wakes them only then.
  size_t waiting_ = 0;
  // Removals so far: changed under mutex_, read by a pass without it (its
  // own thread's removals are all it looks for there).
  std::atomic<uint64_t> removals_{0};
};

}  // namespace velmora
