#include "io/headers/QDPHeader.h"

#include <algorithm>
#include <limits>
#include <string>

#include "data/ByteCodec.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"

namespace velmora {

size_t DataProtocolHeader::WireLength(std::span<const uint8_t>) { return 0; }

DataProtocolHeader::DataProtocolHeader(std::span<const uint8_t> bytes)
    : SubProtocolHeader(VelmoraProtocol::QDP,
                        bytes.empty() ? uint8_t{0} : static_cast<uint8_t>(bytes[0] >> 6)) {
  length = 0;
}

DataProtocolHeader::DataProtocolHeader() : SubProtocolHeader(VelmoraProtocol::QDP, uint8_t{0}) {
  length = 0;
}

size_t DataProtocolHeader::GetBytes(ByteWriter&) const { return 0; }

std::shared_ptr<DataProtocolHeader> DataProtocolHeader::getHeader(const HeaderMap& headers) {
  auto h = FindHeader<DataProtocolHeader>(headers, VelmoraProtocol::QDP);
  if (!h) VM_LOG(1, "getHeader: no data protocol header available");
  return h;
}

namespace {

enum InfoFlags : uint8_t {
  kCreateLow = 0x01,
  kDescription = 0x02,
  kVersionInfo = 0x04,
  kOriginalFilename = 0x08,
  kCreateHigh = 0x10,
  kMoreFlags = 0x80,
};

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
    flags |= kCreateLow;
  }
  const auto text = [&](const std::wstring& wide, const std::string& base64, uint8_t flag) {
    if (wide.empty()) return;
    w.U32(static_cast<uint32_t>(base64.size()));
    w.Write(reinterpret_cast<const uint8_t*>(base64.data()), base64.size());
    flags |= flag;
  };
  text(info.description, d, kDescription);
  text(info.versionInfo, v, kVersionInfo);
  text(info.originalFilename, o, kOriginalFilename);
  if (high) {
    w.U32(static_cast<uint32_t>(date >> 32));
    flags |= kCreateHigh;
  }
  w.PatchU8(1, flags);
  return out;
}

size_t DataProtocolHeader::decodeInfo(const std::vector<uint8_t>& bytes, size_t position,
                                      LogWriterSourceInfo& info) {
  info.createDate = 0;
  info.description.clear();
  info.versionInfo.clear();
  info.originalFilename.clear();
  const size_t size = bytes.size();
  // A position at or past the end is refused like a block of another version.
  if (size <= 2 || position >= size || bytes[position] != 0 || position + 1 >= size) return size;

  const uint8_t flags = bytes[position + 1];
  size_t last = position + 1;  // the last flags byte
  while (last < size && (bytes[last] & kMoreFlags)) ++last;
  size_t p = std::min(last + 1, size);

  ByteReader r(bytes, "DataProtocolHeader");
  uint64_t date = 0;
  if (flags & kCreateLow) {
    if (size - p < kField) return p;
    date = r.PeekU32(p);
    info.createDate = static_cast<int64_t>(date);
    p += kField;
  }
  const auto text = [&](std::wstring& out) -> bool {
    if (size - p < kField) return false;
    const size_t n = r.PeekU32(p);
    p += kField;
    if (n > size - p) return false;
    out = utils::decode64(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(p),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(p + n)));
    p += n;
    return true;
  };
  if ((flags & kDescription) && !text(info.description)) return p;
  if ((flags & kVersionInfo) && !text(info.versionInfo)) return p;
  if ((flags & kOriginalFilename) && !text(info.originalFilename)) return p;
  if (flags & kCreateHigh) {
    if (size - p < kField) return p;
    date |= static_cast<uint64_t>(r.PeekU32(p)) << 32;
    info.createDate = static_cast<int64_t>(date);
    p += kField;
  }
  if (p < size) VM_LOG(0, "Unprocessed bytes: " << (size - p));
  return size;
}

}  // namespace velmora
