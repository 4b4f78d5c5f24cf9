/*
 * Reads the four-byte slot header, prints its fields and finds it in a header map.
 */
#include "io/headers/MSAPHeader.h"

#include "data/ByteCodec.h"
#include "dll/DebugLog.h"

namespace velmora {

size_t SlotProtocolHeader::WireLength(std::span<const uint8_t>) { return 4; }

SlotProtocolHeader::SlotProtocolHeader(std::span<const uint8_t> bytes)
    : SubProtocolHeader(VelmoraProtocol::MSAP, bytes) {
  ByteReader r(bytes.data(), bytes.size(), "SlotProtocolHeader");
  r.Require(4);
  // Bits 5-3 hold the message type, with the version bits above them masked away: a first byte of
  // 0x68 gives 0x68 >> 3 = 13, and 13 & 7 = 5.
  msgType = (r.U8() >> 3) & 7;
  uid = r.U16();
  // The four-byte header has one byte left after the uid: the slot.
  slot = r.U8();
  length = 4;
}

std::wstring SlotProtocolHeader::ToString() const {
  return SubProtocolHeader::ToString() + L", msgType=" + std::to_wstring(msgType) + L", uid=" +
         std::to_wstring(uid) + L", slot=" + std::to_wstring(slot);
}

std::shared_ptr<SlotProtocolHeader> SlotProtocolHeader::getHeader(const HeaderMap& headers) {
  auto h = FindHeader<SlotProtocolHeader>(headers, VelmoraProtocol::MSAP);
  if (!h) VM_LOG(1, "getHeader: no slot header available");
  return h;
}

}  // namespace velmora
