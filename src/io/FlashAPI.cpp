#include "io/FlashAPI.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "dll/DebugLog.h"
#include "io/CommandAnswerListener.h"
#include "io/ConnectionHandler.h"
#include "io/Context.h"
#include "io/FlashAction.h"
#include "io/FlashDownload.h"
#include "io/FlashUpload.h"
#include "io/QDPConnection.h"

namespace velmora {

namespace {

bool sendThroughRegistry(const std::wstring& port, const VelmoraCommands& commands,
                         uint32_t nodeID) {
  if (const auto transformer = ConnectionHandler::getTransformer(port)) {
    return transformer->sendCommand(nodeID, commands);
  }
  return ConnectionHandler::WriteCommand(port, commands, nodeID);
}

// Set by a shutdown for the rest of the process (every later context
// refuses transfers too) until a test resets it; written under the current
// context's registry lock, read under it.
std::atomic<bool> flashShuttingDown{false};

}  // namespace

// A part of the context. One lock for the registry: the actions with their
// queues and worker handles, the send function, the removal marks and the
// workers' ends. Under it only a node's action is called; the item threads
// take it only to copy the send function or read the marks, and a worker to
// run a pass over its queue or to let go, each holding no other lock.
struct FlashRegistry {
  std::mutex registryMutex;
  std::map<std::wstring, std::map<uint32_t, std::shared_ptr<FlashAction>>> actions;
  FlashAPI::CommandSender sender = &sendThroughRegistry;
  std::map<std::wstring, int> removing;  // sources in RemoveAll now, with their callers
  std::condition_variable ended;         // worker ends, for RemoveAll's wait
  uint64_t ends = 0;

  static FlashRegistry& Get() { return Context::Current().Flash(); }
};

Context::Part<FlashRegistry> MakeFlashRegistry() {
  return {new FlashRegistry, [](FlashRegistry* registry) { delete registry; }};
}

namespace {

// `transmitting`: the node's transmission as the caller found it before
// taking the lock, kept by a new action.
std::shared_ptr<FlashAction> findOrCreate(FlashRegistry& r, const std::wstring& source,
                                          uint32_t nodeID, bool transmitting) {
  auto& nodes = r.actions[source];
  auto& action = nodes[nodeID];
  if (!action)
    action = std::make_shared<FlashAction>(r.registryMutex, source, nodeID, transmitting);
  return action;
}

bool isTransmitting(const std::shared_ptr<TransformSample>& transformer, uint32_t nodeID) {
  return transformer && transformer->isTransmitEnabled(nodeID);
}

// Finds without creating: the answers of every node of a subscribed source
// are looked up here, whether a transfer of that node runs or not.
std::shared_ptr<FlashAction> find(FlashRegistry& r, const std::wstring& source, uint32_t nodeID) {
  const auto nodes = r.actions.find(source);
  if (nodes == r.actions.end()) return nullptr;
  const auto it = nodes->second.find(nodeID);
  return it == nodes->second.end() ? nullptr : it->second;
}

template <class Each>
void forMatching(FlashRegistry& r, const std::wstring& source, const Each& each) {
  for (auto& [name, nodes] : r.actions) {
    if (!source.empty() && name != source) continue;
    for (auto& [node, action] : nodes) {
      if (action) each(name, node, *action);
    }
  }
}

// The node's answers to a transfer come through its source's listener pass:
// the subscriber joins the source's connection before the transfer is
// queued. A source without a connection has nobody to answer it.
void listenForAnswers(const std::wstring& source) {
  if (const auto connection = ConnectionHandler::GetConnection(source)) {
    connection->AddListener(FlashAPI::AnswerListener());
  }
}

}  // namespace

bool FlashAPI::DownloadStart(const std::wstring& source, uint32_t nodeID,
                             const std::wstring& remoteName, const LogWriterSettings& settings) {
  FlashRegistry& r = FlashRegistry::Get();
  // Asked before the registry lock: the connection registry's lock comes
  // before it elsewhere (a connection delivering a reply). The transformer
  // is asked before it too: for the file's listing (the item's) and the
  // node's transmission (a new action's).
  const auto transformer = ConnectionHandler::getTransformer(source);
  listenForAnswers(source);
  std::shared_ptr<FlashQueueItem> item =
      std::make_shared<DownloadQueueItem>(source, nodeID, remoteName, settings, transformer);
  const bool transmitting = isTransmitting(transformer, nodeID);
  {
    std::lock_guard<std::mutex> lock(r.registryMutex);
    item = findOrCreate(r, source, nodeID, transmitting)->Add(item);
  }
  if (!item) return false;
  item->Announce();
  return true;
}

bool FlashAPI::UploadStart(const std::wstring& source, uint32_t nodeID,
                           const std::wstring& remoteName, const std::wstring& localFile,
                           const std::vector<uint8_t>& bytes) {
  FlashRegistry& r = FlashRegistry::Get();
  const auto transformer = ConnectionHandler::getTransformer(source);
  listenForAnswers(source);
  std::shared_ptr<FlashQueueItem> item =
      std::make_shared<UploadQueueItem>(source, nodeID, remoteName, localFile, bytes, transformer);
  const bool transmitting = isTransmitting(transformer, nodeID);
  {
    std::lock_guard<std::mutex> lock(r.registryMutex);
    item = findOrCreate(r, source, nodeID, transmitting)->Add(item);
  }
  if (!item) return false;
  item->Announce();
  return true;
}

bool FlashAPI::DownloadStop(const std::wstring& source, uint32_t nodeID,
                            const std::wstring& remoteName) {
  FlashRegistry& r = FlashRegistry::Get();
  std::lock_guard<std::mutex> lock(r.registryMutex);
  const auto action = find(r, source, nodeID);
  return action && action->Stop(remoteName);
}

bool FlashAPI::UploadStop(const std::wstring& source, uint32_t nodeID,
                          const std::wstring& remoteName) {
  return DownloadStop(source, nodeID, remoteName);
}

std::vector<std::wstring> FlashAPI::DownloadGetActive(const std::wstring& source, uint32_t nodeID) {
  FlashRegistry& r = FlashRegistry::Get();
  std::lock_guard<std::mutex> lock(r.registryMutex);
  std::vector<std::wstring> names;
  if (!source.empty()) {
    if (const auto action = find(r, source, nodeID)) names = action->GetDownloads();
    return names;
  }
  forMatching(r, source, [&](const std::wstring&, uint32_t, FlashAction& action) {
    const auto more = action.GetDownloads();
    names.insert(names.end(), more.begin(), more.end());
  });
  return names;
}

std::vector<std::wstring> FlashAPI::UploadGetActive(const std::wstring& source, uint32_t nodeID) {
  FlashRegistry& r = FlashRegistry::Get();
  std::lock_guard<std::mutex> lock(r.registryMutex);
  std::vector<std::wstring> names;
  if (!source.empty()) {
    if (const auto action = find(r, source, nodeID)) names = action->GetUploads();
    return names;
  }
  forMatching(r, source, [&](const std::wstring&, uint32_t, FlashAction& action) {
    const auto more = action.GetUploads();
    names.insert(names.end(), more.begin(), more.end());
  });
  return names;
}

void FlashAPI::OnFlashResponse(const std::wstring& source, uint32_t nodeID,
                               const VelmoraCommands& commands) {
  FlashRegistry& r = FlashRegistry::Get();
  std::shared_ptr<FlashAction> action;
  {
    std::lock_guard<std::mutex> lock(r.registryMutex);
    action = find(r, source, nodeID);
  }
  bool cut = false;
  // Handed over without the registry lock: a refused block is reported to
  // listeners that may call back here.
  try {
    if (action) cut = action->OnFlashResponse(commands);
  } catch (const std::exception& e) {
    // A reply that cannot be handed over must not cost the listeners the
    // message; the transfer then ends by its time-out.
    VM_LOG(-1, "error=" << e.what());
  }
  // The node sends data nobody wants: its reliable transmission is cut, on
  // "Serial" right after (this thread runs a listener pass or a caller's
  // work).
  if (cut) FlashQueueItem::CutTransmission(source, nodeID);
}

std::shared_ptr<StreamListener> FlashAPI::AnswerListener() {
  static const auto answers = std::make_shared<CommandAnswerListener>(
      VelmoraCommandGroups::Flash,
      [](const std::wstring& source, uint32_t node, const VelmoraCommands& answer) {
        OnFlashResponse(source, node, answer);
      });
  return answers;
}

void FlashAPI::RemoveAll(const std::wstring& source) { RemoveAllTransfers(source, source.empty()); }

void RemoveAllTransfers(const std::wstring& source, bool forGood) {
  FlashRegistry& r = FlashRegistry::Get();
  std::unique_lock<std::mutex> lock(r.registryMutex);
  if (forGood) flashShuttingDown.store(true);
  if (!source.empty()) ++r.removing[source];
  forMatching(r, source, [](const std::wstring& name, uint32_t node, FlashAction& action) {
    action.AbortAll();
    VM_LOG(-1, "Aborting source=" << name << ", nodeID=" << node);
  });
  for (;;) {
    bool busy = false;
    forMatching(r, source, [&](const std::wstring&, uint32_t, FlashAction& action) {
      busy = busy || action.HasWorker();
    });
    if (!busy) break;
    // A worker lets go of its handle before it counts its end here, under
    // this lock: a worker busy at this check counts its end after it, so
    // the wait cannot miss it, and no time step is needed.
    const uint64_t seen = r.ends;
    r.ended.wait(lock, [&] { return r.ends != seen; });
  }
  if (!source.empty() && --r.removing[source] == 0) r.removing.erase(source);
}

void FlashAPI::RemoveAction(const std::wstring& source, uint32_t nodeID,
                            const FlashAction* action) {
  FlashRegistry& r = FlashRegistry::Get();
  // Nobody waits for a worker with this lock held (RemoveAll's wait lets it
  // go), so the worker takes it here without waiting long.
  std::unique_lock<std::mutex> lock(r.registryMutex);
  auto& nodes = r.actions[source];
  const auto it = nodes.find(nodeID);
  // An item queued since the worker let go started a new worker on the
  // same action: it stays.
  if (it != nodes.end() && it->second.get() == action && !action->HasWorker()) {
    // Released after the registry lock: the last reference may be this
    // worker's own.
    std::shared_ptr<FlashAction> dropped = std::move(it->second);
    nodes.erase(it);
    lock.unlock();
  }
}

bool FlashAPI::IsShuttingDown(const std::wstring& source) {
  FlashRegistry& r = FlashRegistry::Get();
  std::lock_guard<std::mutex> lock(r.registryMutex);
  return flashShuttingDown.load() || r.removing.count(source) != 0;
}

FlashAPI::CommandSender FlashAPI::SetCommandSender(CommandSender sender) {
  FlashRegistry& r = FlashRegistry::Get();
  std::lock_guard<std::mutex> lock(r.registryMutex);
  if (!sender) sender = &sendThroughRegistry;
  return std::exchange(r.sender, std::move(sender));
}

bool FlashAPI::SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                           uint32_t nodeID) {
  CommandSender sender;
  {
    FlashRegistry& r = FlashRegistry::Get();
    std::lock_guard<std::mutex> lock(r.registryMutex);
    sender = r.sender;
  }
  return sender(port, commands, nodeID);
}

void FlashAPI::WorkerEnded() {
  FlashRegistry& r = FlashRegistry::Get();
  {
    std::lock_guard<std::mutex> lock(r.registryMutex);
    ++r.ends;
  }
  r.ended.notify_all();
}

void FlashAPI::ResetShutdown() {
  FlashRegistry& r = FlashRegistry::Get();
  std::lock_guard<std::mutex> lock(r.registryMutex);
  flashShuttingDown.store(false);
}

}  // namespace velmora
