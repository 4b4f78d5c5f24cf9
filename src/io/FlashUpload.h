#pragma once
// An upload: a local file (read whole when the upload begins) or bytes given
// by the caller, written into a node's flash storage in blocks of 2033 bytes,
// one write request each, each waiting for its answer before the next.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/FlashQueueItem.h"

namespace velmora {

class UploadQueueItem : public FlashQueueItem {
public:
  static constexpr size_t kBlockSize = 2033;

  UploadQueueItem(const std::wstring& source, uint32_t nodeID, const std::wstring& remoteName,
                  const std::wstring& localFile, std::vector<uint8_t> bytes,
                  const std::shared_ptr<TransformSample>& transformer);

  void Start(const std::shared_ptr<FlashQueueItem>& self) override;
  ProgressUpdateType GetProgressType() const override { return ProgressUpdateType::FlashUpload; }

private:
  void StartUpload();

  std::vector<uint8_t> data;  // the item's thread only, once started
};

}  // namespace velmora
