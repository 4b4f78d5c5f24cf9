/*
 * Converts the link header between its 16 bytes and its fields. The reading constructor and Encode
 * take the fields in the same order, so a layout change has to be made in both.
 */
#include "io/headers/EthernetHeader.h"

#include "data/ByteCodec.h"

namespace velmora {

EthernetHeader::EthernetHeader(std::span<const uint8_t> bytes) {
  ByteReader r(bytes.data(), bytes.size(), "EthernetHeader");
  // One check covers all the reads below; bytes beyond the sixteenth are accepted and left unread.
  r.Require(kLength);
  r.Read(destinationMAC.data(), destinationMAC.size());
  r.Read(sourceMAC.data(), sourceMAC.size());
  protocolID = r.U16();
  payloadSize = r.U16();
}

EthernetHeader::EthernetHeader(const MacAddress& destination, const MacAddress& source,
                               uint16_t protocol, uint16_t size)
    : destinationMAC(destination), sourceMAC(source), protocolID(protocol), payloadSize(size) {}

void EthernetHeader::Encode(ByteWriter& out) const {
  out.Write(destinationMAC.data(), destinationMAC.size());
  out.Write(sourceMAC.data(), sourceMAC.size());
  out.U16(protocolID);
  out.U16(payloadSize);
}

std::wstring EthernetHeader::MacToString(const MacAddress& mac) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring s;
  // Six digit pairs and five colons.
  s.reserve(17);
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i > 0) s += L':';
    // High half first: 0x1A gives '1', then 'A'.
    s += kDigits[mac[i] >> 4];
    s += kDigits[mac[i] & 0x0F];
  }
  return s;
}

}  // namespace velmora
