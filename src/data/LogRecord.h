#pragma once
// Framing of native-log records as the reader accepts them: a big-endian
// length field (4 bytes in files the library writes, 1 byte in some node
// logs) counting the whole record, the type byte, the body. The reader takes
// a record of more than 8192 bytes after its length field as damage and
// resynchronises inside it, so such a record must never be written.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// Type byte and body of one record, at most.
inline constexpr uint32_t kLogRecordMaxBody = 8192;
// Total length of a record with a 4-byte length field, at most.
inline constexpr uint32_t kLogRecordMaxLength = kLogRecordMaxBody + 4;

// Walks a block of whole records (the form taken from its first byte, as the
// reader does: 0 means 4-byte length fields) and returns the stated length of
// the first record the reader would refuse as too long, or 0 when there is
// none. A length field that does not frame a record (too short, or running
// past the block) ends the walk: such bytes are not records the reader could
// split, and are left to the caller's own checks.
uint32_t FindOversizedLogRecord(const uint8_t* data, size_t size);
inline uint32_t FindOversizedLogRecord(const std::vector<uint8_t>& block) {
  return FindOversizedLogRecord(block.data(), block.size());
}

// Whether a whole record in the 4-byte form (`record` holds exactly the bytes
// its length field states) parses as a record of a known type, as the record
// parser would take it without a framing error: a node's sample record (types
// 0, 1 and 5) its serial number and a first message that fits; a received
// message (2) a first header of the protocol; source information (3) the
// fields its flags announce, filling the record; a configuration (4) its
// container within the record, followed by no more than the block version,
// the node ID and whole gyroscope bias blocks.
bool LogRecordParses(std::span<const uint8_t> record);

}  // namespace velmora
