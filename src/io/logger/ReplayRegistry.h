#pragma once
// The process-wide state behind LogReader's registry operations (internal to
// the log readers): the running replays by port name, and the listeners
// waiting for replays. See LogReader.h for the lock order.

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

  // Lives until the process ends and is never destroyed: a reader left in it
  // at exit would otherwise be destroyed after the I/O threads its timer
  // belongs to. The library's shutdown empties it (RemoveAll).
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
