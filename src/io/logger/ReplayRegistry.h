#pragma once
// The state behind LogReader's registry operations (internal to the log
// readers), a part of the context: the running replays by port name, and the
// listeners waiting for replays. See LogReader.h for the lock order.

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

  // The current context's. The context is never destroyed at exit (a reader
  // left in it would otherwise be destroyed after the I/O threads its timer
  // belongs to); its teardown empties this (RemoveAll) before it stops them.
  static ReplayRegistry& Get();

  // One lock for the replays and the listener lists: a registration walks
  // both at once, and a reader made takes its listeners from the lists.
  std::mutex registryMutex;
  std::map<std::wstring, std::shared_ptr<LogReader>> replays;  // registryMutex

  ListenerSet allReplayListeners;                        // registryMutex
  std::map<std::wstring, ListenerSet> pendingListeners;  // registryMutex, by name as given

  // The reader under the port name of `name`, found under registryMutex
  // (released again on return); empty when there is none.
  std::shared_ptr<LogReader> Find(const std::wstring& name);
};

}  // namespace velmora
