/*
 * Converts the one-byte reprogramming header between its wire form and its fields, names its
 * message types and finds it in a header map. Both constructors and Encode cut the message type to
 * six bits, so it cannot reach the version bits.
 */
#include "io/headers/RRPHeader.h"

#include "data/ByteCodec.h"
#include "dll/DebugLog.h"

namespace velmora {

size_t RemoteReprogrammingProtocolHeader::WireLength(std::span<const uint8_t>) { return 1; }

RemoteReprogrammingProtocolHeader::RemoteReprogrammingProtocolHeader(std::span<const uint8_t> bytes)
    : SubProtocolHeader(VelmoraProtocol::RRP, bytes) {
  ByteReader r(bytes.data(), bytes.size(), "RemoteReprogrammingProtocolHeader");
  // The mask drops the version in bits 7-6: 0xA1 & 0x3F = 33, which is RETURN_CODE.
  msgType = r.U8() & 0x3F;
  length = 1;
}

RemoteReprogrammingProtocolHeader::RemoteReprogrammingProtocolHeader(uint8_t t)
    : SubProtocolHeader(VelmoraProtocol::RRP, uint8_t{0}), msgType(t & 0x3F) {
  length = 1;
}

void RemoteReprogrammingProtocolHeader::Encode(ByteWriter& out) const {
  // msgType is a public field that may have been changed since construction, so it is masked again
  // here. Version 0 with SET_TARGET gives 0x06.
  out.U8(static_cast<uint8_t>((version << 6) | (msgType & 0x3F)));
}

std::wstring RemoteReprogrammingProtocolHeader::MsgTypeToString(uint8_t t) {
  switch (t) {
    case LOCK_FLASH: return L"LOCK_FLASH";
    case FIRMWARE_DATA: return L"FIRMWARE_DATA";
    case VERIFY_CRC: return L"VERIFY_CRC";
    case RUN_LOADER: return L"RUN_LOADER";
    case UNLOCK_FLASH: return L"UNLOCK_FLASH";
    case SET_TARGET: return L"SET_TARGET";
    case RETURN: return L"RETURN";
    case RETURN_CODE: return L"RETURN_CODE";
    default: return std::to_wstring(t);
  }
}

std::wstring RemoteReprogrammingProtocolHeader::ToString() const {
  return SubProtocolHeader::ToString() + L", msgType=" + MsgTypeToString(msgType);
}

std::shared_ptr<RemoteReprogrammingProtocolHeader> RemoteReprogrammingProtocolHeader::getHeader(
    const HeaderMap& headers) {
  auto h = FindHeader<RemoteReprogrammingProtocolHeader>(headers, VelmoraProtocol::RRP);
  if (!h) VM_LOG(1, "getHeader: no reprogramming header available");
  return h;
}

bool RemoteReprogrammingProtocolHeader::CarriesResult() const {
  return msgType == RETURN || msgType == RETURN_CODE;
}

}  // namespace velmora
