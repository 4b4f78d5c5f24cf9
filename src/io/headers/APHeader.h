#pragma once
// The addressing header (sub-protocol type 1, "AP"): source and destination
// node of a message, and whether it came routed. 5 bytes:
//   byte 0: version in bits 7-6, routed in bit 5 (bits 4-0 written 0, ignored)
//   bytes 1-2: dest, bytes 3-4: source (big-endian).
// Destination 0xFFFF addresses every node.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class AddressingProtocolHeader : public SubProtocolHeader {
public:
  static constexpr uint32_t kBroadcast = 0xFFFF;

  // Throws std::runtime_error when fewer than 5 bytes are given.
  explicit AddressingProtocolHeader(std::span<const uint8_t> bytes);
  // Bytes a header starting with `bytes` occupies; more than bytes.size()
  // when they cannot hold it (or cannot yet tell its length). Inline: the
  // chain parser measures one per message (bench_serial_frame
  // BM_ParseHeaderChain).
  static size_t WireLength(std::span<const uint8_t>) { return 5; }
  AddressingProtocolHeader(uint32_t source, uint32_t dest, bool routed);
  // Reads every field over from `bytes`, which hold WireLength(bytes) bytes
  // or more (the constructor and the header factory make sure): a header
  // kept from message to message is read over in place, with no header
  // built, copied and destroyed per message. Inline for that reason
  // (bench_convert BM_Convert/type:2/compressed:0/log:0).
  void ReadOver(std::span<const uint8_t> bytes) {
    version = static_cast<uint8_t>(bytes[0] >> 6);
    routed = (bytes[0] & 0x20) != 0;
    dest = static_cast<uint32_t>((bytes[1] << 8) | bytes[2]);
    source = static_cast<uint32_t>((bytes[3] << 8) | bytes[4]);
    length = 5;
  }

  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;

  // The map's addressing header; empty (and a line at threshold 1) when there
  // is none.
  static std::shared_ptr<AddressingProtocolHeader> getHeader(const HeaderMap& headers);

  uint32_t dest = 0;    // 16 significant bits
  uint32_t source = 0;  // 16 significant bits
  bool routed = false;
};

}  // namespace velmora
