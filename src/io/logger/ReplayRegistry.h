#pragma once
// The state behind LogReader's registry operations (internal to the log
// readers), a part of the context: the running replays by port name, and the
// listeners waiting for replays. See LogReader.h for the lock order.
//
// The tables sit under the context's leaf lock, held only to enter, remove
// or copy an entry: a reader is made, called and released with it released.
// Update, the one maker of readers, reserves the port name while it makes
// one; every operation on that name (or on every name) waits for the making
// to end, so the reader and the listener lists it takes at construction are
// seen together, as if made under the lock.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace velmora {

class LogReader;
struct StreamListener;

struct ReplayRegistry {
  using ListenerSet = std::set<std::shared_ptr<StreamListener>>;

  explicit ReplayRegistry(std::mutex& leaf) : leafLock(leaf) {}

  // The current context's. The context is never destroyed at exit (a reader
  // left in it would otherwise be destroyed after the I/O threads its timer
  // belongs to); its teardown empties this (RemoveAll) before it stops them.
  static ReplayRegistry& Get();

  // The context's leaf lock, guarding everything below.
  std::mutex& leafLock;
  std::map<std::wstring, std::shared_ptr<LogReader>> replays;

  ListenerSet allReplayListeners;
  std::map<std::wstring, ListenerSet> pendingListeners;  // by name as given

  // The port names whose reader Update is making; `made` wakes the
  // operations waiting for one when its making ends.
  std::set<std::wstring> making;
  std::condition_variable made;

  // With the leaf lock held by `lock`: returns (with it held) once no reader
  // of the port name `key` is being made; of any name when `key` is empty.
  void WaitForMaking(std::unique_lock<std::mutex>& lock, const std::wstring& key);
  // The reader under the port name of `name`, once none is being made for
  // it; empty when there is none.
  std::shared_ptr<LogReader> Find(const std::wstring& name);
  // The listeners a reader made for `logfile` takes over: those for every
  // replay, and those waiting for exactly that name (no longer waiting).
  ListenerSet TakeListeners(const std::wstring& logfile);
};

}  // namespace velmora
