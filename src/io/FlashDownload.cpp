#include "io/FlashDownload.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <exception>
#include <future>
#include <utility>

#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/logger/VmlogWriter.h"

namespace velmora {

namespace {

constexpr uint32_t kDownloadUnlistedSize = 0xFFFFFFFF;

}  // namespace

DownloadQueueItem::DownloadQueueItem(const std::wstring& source, uint32_t nodeID,
                                     const std::wstring& remoteName,
                                     const LogWriterSettings& settings,
                                     const std::shared_ptr<TransformSample>& transformer)
    : FlashQueueItem(source, nodeID, remoteName, std::wstring(), transformer),
      writerSettings(settings),
      writes(AsyncThread::GetIOContext(AsyncThread::Logging)) {
  writerSettings.sourceInfo.originalFilename = fileItem.filename;
  writerSettings.sourceInfo.createDate = fileItem.createTime;
}

void DownloadQueueItem::Start(const std::shared_ptr<FlashQueueItem>& self) {
  std::shared_ptr<VmlogWriter> writer;
  try {
    writer =
        std::make_shared<VmlogWriter>(writerSettings, source, nodeID, fileItem, deviceInfo, true);
    localFile = writer->GetFileName();
  } catch (const std::exception& e) {
    // Without a local file there is nothing to download into: the item
    // ends at once and is reported "Aborted.".
    VM_LOG(-1, "Unable to create local file: " << e.what());
    SetState(FlashQueueState::Done);
    return;
  }
  // Handed to "Logging" before the item's thread sends the read request, so
  // it is in place before any block answering it; a stray block queued
  // earlier finds none.
  boost::asio::post(writes, [item = shared_from_this(), writer = std::move(writer)]() mutable {
    item->logWriter = std::move(writer);
  });
  SetState(FlashQueueState::Downloading);
  StartThread("FlashDownload", [self, item = this] {
    (void)self;  // keeps the item alive while its thread runs
    item->StartDownload();
  });
}

void DownloadQueueItem::StartDownload() {
  if (State() < FlashQueueState::Aborting && !OpenRemote()) {
    // A file the node still holds open is closed before the second try.
    CloseRemote();
    if (!OpenRemote()) {
      // Reported before Done, so that it comes before the worker's "Aborted.".
      ReportProgress(-1, L"Error opening remote file.");
      VM_LOG(-1, "SDCard opened failed");
      CloseWriter();
      SetState(FlashQueueState::Done);
      return;
    }
  }
  // The time-out runs from the read request until a block moves it on. A
  // reply marks the read answered before its block is stored (and one with
  // no block stores none), so a time left at the clock's zero would read as
  // a time-out at the worker's next pass.
  lastDataTime = clock->NowMs();
  if (State() < FlashQueueState::Aborting && !RequestRead()) {
    RequestAbort();
    ReportProgress(-1, L"Error reading remote file.");
    VM_LOG(-1, "SDCard read failed");
  }
  while (State() == FlashQueueState::Downloading) {
    clock->SleepUntilMs(clock->NowMs() + kWaitStepMs, wake);
  }
  // The progress is final from here: every block handed over before has
  // been written, every later one finds no writer.
  CloseWriter();
  if (State() == FlashQueueState::Aborting) ReportProgress(-1, L"Aborting...");
  if (!CloseRemote()) {
    ReportProgress(-1, L"Error closing remote file.");
    VM_LOG(-1, "SDCard close failed");
  }
  SetState(FlashQueueState::Done);
}

void DownloadQueueItem::CloseWriter() {
  // A stopped loop runs nothing more (only a shutdown stops it, after the
  // transfers have ended): the writer then closes with the item.
  if (writes.stopped()) return;
  std::promise<void> closed;
  std::future<void> done = closed.get_future();
  boost::asio::post(writes, [this, closed = std::move(closed)]() mutable {
    logWriter.reset();
    closed.set_value();
  });
  // A close dropped unrun with its loop breaks its promise, which ends the
  // wait as well.
  done.wait();
}

void DownloadQueueItem::OnReadResponse(const std::shared_ptr<const FlashReadResponse>& response) {
  if (response->rawdata.empty()) {
    // Also a response too short to carry a position; the time-out ends
    // the download when nothing better follows.
    ReportProgress(-1, L"Invalid response.");
    return;
  }
  // The block travels in the node's reply, which its listeners share and
  // nobody changes: nothing is copied.
  boost::asio::post(writes, [item = shared_from_this(), response] { item->StoreBlock(*response); });
}

void DownloadQueueItem::StoreBlock(const FlashReadResponse& response) {
  if (!logWriter) {
    // The transfer is over (or not begun): the node is told to stop sending.
    VM_LOG(-1, "No logWriter for " << nodeID << ", aborting.");
    CutTransmission(source, nodeID);
    return;
  }
  try {
    const uint64_t total = logWriter->GetRawFileSize();
    if (fileItem.filesize != kDownloadUnlistedSize && response.filePointer >= total) {
      // Outside the listed file: the writer drops it, so it is no progress.
      VM_LOG(-1, "block at " << response.filePointer << " beyond the size " << total << " of "
                             << fileItem.filename << " dropped");
      return;
    }
    logWriter->WriteToFile(response.rawdata, response.filePointer);
    lastDataTime = clock->NowMs();
    const uint64_t end = uint64_t{response.filePointer} + response.rawdata.size();
    if (total == 0) {
      progress = 0;
    } else {
      const double percent = static_cast<double>(end) / static_cast<double>(total) * 100.0;
      progress = static_cast<int32_t>(std::min(99.0, percent));
    }
    if (end == total) {
      progress = 100;
      int32_t expected = static_cast<int32_t>(FlashQueueState::Downloading);
      state.compare_exchange_strong(expected, static_cast<int32_t>(FlashQueueState::Transferred));
      Wake();
    }
  } catch (const std::exception& e) {
    // A block that cannot be stored is no progress; the transfer then ends
    // by its time-out.
    VM_LOG(-1, "error=" << e);
  }
}

}  // namespace velmora
