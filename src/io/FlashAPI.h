#pragma once
// The entry to flash transfers: a registry of the context of one FlashAction
// per source (port name, exact) and node, created on the first transfer of
// the pair. It starts, stops and lists downloads and uploads, hands the
// node's flash replies to the node's action, and aborts and waits for the
// transfers of a source (its link went down) or of every source (shutdown).
// The replies come from the source's listener pass: a start adds the
// transfers' subscriber (AnswerListener) to the source's connection before
// the transfer is queued, so the first reply finds it there.
//
// Lock: registryMutex alone, the registry's one lock: it guards the actions
// with their queues and worker handles (see FlashAction), the send function,
// the shutdown marks and the workers' ends. An item's thread takes it,
// holding no flash lock, only to copy or read them, a worker to run a pass or
// to let go and drop its action, and nobody holds it while waiting for a
// thread (RemoveAll's wait for the workers lets it go). A reply is handed to
// its node's action with no flash lock held, and no progress report is made
// with one held: a progress listener may call back into the flash transfers.
// Nothing of the connection registry is called under a flash lock: a source's
// transformer and connection are looked up, a transfer's item built (with the
// file's listing) and the node's transmission read, before registryMutex, and
// cutting the transmission of a node whose data nobody wants is posted to the
// "Serial" thread.
//
// Threads: per node with queued transfers a worker ("FlashWorker") and one
// thread for the transfer in progress ("FlashDownload", "FlashUpload"), each
// holding its object. The worker joins a finished transfer's thread; a
// thread that its owner let go of on that very thread (a worker at its end,
// the last reference of an action or item dropped on its own thread) is
// joined by the "Serial" thread once it has returned; none is detached.
//
// Requests go to the nodes through one send function (SetCommandSender):
// by default the source's transformer, else the connection's direct write,
// the path the facade's command sending takes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/LogSettings.h"

namespace velmora {

class FlashAction;
struct StreamListener;
struct VelmoraCommands;

class FlashAPI {
public:
  using CommandSender =
      std::function<bool(const std::wstring& port, const VelmoraCommands&, uint32_t nodeID)>;

  static bool DownloadStart(const std::wstring& source, uint32_t nodeID,
                            const std::wstring& remoteName, const LogWriterSettings& settings);
  static bool UploadStart(const std::wstring& source, uint32_t nodeID,
                          const std::wstring& remoteName, const std::wstring& localFile,
                          const std::vector<uint8_t>& bytes);
  // Stop the first queued item of that remote name, download or upload.
  static bool DownloadStop(const std::wstring& source, uint32_t nodeID,
                           const std::wstring& remoteName);
  static bool UploadStop(const std::wstring& source, uint32_t nodeID,
                         const std::wstring& remoteName);
  // Remote names still queued; an empty source lists every source and node.
  static std::vector<std::wstring> DownloadGetActive(const std::wstring& source, uint32_t nodeID);
  static std::vector<std::wstring> UploadGetActive(const std::wstring& source, uint32_t nodeID);

  // A flash reply of a node, from the source's listener pass.
  static void OnFlashResponse(const std::wstring& source, uint32_t nodeID,
                              const VelmoraCommands& commands);
  // The transfers' one subscriber of the sources' traffic: each flash
  // answer of a message to OnFlashResponse. A start adds it to the source's
  // connection (adding it again changes nothing); it stays there while the
  // connection lives.
  static std::shared_ptr<StreamListener> AnswerListener();

  // Aborts the transfers of `source` (empty: of every source and for the
  // rest of the process) and waits until their workers have ended.
  static void RemoveAll(const std::wstring& source);
  // Called by a worker as its last step: drops `action` from the registry
  // when the action is idle.
  static void RemoveAction(const std::wstring& source, uint32_t nodeID, const FlashAction* action);
  // Closes make one short attempt: after a shutdown, or for a source whose
  // transfers are being removed right now.
  static bool IsShuttingDown(const std::wstring& source);
  static uint32_t GetDownloadTimeout() { return 60; }

  static CommandSender SetCommandSender(CommandSender sender);
  static bool SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                          uint32_t nodeID);

  // A worker has let go of its action (wakes RemoveAll's wait).
  static void WorkerEnded();
  // Test seam: clears the shutdown state, which a shutdown sets for the rest
  // of the process (every later context refuses transfers too).
  static void ResetShutdown();
};

}  // namespace velmora
