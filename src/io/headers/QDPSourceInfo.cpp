// The source-information block of the data protocol: the provenance record
// that a native log keeps behind its magic.
#include "data/VmlogRecord.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"

namespace velmora {

// The block's layout is the native log's source-information record
// (data/VmlogRecord.h); these are the data protocol's names for it.

std::vector<uint8_t> DataProtocolHeader::encodeInfo(const LogWriterSourceInfo& info) {
  const SourceInfoBlock block = SourceInfoBlock::Of(info);
  if (block.Empty()) return {};
  return VmlogBytes(block);
}

size_t DataProtocolHeader::decodeInfo(std::span<const uint8_t> bytes, size_t position,
                                      LogWriterSourceInfo& info) {
  info.createDate = 0;
  info.description.clear();
  info.versionInfo.clear();
  info.originalFilename.clear();
  const size_t size = bytes.size();
  if (size <= 2 || position >= size || bytes[position] != 0 || position + 1 >= size) {
    return size;
  }
  SourceInfoBlock block;
  VmlogIn in(bytes, position);
  block.Fields(in);
  // The fields read before one cut short stay set.
  block.Into(info);
  if (!in.Ok()) return in.Stop();
  if (!in.AtEnd()) {
    VM_LOG(0, "Unprocessed bytes: " << in.Remaining());
  }
  return size;
}

}  // namespace velmora
