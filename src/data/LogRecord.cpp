#include "data/LogRecord.h"

#include "data/ByteCodec.h"
#include "data/VmlogRecord.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace velmora {

namespace {

// Offsets within a record of the 4-byte form.
constexpr size_t kTypeAt = 4;
constexpr size_t kBodyAt = VmlogRecordHead::kSize;

// A sample record: the serial number, then messages, each behind a length
// byte that counts itself.
constexpr size_t kFirstMessageAt = kBodyAt + NodeDataHead::kSize;

// A configuration record in the long form carries a block version; version 3
// adds gyroscope bias blocks, each behind its 2-byte length.
constexpr uint8_t kConfigBiasBlocks = 3;

bool sampleRecordParses(std::span<const uint8_t> record) {
  NodeDataHead head;
  VmlogCheck check(record, kBodyAt);
  head.Fields(check);
  if (!check.Ok() || record.size() <= kFirstMessageAt) return false;
  const uint8_t first = record[kFirstMessageAt];
  return first != 0 && kFirstMessageAt + first <= record.size();
}

bool messageRecordParses(std::span<const uint8_t> record) {
  const std::span<const uint8_t> chain = record.subspan(kBodyAt);
  if (chain.empty() || ((chain[0] & 1) && chain.size() < 2)) return false;
  const GeneralProtocolHeader field(chain);
  return SubProtocolHeader::Holds(static_cast<VelmoraProtocol>(field.type),
                                  chain.subspan(field.length));
}

bool sourceInfoParses(std::span<const uint8_t> record) {
  SourceInfoBlock block;
  VmlogCheck check(record, kBodyAt);
  block.Fields(check);
  return block.version == 0 && check.Ok() && check.AtEnd();
}

bool configRecordParses(std::span<const uint8_t> record) {
  const size_t size = record.size();
  const uint8_t shortLength = record[kBodyAt];
  size_t at = 0;
  uint8_t version = 0;
  if (shortLength != 0) {
    // The container behind its own length byte.
    if (shortLength > size - kBodyAt) return false;
    at = kBodyAt + shortLength;
  } else {
    ByteReader in(record.data(), size, "LogRecord");
    if (size - kBodyAt < 4) return false;
    const uint32_t length = in.PeekU32(kBodyAt);
    if (length > size - kBodyAt - 4) return false;
    at = kBodyAt + 4 + length;
    if (at < size) version = record[at++];
  }
  if (size - at >= 2) at += 2;  // the node ID
  if (version == kConfigBiasBlocks) {
    while (at < size) {
      if (size - at < 2) return false;
      const size_t block = (size_t{record[at]} << 8) | record[at + 1];
      if (block < 2 || block > size - at) return false;
      at += block;
    }
  }
  return at == size;
}

}  // namespace

uint32_t FindOversizedLogRecord(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] != 0) {
    // One-byte length fields cannot state more than 255 bytes.
    return 0;
  }
  ByteReader reader(data, size, "LogRecord");
  while (reader.Remaining() >= 4) {
    const size_t start = reader.Position();
    const uint32_t length = reader.U32();
    if (length > kLogRecordMaxLength) {
      return length;
    }
    if (length < 5 || length > size - start) {
      return 0;
    }
    reader.Seek(start + length);
  }
  return 0;
}

bool LogRecordParses(std::span<const uint8_t> record) {
  if (record.size() <= kBodyAt || record.size() > kLogRecordMaxLength) return false;
  ByteReader in(record.data(), record.size(), "LogRecord");
  if (in.PeekU32(0) != record.size()) return false;
  const uint8_t type = record[kTypeAt];
  if (IsNodeDataRecord(type)) return sampleRecordParses(record);
  switch (static_cast<VmlogRecordType>(type)) {
    case VmlogRecordType::Message: return messageRecordParses(record);
    case VmlogRecordType::SourceInfo: return sourceInfoParses(record);
    case VmlogRecordType::ConfigFile: return configRecordParses(record);
    default: return false;
  }
}

}  // namespace velmora
