#include "io/FlashAction.h"

#include <pthread.h>

#include <utility>

#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"

namespace velmora {

FlashAction::FlashAction(std::mutex& registryLock, const std::wstring& source, uint32_t nodeID,
                         bool transmitting)
    : source(source),
      nodeID(nodeID),
      clock(Clock::Get()),
      wasTransmitting(transmitting),
      lock(registryLock) {}

FlashAction::~FlashAction() {
  // The worker holds a reference to the action while it runs, so a handle
  // left here belongs to a thread that has let go of it: this one, when it
  // dropped the last reference, or one that has ended.
  if (worker) AsyncThread::JoinOnSerial(std::move(*worker));
}

// Callers hold the registry's lock, so two adds never interleave and the
// duplicate check still holds when the item is queued.
std::shared_ptr<FlashQueueItem> FlashAction::Add(const std::shared_ptr<FlashQueueItem>& item) {
  for (const auto& queued : queue) {
    if (queued->RemoteName() == item->RemoteName()) return nullptr;
  }
  item->SetOwnerWakeup(workerWake);
  queue.push_back(item);
  if (!worker) {
    worker = std::make_unique<std::thread>([self = shared_from_this()] { self->WatchProcess(); });
  } else {
    workerWake->Interrupt();
  }
  return item;
}

std::vector<std::wstring> FlashAction::GetDownloads() const {
  std::vector<std::wstring> names;
  for (const auto& item : queue) {
    if (item->GetProgressType() == ProgressUpdateType::FlashDownload) {
      names.push_back(item->RemoteName());
    }
  }
  return names;
}

std::vector<std::wstring> FlashAction::GetUploads() const {
  std::vector<std::wstring> names;
  for (const auto& item : queue) {
    if (item->GetProgressType() == ProgressUpdateType::FlashUpload) {
      names.push_back(item->RemoteName());
    }
  }
  return names;
}

bool FlashAction::Stop(const std::wstring& remoteName) {
  auto it = queue.begin();
  while (it != queue.end() && (*it)->RemoteName() != remoteName) ++it;
  if (it == queue.end()) return false;
  (*it)->RequestAbort();
  workerWake->Interrupt();
  return true;
}

void FlashAction::AbortAll() {
  for (const auto& item : queue) item->RequestAbort();
  workerWake->Interrupt();
}

bool FlashAction::HasWorker() const { return worker != nullptr; }

bool FlashAction::OnFlashResponse(const VelmoraCommands& commands) {
  std::shared_ptr<FlashQueueItem> front;
  {
    std::lock_guard<std::mutex> held(lock);
    if (!queue.empty()) front = queue.front();
  }
  // The item stores the reply itself (a download hands its blocks to its
  // writer's thread) and may report a refused block: not under the
  // registry's lock.
  if (front) {
    front->OnResponse(commands);
    return false;
  }
  const uint32_t type = commands.GetType();
  if (type == FlashRead || type == FlashWrite) {
    // Nobody wants the node's data: its reliable transmission is cut.
    VM_LOG(-1, "No handler for " << nodeID << ", aborting.");
    return true;
  }
  return false;
}

void FlashAction::WatchProcess() {
  pthread_setname_np(pthread_self(), "FlashWorker");
  utils::setThreadName(0, L"FlashWorker");
  int32_t last = -1;
  for (;;) {
    DisableTransmit();
    for (;;) {
      // The deadline is taken before the pass reads the time, so time that
      // passes during the pass is not slept through.
      const int64_t now = clock->NowMs();
      std::vector<Progress> reports;
      std::vector<std::unique_ptr<std::thread>> finished;
      const bool more = pass(last, reports, finished);
      for (const Progress& report : reports) {
        report.item->ReportProgress(report.value, report.message);
      }
      // Each has set its item Done as its last act: the joins are short, and
      // made without the registry's lock.
      for (auto& thread : finished) thread->join();
      if (!more) break;
      clock->SleepUntilMs(now + kPassMs, *workerWake);
    }
    ReEnableTransmit();
    // An item queued after the last pass found the worker still set and
    // only woke it: it is looked for here, before the worker lets go.
    std::unique_ptr<std::thread> self;
    {
      std::lock_guard<std::mutex> held(lock);
      if (!queue.empty()) continue;
      // A later item starts a new worker.
      self = std::move(worker);
    }
    // This thread cannot join itself: "Serial" does, once it has returned.
    // Handed over without the registry's lock, since the I/O threads'
    // registry lock comes before the flash lock (a shutdown destroying a
    // connection).
    if (self) AsyncThread::JoinOnSerial(std::move(*self));
    break;
  }
  FlashAPI::RemoveAction(source, nodeID, this);
  FlashAPI::WorkerEnded();
}

bool FlashAction::pass(int32_t& last, std::vector<Progress>& reports,
                       std::vector<std::unique_ptr<std::thread>>& finished) {
  std::lock_guard<std::mutex> held(lock);
  const int64_t timeoutMs = int64_t{FlashAPI::GetDownloadTimeout()} * 1000;
  for (auto it = queue.begin(); it != queue.end();) {
    const std::shared_ptr<FlashQueueItem> item = *it;
    // Not yet reported queued by its caller: left as it is, so that report
    // comes first.
    if (!item->Announced()) {
      ++it;
      continue;
    }
    switch (item->State()) {
      case FlashQueueState::Queued:
        if (it == queue.begin()) {
          item->Start(item);
          reports.push_back({item, last, L"Starting..."});
        }
        break;
      case FlashQueueState::Downloading: {
        const int32_t p = item->progress.load();
        if (p != last) {
          reports.push_back({item, p, L"Downloading..."});
          last = p;
        }
        if (item->readReceived.load() && clock->NowMs() - item->lastDataTime.load() > timeoutMs) {
          reports.push_back({item, last, L"Download timeout."});
          VM_LOG(-1, "Download timeout!");
          item->RequestAbort();
        }
        break;
      }
      case FlashQueueState::Uploading: {
        const int32_t p = item->progress.load();
        if (p != last) {
          reports.push_back({item, p, L"Uploading..."});
          last = p;
        }
        break;
      }
      case FlashQueueState::Aborting:
        if (!item->HasThread()) item->SetState(FlashQueueState::Done);
        break;
      case FlashQueueState::Transferred: break;
      case FlashQueueState::Done: {
        const int32_t p = item->progress.load();
        reports.push_back({item, p, p == 100 ? L"Finished." : L"Aborted."});
        last = p;
        if (auto thread = item->TakeThread()) finished.push_back(std::move(thread));
        it = queue.erase(it);
        continue;
      }
    }
    ++it;
  }
  return !queue.empty();
}

void FlashAction::DisableTransmit() { switchTransmit(false); }

void FlashAction::ReEnableTransmit() {
  if (wasTransmitting) switchTransmit(true);
}

// Asks the node to switch and looks at what it reports every 500 ms; after
// 2.5 s without the wanted state the request is sent again, 3 times in all,
// then it gives up silently.
void FlashAction::switchTransmit(bool enabled) {
  const std::shared_ptr<TransformSample> transformer = ConnectionHandler::getTransformer(source);
  if (!transformer) return;
  ClockWakeup wake;  // nobody interrupts these waits
  for (int attempt = 0; attempt < kTransmitAttempts; ++attempt) {
    if (transformer->isTransmitEnabled(nodeID) == enabled) return;
    transformer->setTransmitEnabled(nodeID, enabled);
    const int64_t start = clock->NowMs();
    int64_t lastCheck = start;
    for (;;) {
      const int64_t now = clock->NowMs();
      if (now - start > kTransmitAttemptMs) break;
      if (now - lastCheck > kTransmitCheckMs) {
        lastCheck = now;
        if (transformer->isTransmitEnabled(nodeID) == enabled) return;
      }
      clock->SleepUntilMs(now + kTransmitStepMs, wake);
    }
  }
}

}  // namespace velmora
