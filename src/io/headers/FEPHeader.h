#pragma once
// The frame-encapsulation header (sub-protocol type 4, "FEP"): the sending
// node's running sequence number of the message, its slot and optionally the
// signal strength of the received frame. 5 bytes, or 7 with RSSI:
//   byte 0: version in bits 7-6, hasRSSI in bit 5, slot in bits 3-0
//   bytes 1-4: sn; bytes 5-6: rssi (signed) when hasRSSI.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class FrameEncapsulationHeader : public SubProtocolHeader {
public:
  // Throws std::runtime_error when the bytes end inside the header.
  explicit FrameEncapsulationHeader(std::span<const uint8_t> bytes);
  // Bytes a header starting with `bytes` occupies; more than bytes.size()
  // when they cannot hold it (or cannot yet tell its length). Inline: the
  // chain parser measures one per message (bench_serial_frame
  // BM_ParseHeaderChain).
  static size_t WireLength(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return 1;
    return (bytes[0] & 0x20) ? 7 : 5;
  }
  // Version 0, slot 0, no RSSI (stored records of merged data).
  explicit FrameEncapsulationHeader(uint32_t sn);
  // Reads every field over from `bytes`, which hold WireLength(bytes) bytes
  // or more (the constructor and the header factory make sure): a header
  // kept from message to message is read over in place, with no header
  // built, copied and destroyed per message. Inline for that reason
  // (bench_convert BM_Convert/type:2/compressed:0/log:0). A
  // header without RSSI reads as a new one would: rssi 0.
  void ReadOver(std::span<const uint8_t> bytes) {
    const uint8_t b0 = bytes[0];
    version = static_cast<uint8_t>(b0 >> 6);
    hasRSSI = (b0 & 0x20) != 0;
    slot = static_cast<uint8_t>(b0 & 0x0F);
    sn = (uint32_t{bytes[1]} << 24) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 8) |
         bytes[4];
    rssi = hasRSSI ? static_cast<int16_t>((bytes[5] << 8) | bytes[6]) : int16_t{0};
    length = hasRSSI ? 7 : 5;
  }

  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;

  // The map's frame-encapsulation header; empty (and a line at threshold 1)
  // when there is none.
  static std::shared_ptr<FrameEncapsulationHeader> getHeader(const HeaderMap& headers);

  uint32_t sn = 0;
  bool hasRSSI = false;
  int16_t rssi = 0;  // 0 when absent
  uint8_t slot = 0;  // 0 to 15
};

}  // namespace velmora
