#pragma once
// The serial frame of the byte-stream links (serial port, Bluetooth LE,
// external byte pipe), all fields big-endian, no byte stuffing:
//   0x01, 0x2F, version, length (1 byte in version 3, 2 in version 4),
//   message (header chain and payload), FCS (1 or 2 bytes), 0x03,
//   zero padding to the connection's paddingMultiple (sending only).
// Version 3 FCS: two's complement of the 8-bit byte sum of the message.
// Version 4 FCS: two's complement of the 16-bit sum of the message taken as
// big-endian words (an odd last byte is the high byte of a last word).
// Versions 0 to 2 are legacy: recognised on receiving only to be skipped.
// Versions above 4 are laid out like version 4 and never pass the check.
//
// SerialHeader keeps no state between calls; the receive buffer and the
// remembered version belong to the link (see SerialReceiveLoop).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class ByteWriter;

class SerialHeader {
public:
  static constexpr uint8_t kSoh = 0x01;
  static constexpr uint8_t kStx = 0x2F;
  static constexpr uint8_t kEnd = 0x03;

  // Reads the fixed header at the start of `bytes` (version 0: length 22;
  // versions 1 to 3: byte 3; version 4 and above: bytes 3-4). Throws
  // std::runtime_error when the bytes end inside it.
  explicit SerialHeader(std::span<const uint8_t> bytes);
  SerialHeader(int32_t version, uint16_t length);

  // 3 for versions below 3, 4 for version 3, 5 for version 4 and above.
  size_t GetHeaderSize() const;
  // Writes the fixed header (GetHeaderSize() bytes).
  void Encode(ByteWriter& out) const;
  // "SerialHeader , soh=1, stx=47, version=4, length=9".
  std::wstring ToString() const;

  // Checksum helpers over the frame that begins at `frame`'s first byte (the
  // span must hold its message, and for checkFCS its FCS). They throw
  // std::runtime_error when the span is too short.
  static uint32_t calcFCSsum(std::span<const uint8_t> frame);
  static uint32_t calcFCS(std::span<const uint8_t> frame);
  static bool checkFCS(std::span<const uint8_t> frame);

  // The finished frame of `headers`' chain followed by `payload`, padded to
  // `paddingMultiple` (0 and 1: no padding). A message longer than its
  // version's length field can hold (255 bytes in version 3, 65,535 from
  // version 4) is refused: an empty vector and a line at threshold 0, as is
  // an absent header map.
  static std::vector<uint8_t> Create(const std::shared_ptr<HeaderMap>& headers,
                                     const std::vector<uint8_t>& payload, uint32_t paddingMultiple,
                                     int32_t version);

  // Examines the frame that may start at `pos` (pos < buffer size) and
  // returns where the next call should look: pos itself while the frame is
  // incomplete. `start` and `end` are set only for a complete, checked frame
  // (its message is buffer[start, end)); `version` is set for every frame
  // start of version 3 or above, valid or not.
  static size_t Parse(std::span<const uint8_t> buffer, size_t pos, size_t& start, size_t& end,
                      int32_t& version);

  uint8_t soh = kSoh;
  uint8_t stx = kStx;
  int32_t version = 0;
  uint16_t length = 0;

private:
  size_t fcsWidth() const { return version == 3 ? 1 : 2; }
};

}  // namespace velmora
