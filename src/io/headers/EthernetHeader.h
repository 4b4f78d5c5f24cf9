#pragma once
// The 16-byte header in front of every message that the raw Ethernet link
// sends or receives (it is not part of the header chain):
//   bytes 0-5 destination MAC, 6-11 source MAC, 12-13 protocol ID (in the place
//   of the EtherType), 14-15 payload size (message bytes after the header).
// A received frame may be longer than 16 + payloadSize (short frames are
// padded); the bytes after the message are not part of it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmora {

class ByteWriter;

using MacAddress = std::array<uint8_t, 6>;

class EthernetHeader {
public:
  static constexpr size_t kLength = 16;

  // Throws std::runtime_error when fewer than 16 bytes are given.
  explicit EthernetHeader(std::span<const uint8_t> bytes);
  EthernetHeader(const MacAddress& destinationMAC, const MacAddress& sourceMAC, uint16_t protocolID,
                 uint16_t payloadSize);

  // Writes the 16 bytes.
  void Encode(ByteWriter& out) const;
  static size_t GetLength() { return kLength; }

  // "00:1A:2B:3C:4D:5E": upper-case hexadecimal pairs joined by colons.
  static std::wstring MacToString(const MacAddress& mac);

  MacAddress destinationMAC{};
  MacAddress sourceMAC{};
  uint16_t protocolID = 0;
  uint16_t payloadSize = 0;
};

}  // namespace velmora
