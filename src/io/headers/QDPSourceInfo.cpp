// The source-information block of the data protocol: the provenance record
// that a native log keeps behind its magic.
#include <limits>
#include <stdexcept>

#include "data/ByteCodec.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"

namespace velmora {

namespace {

constexpr uint8_t kHasCreateDate = 0x01;
constexpr uint8_t kHasDescription = 0x02;
constexpr uint8_t kHasVersionInfo = 0x04;
constexpr uint8_t kHasOriginalFilename = 0x08;
constexpr uint8_t kHasCreateDateHigh = 0x10;
constexpr uint8_t kMoreFlags = 0x80;
constexpr size_t kField = 4;  // a creation-time half or a text length

}  // namespace

std::vector<uint8_t> DataProtocolHeader::encodeInfo(const LogWriterSourceInfo& info) {
  const std::string d = utils::encode64(info.description);
  const std::string v = utils::encode64(info.versionInfo);
  const std::string o = utils::encode64(info.originalFilename);
  const bool low = info.createDate != 0;
  const bool high = info.createDate > std::numeric_limits<int32_t>::max() || info.createDate < 0;

  size_t size = low ? kField : 0;
  if (!info.description.empty()) size += kField + d.size();
  if (!info.versionInfo.empty()) size += kField + v.size();
  if (!info.originalFilename.empty()) size += kField + o.size();
  if (high) size += kField;
  if (size == 0) return {};

  std::vector<uint8_t> out;
  out.reserve(size + 2);
  ByteWriter w(out, "DataProtocolHeader");
  w.U8(0);  // version
  w.U8(0);  // flags, set below
  uint8_t flags = 0;
  const auto date = static_cast<uint64_t>(info.createDate);
  if (low) {
    w.U32(static_cast<uint32_t>(date & 0xFFFFFFFFu));
    flags |= kHasCreateDate;
  }
  const auto text = [&](const std::wstring& wide, const std::string& base64, uint8_t flag) {
    if (wide.empty()) return;
    w.U32(static_cast<uint32_t>(base64.size()));
    w.Write(reinterpret_cast<const uint8_t*>(base64.data()), base64.size());
    flags |= flag;
  };
  text(info.description, d, kHasDescription);
  text(info.versionInfo, v, kHasVersionInfo);
  text(info.originalFilename, o, kHasOriginalFilename);
  if (high) {
    w.U32(static_cast<uint32_t>(date >> 32));
    flags |= kHasCreateDateHigh;
  }
  w.PatchU8(1, flags);
  return out;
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

  ByteReader r(bytes.data(), size, "DataProtocolHeader::decodeInfo");
  r.Seek(position + 1);
  const uint8_t flags = r.U8();
  // Further flags bytes (announced by bit 7 of their predecessor) carry
  // nothing this reader knows: they are passed over.
  uint8_t last = flags;
  while ((last & kMoreFlags) && !r.AtEnd()) {
    last = r.U8();
  }

  uint64_t date = 0;
  // Each field stops the block where it would run past the end: the fields
  // read before it stay set.
  const auto u32 = [&r](uint32_t& value) {
    if (r.Remaining() < 4) return false;
    value = r.U32();
    return true;
  };
  const auto text = [&r, &u32](std::wstring& out, size_t& stop) {
    uint32_t length = 0;
    stop = r.Position();
    if (!u32(length)) return false;
    stop = r.Position();
    if (r.Remaining() < length) return false;
    const std::vector<uint8_t> base64 = r.Bytes(length);
    try {
      out = utils::decode64(std::string(base64.begin(), base64.end()));
    } catch (const std::runtime_error& e) {
      // A damaged text loses only itself; the log keeps its other fields.
      VM_LOG(0, "source information text not read: " << e);
      out.clear();
    }
    return true;
  };

  size_t stop = 0;
  if (flags & kHasCreateDate) {
    stop = r.Position();
    uint32_t low = 0;
    if (!u32(low)) return stop;
    date = low;
    info.createDate = static_cast<int64_t>(date);
  }
  if ((flags & kHasDescription) && !text(info.description, stop)) return stop;
  if ((flags & kHasVersionInfo) && !text(info.versionInfo, stop)) return stop;
  if ((flags & kHasOriginalFilename) && !text(info.originalFilename, stop)) return stop;
  if (flags & kHasCreateDateHigh) {
    stop = r.Position();
    uint32_t high = 0;
    if (!u32(high)) return stop;
    date |= uint64_t{high} << 32;
    info.createDate = static_cast<int64_t>(date);
  }
  if (!r.AtEnd()) {
    VM_LOG(0, "Unprocessed bytes: " << r.Remaining());
  }
  return size;
}

}  // namespace velmora
