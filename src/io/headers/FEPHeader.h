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
  // when they cannot hold it (or cannot yet tell its length).
  static size_t WireLength(std::span<const uint8_t> bytes);
  // Version 0, slot 0, no RSSI (stored records of merged data).
  explicit FrameEncapsulationHeader(uint32_t sn);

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
