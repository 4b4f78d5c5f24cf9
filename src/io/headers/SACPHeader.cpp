/*
 * Translates service messages between their wire bytes and a group, type and request ID, and turns
 * a received answer into a typed response object. Both header versions end up in the same group
 * and type fields: version 0 codes go through the ServiceMessage mapping on reading and back
 * through it on writing, so later code need not tell the versions apart. On receiving, the header
 * is parsed first, then GetServiceResponse is given the whole message again, because parsing does
 * not keep the payload. On sending, Encode writes header and payload together.
 */
#include "io/headers/SACPHeader.h"

#include <stdexcept>

#include "data/ByteCodec.h"
#include "data/Fields.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

int32_t groupNumber(ServiceGroup g) { return static_cast<int32_t>(g); }

}  // namespace

// The top two bits of byte 0 select the layout: 0x45 >> 6 is 1, so three bytes are needed. The
// result is not limited to what is present, so the caller must compare it with the span's size.
size_t ServiceProtocolHeader::WireLength(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 1;
  switch (bytes[0] >> 6) {
    case 0: return 2;
    case 1: return 3;
    default: return 1;
  }
}

ServiceProtocolHeader::ServiceProtocolHeader(std::span<const uint8_t> bytes)
    : SubProtocolHeader(VelmoraProtocol::SACP, bytes) {
  // The base constructor has already set version; this reader starts again at byte 0 to take the
  // low six bits.
  ByteReader r(bytes.data(), bytes.size(), "ServiceProtocolHeader");
  const uint8_t b0 = r.U8();
  if (version == 0) {
    const auto pair = ServiceMessage::ServiceV0toV1(static_cast<ServiceV0ID>(b0 & 0x3F));
    msgGroup = pair.first;
    msgType = pair.second;
    requestID = r.U8();
    length = 2;
  } else if (version == 1) {
    // For example, bytes 0x42 0x01 0x07 give type 2, group number 1 and request ID 7.
    msgType = b0 & 0x3F;
    msgGroup = static_cast<ServiceGroup>(r.U8());
    requestID = r.U8();
    length = 3;
  } else {
    msgType = 1;
    msgGroup = ServiceGroup::General;
    requestID = kUnsolicited;
    length = 1;
  }
}

ServiceProtocolHeader::ServiceProtocolHeader(ServiceGroup g, uint8_t t, std::vector<uint8_t> p,
                                             uint8_t id, ServiceVersion v)
    : SubProtocolHeader(VelmoraProtocol::SACP, static_cast<uint8_t>(v)),
      msgGroup(g),
      msgType(t),
      requestID(id),
      payload(std::move(p)) {
  // Counts the header alone, although Encode also writes the payload.
  length = version == 0 ? 2 : 3;
}

void ServiceProtocolHeader::Encode(ByteWriter& out) const {
  if (version == 0) {
    // The mask keeps bits 7-6 zero, which is what marks version 0 for the reader.
    out.U8(static_cast<uint8_t>(ServiceMessage::ServiceV1toV0(msgGroup, msgType)) & 0x3F);
    out.U8(requestID);
  } else if (version == 1) {
    // 0x40 puts version 1 in bits 7-6, and the mask keeps the type out of them: type 5 becomes
    // 0x45.
    out.U8(static_cast<uint8_t>(0x40 | (msgType & 0x3F)));
    out.U8(static_cast<uint8_t>(groupNumber(msgGroup) & 0xFF));
    out.U8(requestID);
  } else {
    // No node defines these layouts; a header that cannot be read back as
    // written is refused rather than guessed.
    throw std::runtime_error("ServiceProtocolHeader: cannot write version " +
                             std::to_string(version));
  }
  out.Write(payload);
}

std::wstring ServiceProtocolHeader::ToString() const {
  std::wstring s = SubProtocolHeader::ToString();
  if (version == 0) {
    // The type shown is the mapped one, not the version 0 code on the wire.
    s += L", msgType=" + std::to_wstring(msgType) + L", requestID=" + std::to_wstring(requestID);
  } else if (version == 1) {
    s += L", msgGroup=" + std::to_wstring(groupNumber(msgGroup)) + L", msgType=" +
         std::to_wstring(msgType) + L", requestID=" + std::to_wstring(requestID);
  } else {
    s += L", invalid version=" + std::to_wstring(version);
  }
  return s;
}

std::shared_ptr<ServiceResponse> ServiceProtocolHeader::GetServiceResponse(
    std::span<const uint8_t> message, ServiceGroup g, uint8_t t) const {
  VM_LOG(1, "GetServiceResponse: group=" << groupNumber(msgGroup) << ", msgType=" << msgType
                                         << ", reqGroup=" << groupNumber(g) << ", reqMsgType=" << t
                                         << ", buffer=" << utils::toHexString(message, 0));
  // Payload bounds within message: start skips the header, end is exclusive.
  const auto start = static_cast<uint32_t>(version == 0 ? 2 : 3);
  const auto end = static_cast<uint32_t>(message.size());
  // A General type 1 answer does not name what it answers, so the caller's g and t choose the
  // response class.
  const bool isResponse = msgGroup == ServiceGroup::General && msgType == 1;
  const bool isError = msgGroup == ServiceGroup::General && msgType == 2;
  // An unsolicited message names its own content, so it must match the requested pair exactly.
  // Other request IDs are not checked here.
  const bool unsolicitedForPair = requestID == kUnsolicited && msgGroup == g && msgType == t;

  if (isResponse || unsolicitedForPair) {
    switch (g) {
      case ServiceGroup::General:
        // Echo gets offset 0, so its range includes the header bytes; the others begin at the
        // payload.
        if (t == 0) return std::make_shared<ServiceResponseEcho>(message, 0, end);
        if (t == 2) return std::make_shared<ServiceResponseError>(message, start, end);
        break;
      case ServiceGroup::Device:
        if (t == 2) return std::make_shared<ServiceResponseGetSerialNr>(message, start, end);
        if (t == 3) return std::make_shared<ServiceResponseGetVersion>(message, start, end);
        if (t == 4) return std::make_shared<ServiceResponseGetProcessStats>(message, start, end);
        break;
      case ServiceGroup::InterfaceList:
        if (t == 0) return std::make_shared<ServiceResponseListInterfaces>(message, start, end);
        break;
      case ServiceGroup::AddressResolutionList:
        if (t == 0) return std::make_shared<ServiceResponseListARPs>(message, start, end);
        break;
      case ServiceGroup::ForwarderList:
        if (t == 0) return std::make_shared<ServiceResponseListForwarders>(message, start, end);
        break;
      case ServiceGroup::ConnectorList:
        if (t == 0) return std::make_shared<ServiceResponseListConnectors>(message, start, end);
        break;
      default: break;
    }
    VM_LOG(0, "GetServiceResponse unimplemented response: reqGroup="
                  << groupNumber(g) << ", reqMsgType=" << t
                  << ", buffer=" << utils::toHexString(message, 0));
    return nullptr;
  }
  // An error is returned whatever was requested, so callers must be ready for this class in place
  // of the expected one.
  if (isError) return std::make_shared<ServiceResponseError>(message, start, end);

  VM_LOG(0, "GetServiceResponse Unhandled service message: group="
                << groupNumber(msgGroup) << ", msgType=" << msgType
                << ", req-group=" << groupNumber(g) << ", req-msgType=" << t
                << ", buffer=" << utils::toHexString(message, 0));
  return nullptr;
}

std::shared_ptr<ServiceProtocolHeader> ServiceProtocolHeader::getHeader(const HeaderMap& headers) {
  auto h = FindHeader<ServiceProtocolHeader>(headers, VelmoraProtocol::SACP);
  if (!h) VM_LOG(2, "getHeader: no service header available");
  return h;
}

}  // namespace velmora
