#pragma once
// One transfer between a node's flash file system and the computer, queued
// on the node's FlashAction: its state, its progress and the node's replies,
// and the request operations (open, create, read, write, close) that its own
// thread runs. A download or an upload derives from it.
//
// Threads: the node's worker starts the item and reads its state and
// progress; the item's own thread runs the exchange; the thread that parses
// the node's traffic stores the replies (OnResponse, with no flash lock
// held), a download's blocks by handing them to its writer's thread (see
// DownloadQueueItem). Everything polled across these threads is atomic.
// Every started item thread holds a shared reference to its item, so taking
// the item out of the queue never destroys an object a thread runs in.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/Clock.h"
#include "data/DeviceInfo.h"
#include "data/command/FlashCommands.h"
#include "dll/StreamListener.h"

namespace velmora {

class TransformSample;
struct VelmoraCommands;
struct FlashReadResponse;

enum class FlashQueueState : int32_t {
  Queued = 0,
  Downloading = 1,
  Uploading = 2,
  Aborting = 3,
  Transferred = 4,
  Done = 5,
};

class FlashQueueItem {
public:
  // Request attempts, their answer wait and the poll step.
  static constexpr int kAttempts = 3;
  static constexpr int64_t kAnswerWaitMs = 2500;
  static constexpr int64_t kPollMs = 100;

  // `transformer`: the source's, looked up by the caller before it took
  // any flash lock (empty when the source has none).
  FlashQueueItem(const std::wstring& source, uint32_t nodeID, const std::wstring& remoteName,
                 const std::wstring& localFile,
                 const std::shared_ptr<TransformSample>& transformer);
  virtual ~FlashQueueItem();
  FlashQueueItem(const FlashQueueItem&) = delete;
  FlashQueueItem& operator=(const FlashQueueItem&) = delete;

  // Begins the transfer: its state, then its thread (which holds `self`).
  virtual void Start(const std::shared_ptr<FlashQueueItem>& self) = 0;
  virtual ProgressUpdateType GetProgressType() const = 0;
  // A block of the file, in the node's reply; nothing here (the download
  // stores it).
  virtual void OnReadResponse(const std::shared_ptr<const FlashReadResponse>& response);

  // Stores one reply of the node; called with no flash lock held.
  void OnResponse(const VelmoraCommands& commands);

  // Cuts the reliable transmission of a node whose data nobody wants. Done
  // on "Serial", which drives the links: the caller may be a listener pass
  // or a log-file write, neither of which may wait for the link's write
  // locks (nor for the connection registry, which may be waiting for a
  // flash lock).
  static void CutTransmission(const std::wstring& source, uint32_t nodeID);

  // The state, changed only forward to Aborting: an item already Done stays
  // Done (so the worker still removes it). True when it is Aborting now.
  bool RequestAbort();

  // Progress report: remote name, ":", message, ":", localFile.
  void ReportProgress(int value, const std::wstring& message) const;
  // Reports the item "Queued." and only then lets the worker see it, so that
  // report comes before every other; made by the caller that queued the
  // item, once it holds no flash lock.
  void Announce();
  bool Announced() const { return announced.load(); }

  const std::wstring& RemoteName() const { return fileItem.filename; }
  std::wstring GetSource() const { return source; }
  uint32_t GetNodeID() const { return nodeID; }
  const FlashFileItem& GetFileItem() const { return fileItem; }
  std::wstring GetLocalFile() const { return localFile; }
  bool HasThread() const { return thread != nullptr; }
  // Moves the thread handle out (the worker joins it when the item goes).
  std::unique_ptr<std::thread> TakeThread() { return std::move(thread); }
  // The worker's wakeup, interrupted when the item reaches Done.
  void SetOwnerWakeup(std::shared_ptr<ClockWakeup> wake) { ownerWake = std::move(wake); }
  // Ends the item thread's current sleep.
  void Wake() { wake.Interrupt(); }

  std::atomic<int32_t> state{static_cast<int32_t>(FlashQueueState::Queued)};
  std::atomic<int32_t> progress{-1};
  // Clock milliseconds when the last block was stored; 0 before.
  std::atomic<int64_t> lastDataTime{0};
  std::atomic<bool> openReceived{false}, openResult{false};
  std::atomic<bool> createReceived{false}, createResult{false};
  std::atomic<bool> closeReceived{false}, closeResult{false};
  std::atomic<bool> readReceived{false};
  std::atomic<bool> writeReceived{false}, writeResult{false};

  FlashQueueState State() const { return static_cast<FlashQueueState>(state.load()); }
  void SetState(FlashQueueState s);

protected:
  // The request operations, on the item's thread.
  bool OpenRemote();
  bool CreateRemote();
  bool RequestRead();
  bool WriteRemote(const std::vector<uint8_t>& block);
  bool CloseRemote();

  // Starts the item's thread, named `name`, running `body`.
  void StartThread(const char* name, std::function<void()> body);

  const std::wstring source;
  const uint32_t nodeID;
  FlashFileItem fileItem;
  DeviceInfo deviceInfo;
  std::wstring localFile;  // set before the thread starts, fixed afterwards
  const std::shared_ptr<Clock> clock;
  ClockWakeup wake;

private:
  std::atomic<bool> announced{false};
  enum class Op { Open, Create, Read, Write, Close };
  bool request(Op op, const std::vector<uint8_t>* block);

  std::unique_ptr<std::thread> thread;
  std::shared_ptr<ClockWakeup> ownerWake;
};

}  // namespace velmora
