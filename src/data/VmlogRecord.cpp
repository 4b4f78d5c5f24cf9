/*
 * Converts log source information to and from its record block and frames a body as a whole
 * record. Of and Into are inverses: the first sets a flag for each field it fills, the second
 * rebuilds the information from the block's values.
 */
#include "data/VmlogRecord.h"

#include <limits>
#include <stdexcept>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"

namespace velmora {

SourceInfoBlock SourceInfoBlock::Of(const LogWriterSourceInfo& info) {
  SourceInfoBlock block;
  const auto date = static_cast<uint64_t>(info.createDate);
  // The whole 64-bit date is tested, so a date whose low half is zero still gets its flag.
  if (info.createDate != 0) {
    block.flags |= kCreateDate;
    block.createDateLow = static_cast<uint32_t>(date & 0xFFFFFFFFu);
  }
  const auto text = [&block](const std::wstring& wide, std::string& field, uint8_t flag) {
    if (wide.empty()) return;
    field = utils::encode64(wide);
    block.flags |= flag;
  };
  text(info.description, block.description, kDescription);
  text(info.versionInfo, block.versionInfo, kVersionInfo);
  text(info.originalFilename, block.originalFilename, kOriginalFilename);
  // A date of -1 is stored as two halves of 0xFFFFFFFF, which Into joins back to -1.
  if (info.createDate > std::numeric_limits<int32_t>::max() || info.createDate < 0) {
    block.flags |= kCreateDateHigh;
    block.createDateHigh = static_cast<uint32_t>(date >> 32);
  }
  return block;
}

// The flags are not consulted: a field that was absent still has its default, which gives date 0
// or an empty text.
void SourceInfoBlock::Into(LogWriterSourceInfo& info) const {
  info.createDate =
      static_cast<int64_t>((uint64_t{createDateHigh} << 32) | uint64_t{createDateLow});
  const auto text = [](const std::string& base64, std::wstring& out) {
    out.clear();
    if (base64.empty()) return;
    try {
      out = utils::decode64(base64);
    } catch (const std::runtime_error& e) {
      // A damaged text loses only itself; the log keeps its other fields.
      VM_LOG(0, "source information text not read: " << e);
      out.clear();
    }
  };
  text(description, info.description);
  text(versionInfo, info.versionInfo);
  text(originalFilename, info.originalFilename);
}

std::vector<uint8_t> MakeVmlogRecord(VmlogRecordType type, std::span<const uint8_t> body) {
  // Checked before the cast below can wrap; the longest accepted body is 4294967290 bytes.
  if (body.size() > std::numeric_limits<uint32_t>::max() - VmlogRecordHead::kSize) {
    throw std::runtime_error("VmlogWriter::CreateRecord: a body of " + std::to_string(body.size()) +
                             " bytes has no record length");
  }
  VmlogRecordHead head;
  head.length = static_cast<uint32_t>(body.size() + VmlogRecordHead::kSize);
  head.type = static_cast<uint8_t>(type);
  std::vector<uint8_t> record;
  record.reserve(head.length);
  VmlogOut out(record);
  head.Fields(out);
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

}  // namespace velmora
