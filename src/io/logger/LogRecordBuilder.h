#pragma once
// Records of the native log as the connections and the log tools build them:
//   u32 big-endian length of the whole record (body + 5), the type byte, the
//   body.
// A received-message record (type 2) holds a message in the log form of its
// header chain: addressing, frame encapsulation and data header, each with
// its type field, then the data payload.

#include <cstdint>
#include <vector>

namespace velmora {

class LogRecordBuilder {
public:
  static constexpr uint8_t kMessageRecord = 2;

  // The record of `body` with type `type`.
  static std::vector<uint8_t> CreateRecord(const std::vector<uint8_t>& body, uint8_t type);
  // The received-message record of a node's data payload: addressing (source
  // the node, destination 0, `routed`), frame encapsulation (sequence number
  // `sn`, slot 0, no signal strength), data header, then `payload`.
  static std::vector<uint8_t> CreateMessageRecord(uint32_t node, uint32_t sn, bool routed,
                                                  const std::vector<uint8_t>& payload);
};

}  // namespace velmora
