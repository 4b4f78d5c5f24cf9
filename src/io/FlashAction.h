#pragma once
// The flash transfers of one node of one source: a queue worked one item at
// a time, front first, by a worker thread ("FlashWorker"). The worker
// switches the node's transmission off while it works, starts the front
// item, turns the items' state and progress into progress reports, applies
// the download time-out, removes finished items, and at the end switches
// transmission back on and asks the registry to drop this action.
//
// Lock: the flash registry's one lock (FlashAPI's) guards the queue, the
// state changes made by the worker, Stop and AbortAll, and the worker handle,
// which are read together when the worker lets go; every registry operation
// that reaches an action holds it already, so one lock serves the registry
// and its queues. The calls marked below expect the caller to hold it; the
// worker and OnFlashResponse take it themselves, the destructor needs none.
// No report is made with it held: the worker gathers a pass's
// reports and makes them once it has let go, and an item's "Queued." comes
// from the caller that queued it, once that holds no flash lock (the worker
// starts no item before it). So a listener may call back into the flash
// transfers. The worker's thread holds a shared reference to the action.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/Clock.h"
#include "io/FlashQueueItem.h"

namespace velmora {

struct VelmoraCommands;

class FlashAction : public std::enable_shared_from_this<FlashAction> {
public:
  static constexpr int64_t kPassMs = 200;
  static constexpr int kTransmitAttempts = 3;
  static constexpr int64_t kTransmitStepMs = 100;
  static constexpr int64_t kTransmitCheckMs = 500;
  static constexpr int64_t kTransmitAttemptMs = 2500;

  // `registryLock`: the flash registry's lock, which outlives the action.
  // `transmitting`: whether the node transmits as the action is made (asked
  // of its transformer before any flash lock), restored when the queue ends.
  FlashAction(std::mutex& registryLock, const std::wstring& source, uint32_t nodeID,
              bool transmitting);
  ~FlashAction();
  FlashAction(const FlashAction&) = delete;
  FlashAction& operator=(const FlashAction&) = delete;

  // With the registry's lock held, from here to HasWorker.
  //
  // Queues one transfer of this node, its item built by the caller before it
  // took the lock (building asks the source's transformer for the file's
  // listing), and gives it back for the caller to announce
  // (FlashQueueItem::Announce) once it holds no flash lock; nothing (and
  // nothing changes) when an item of the same remote name (exact) is still
  // in the queue.
  std::shared_ptr<FlashQueueItem> Add(const std::shared_ptr<FlashQueueItem>& item);
  std::vector<std::wstring> GetDownloads() const;
  std::vector<std::wstring> GetUploads() const;
  // Marks the first item of that remote name Aborting (a finished one
  // stays Done); false when there is none.
  bool Stop(const std::wstring& remoteName);
  void AbortAll();
  bool HasWorker() const;
  // Without the registry's lock: hands a node's flash reply to the front
  // item, outside the lock (a refused block is reported). True when the
  // node's transmission is to be cut (no item wants its data); the caller
  // does it once it holds no flash lock.
  bool OnFlashResponse(const VelmoraCommands& commands);

private:
  // A report of the worker, made once the queue lock is let go.
  struct Progress {
    std::shared_ptr<FlashQueueItem> item;
    int32_t value;
    const wchar_t* message;
  };

  void WatchProcess();
  // One pass over the queue; false when the queue was empty at its end. Its
  // reports go to `reports`, and the threads of items it removed to
  // `finished`, for the worker to join.
  bool pass(int32_t& last, std::vector<Progress>& reports,
            std::vector<std::unique_ptr<std::thread>>& finished);
  void DisableTransmit();
  void ReEnableTransmit();
  void switchTransmit(bool enabled);

  const std::wstring source;
  const uint32_t nodeID;
  const std::shared_ptr<Clock> clock;
  const bool wasTransmitting;

  std::mutex& lock;                                  // the registry's
  std::list<std::shared_ptr<FlashQueueItem>> queue;  // `lock`
  std::unique_ptr<std::thread> worker;               // `lock`
  const std::shared_ptr<ClockWakeup> workerWake = std::make_shared<ClockWakeup>();
};

}  // namespace velmora
