#pragma once
// A download: one file of a node's flash storage read into a local file by
// the native log writer in its download form (a node's own logs, ".LOG" and
// "CONFIG.CFG", become native logs; any other file is copied byte for byte).
// The local file is named by the caller's writer settings; the remote name
// never becomes a local path.
//
// The node streams the file as read responses after one read request; each
// block is stored at the position the node gives, on the thread that parses
// the node's traffic.

#include <memory>
#include <mutex>
#include <string>

#include "dll/LogSettings.h"
#include "io/FlashQueueItem.h"

namespace velmora {

class VmlogWriter;

class DownloadQueueItem : public FlashQueueItem {
public:
  static constexpr int64_t kWaitStepMs = 500;

  DownloadQueueItem(const std::wstring& source, uint32_t nodeID, const std::wstring& remoteName,
                    const LogWriterSettings& settings,
                    const std::shared_ptr<TransformSample>& transformer);

  void Start(const std::shared_ptr<FlashQueueItem>& self) override;
  ProgressUpdateType GetProgressType() const override { return ProgressUpdateType::FlashDownload; }
  bool OnReadResponse(const FlashReadResponse& response) override;

private:
  void StartDownload();

  LogWriterSettings writerSettings;
  std::mutex writerMutex;  // a leaf; guards logWriter (item thread and replies)
  std::shared_ptr<VmlogWriter> logWriter;
};

}  // namespace velmora
