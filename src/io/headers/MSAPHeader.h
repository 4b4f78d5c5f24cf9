#pragma once
// The slot header (sub-protocol type 5, "MSAP"): recognised in received
// messages, kept in the message's HeaderMap and shown in its text form;
// nothing else reads it and the system never writes one (the chain writer
// drops it). 4 bytes:
//   byte 0: version 7-6, msgType 5-3 (bits 2-0 not read)
//   bytes 1-2: uid (big-endian), byte 3: slot.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class SlotProtocolHeader : public SubProtocolHeader {
public:
  // Throws std::runtime_error when fewer than 4 bytes are given.
  explicit SlotProtocolHeader(std::span<const uint8_t> bytes);
  // Bytes a header starting with `bytes` occupies; more than bytes.size()
  // when they cannot hold it (or cannot yet tell its length).
  static size_t WireLength(std::span<const uint8_t> bytes);

  std::wstring ToString() const override;

  // The map's slot header; empty (and a line at threshold 1) when there is
  // none.
  static std::shared_ptr<SlotProtocolHeader> getHeader(const HeaderMap& headers);

  uint32_t msgType = 0;  // 0 to 7
  uint16_t uid = 0;
  uint8_t slot = 0;
};

}  // namespace velmora
