/*
 * Reads, writes and prints the frame-encapsulation header, whose RSSI flag decides whether two
 * more bytes follow the sequence number.
 */
#include "io/headers/FEPHeader.h"

#include "data/ByteCodec.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"

namespace velmora {

FrameEncapsulationHeader::FrameEncapsulationHeader(std::span<const uint8_t> bytes)
    : SubProtocolHeader(VelmoraProtocol::FEP, bytes) {
  ByteReader r(bytes.data(), bytes.size(), "FrameEncapsulationHeader");
  // Must come before ReadOver, which indexes the bytes unchecked; the flag in byte 0 tells how
  // many are needed.
  r.Require((r.PeekU8(0) & 0x20) != 0 ? 7 : 5);
  ReadOver(bytes);
}

FrameEncapsulationHeader::FrameEncapsulationHeader(uint32_t s)
    : SubProtocolHeader(VelmoraProtocol::FEP, uint8_t{0}), sn(s) {
  length = 5;
}

void FrameEncapsulationHeader::Encode(ByteWriter& out) const {
  // Version 1 with RSSI and slot 3 gives 0x40 | 0x20 | 0x03 = 0x63. A slot above 15 loses its high
  // bits.
  out.U8(static_cast<uint8_t>((version << 6) | (hasRSSI ? 0x20 : 0) | (slot & 0x0F)));
  out.U32(sn);
  // Goes by hasRSSI, not by length, as ReadOver does.
  if (hasRSSI) out.S16(rssi);
}

std::wstring FrameEncapsulationHeader::ToString() const {
  return SubProtocolHeader::ToString() + L", sn=" + std::to_wstring(sn) + L", slot=" +
         std::to_wstring(slot) + L", hasRSSI=" + utils::boolToString(hasRSSI) + L", rssi=" +
         std::to_wstring(rssi);
}

std::shared_ptr<FrameEncapsulationHeader> FrameEncapsulationHeader::getHeader(
    const HeaderMap& headers) {
  auto h = FindHeader<FrameEncapsulationHeader>(headers, VelmoraProtocol::FEP);
  if (!h) VM_LOG(1, "getHeader: no framing header available");
  return h;
}

}  // namespace velmora
