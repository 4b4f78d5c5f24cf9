#include "io/FlashUpload.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

UploadQueueItem::UploadQueueItem(const std::wstring& source, uint32_t nodeID,
                                 const std::wstring& remoteName, const std::wstring& localFile,
                                 std::vector<uint8_t> bytes,
                                 const std::shared_ptr<TransformSample>& transformer)
    : FlashQueueItem(source, nodeID, remoteName, localFile, transformer), data(std::move(bytes)) {}

void UploadQueueItem::Start(const std::shared_ptr<FlashQueueItem>& self) {
  SetState(FlashQueueState::Uploading);
  StartThread("FlashUpload", [self, item = this] {
    (void)self;  // keeps the item alive while its thread runs
    item->StartUpload();
  });
}

void UploadQueueItem::StartUpload() {
  if (data.empty()) {
    // The library's file names are wide texts of UTF-8 names: converted
    // here, never by the locale, which may not know the characters.
    std::ifstream in(utils::wstr2str(localFile), std::ios::binary);
    if (!in) {
      VM_LOG(-1, "Unable to open file");
      SetState(FlashQueueState::Done);
      return;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t pos = 0; pos < data.size(); pos += kBlockSize) {
    const size_t n = std::min(kBlockSize, data.size() - pos);
    blocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(pos),
                        data.begin() + static_cast<std::ptrdiff_t>(pos + n));
  }
  const uint64_t total = data.size();
  data.clear();

  if (State() < FlashQueueState::Aborting && !CreateRemote()) {
    // A file the node still holds open is closed before the second try.
    CloseRemote();
    if (!CreateRemote()) {
      ReportProgress(-1, L"Error creating remote file.");
      VM_LOG(-1, "SDCard creating failed");
      SetState(FlashQueueState::Done);
      return;
    }
  }
  if (total == 0 && State() != FlashQueueState::Aborting) {
    // Nothing to write: the created (empty) file is the whole upload.
    progress = 100;
  }
  uint64_t sent = 0;
  bool failed = false;
  for (const std::vector<uint8_t>& block : blocks) {
    const bool written = WriteRemote(block);
    // Only blocks the node took count: a refused last block must not bring
    // the progress to 100, which ends the upload as "Finished.".
    if (written) {
      sent += block.size();
      progress = static_cast<int32_t>(sent * 100 / total);
    }
    if (!written || State() == FlashQueueState::Aborting) {
      failed = true;
      break;
    }
  }
  if (failed) {
    RequestAbort();
    ReportProgress(-1, L"Error writing remote file.");
    VM_LOG(-1, "SDCard write failed");
  } else {
    int32_t expected = static_cast<int32_t>(FlashQueueState::Uploading);
    state.compare_exchange_strong(expected, static_cast<int32_t>(FlashQueueState::Transferred));
  }
  if (State() == FlashQueueState::Aborting) ReportProgress(-1, L"Aborting...");
  if (!CloseRemote()) {
    ReportProgress(-1, L"Error closing remote file.");
    VM_LOG(-1, "SDCard close failed");
  }
  SetState(FlashQueueState::Done);
}

}  // namespace velmora
