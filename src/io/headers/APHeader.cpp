#include "io/headers/APHeader.h"

#include "data/ByteCodec.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"

namespace velmora {

AddressingProtocolHeader::AddressingProtocolHeader(std::span<const uint8_t> bytes)
    : SubProtocolHeader(VelmoraProtocol::AP, bytes) {
  ByteReader r(bytes.data(), bytes.size(), "AddressingProtocolHeader");
  r.Require(5);
  ReadOver(bytes);
}

AddressingProtocolHeader::AddressingProtocolHeader(uint32_t s, uint32_t d, bool r)
    : SubProtocolHeader(VelmoraProtocol::AP, uint8_t{0}), dest(d), source(s), routed(r) {
  length = 5;
}

void AddressingProtocolHeader::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>((version << 6) | (routed ? 0x20 : 0)));
  out.U16(static_cast<uint16_t>(dest));
  out.U16(static_cast<uint16_t>(source));
}

std::wstring AddressingProtocolHeader::ToString() const {
  return SubProtocolHeader::ToString() + L", dest=" + std::to_wstring(dest) + L", source=" +
         std::to_wstring(source) + L", routed=" + utils::boolToString(routed);
}

std::shared_ptr<AddressingProtocolHeader> AddressingProtocolHeader::getHeader(
    const HeaderMap& headers) {
  auto h = FindHeader<AddressingProtocolHeader>(headers, VelmoraProtocol::AP);
  if (!h) VM_LOG(1, "getHeader: no addressing header available");
  return h;
}

}  // namespace velmora
