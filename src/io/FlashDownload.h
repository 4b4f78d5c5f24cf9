#pragma once
// A download: one file of a node's flash storage read into a local file by
// the native log writer in its download form (a node's own logs, ".LOG" and
// "CONFIG.CFG", become native logs; any other file is copied byte for byte).
// The local file is named by the caller's writer settings; the remote name
// never becomes a local path.
//
// The node streams the file as read responses after one read request; each
// block is stored at the position the node gives, on the "Logging" thread.
//
// The local file's writer lives on "Logging": the node's worker creates the
// file (Start) and hands its writer there, the node's blocks are handed
// there to be written, and the item's thread has it closed there too, behind
// every block handed over before, and waits for that before the end is
// reported. So no step overlaps another and none needs a lock, the local
// file is whole and closed when "Finished." or "Aborted." is reported, and a
// block handed over after the close finds no writer: it neither lands in the
// closed file nor counts as progress, so a late block never reports an
// aborted download "Finished.". Nothing on "Logging" waits for a flash
// transfer, so the close's wait cannot stand behind itself (on "Listen" it
// could: a listener may remove a connection, and with it wait for its
// transfers, while a close waits).

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>

#include "dll/LogSettings.h"
#include "io/FlashQueueItem.h"

namespace velmora {

class VmlogWriter;

class DownloadQueueItem : public FlashQueueItem,
                          public std::enable_shared_from_this<DownloadQueueItem> {
public:
  static constexpr int64_t kWaitStepMs = 500;

  DownloadQueueItem(const std::wstring& source, uint32_t nodeID, const std::wstring& remoteName,
                    const LogWriterSettings& settings,
                    const std::shared_ptr<TransformSample>& transformer);

  void Start(const std::shared_ptr<FlashQueueItem>& self) override;
  ProgressUpdateType GetProgressType() const override { return ProgressUpdateType::FlashDownload; }
  void OnReadResponse(const std::shared_ptr<const FlashReadResponse>& response) override;

private:
  void StartDownload();
  // On "Logging": one block written, or dropped (and the node's transmission
  // cut) when there is no writer, before the open or after the close.
  void StoreBlock(const FlashReadResponse& response);
  // From the item's thread: the writer closed on "Logging" behind the blocks
  // handed over before; returns once it is.
  void CloseWriter();

  LogWriterSettings writerSettings;
  boost::asio::io_context& writes;         // "Logging", where the writer lives
  std::shared_ptr<VmlogWriter> logWriter;  // `writes` only
};

}  // namespace velmora
