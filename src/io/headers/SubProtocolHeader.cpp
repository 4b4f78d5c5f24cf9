#include "io/headers/SubProtocolHeader.h"

#include <stdexcept>

#include "data/ByteCodec.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/MSAPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"

namespace velmora {

std::wstring protocolToString(VelmoraProtocol type) {
  switch (type) {
    case VelmoraProtocol::Invalid: return L"Invalid";
    case VelmoraProtocol::AP: return L"AP";
    case VelmoraProtocol::RTFP: return L"RTFP";
    case VelmoraProtocol::QDP: return L"QDP";
    case VelmoraProtocol::FEP: return L"FEP";
    case VelmoraProtocol::MSAP: return L"MSAP";
    case VelmoraProtocol::RSTP: return L"RSTP";
    case VelmoraProtocol::SACP: return L"SACP";
    case VelmoraProtocol::RRP: return L"RRP";
    case VelmoraProtocol::MAC: return L"MAC";
    case VelmoraProtocol::Serial: return L"Serial";
    case VelmoraProtocol::QDP_Encap: return L"QDP_Encap";
  }
  return std::to_wstring(static_cast<uint32_t>(type));
}

SubProtocolHeader::SubProtocolHeader(VelmoraProtocol t, std::span<const uint8_t> bytes)
    : type(t) {
  ByteReader r(bytes.data(), bytes.size(), "SubProtocolHeader");
  version = static_cast<uint8_t>(r.U8() >> 6);
}

SubProtocolHeader::SubProtocolHeader(VelmoraProtocol t, uint8_t v)
    : type(t), version(static_cast<uint8_t>(v & 3)) {}

size_t SubProtocolHeader::GetBytes(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(version << 6));
  return 1;
}

std::wstring SubProtocolHeader::ToString() const {
  return L"type=" + protocolToString(type) + L", version=" + std::to_wstring(version);
}

std::shared_ptr<SubProtocolHeader> SubProtocolHeader::parse(VelmoraProtocol type,
                                                            std::span<const uint8_t> bytes) {
  try {
    switch (type) {
      case VelmoraProtocol::AP: return std::make_shared<AddressingProtocolHeader>(bytes);
      case VelmoraProtocol::RTFP: return std::make_shared<TransportProtocolHeader>(bytes);
      case VelmoraProtocol::QDP: return std::make_shared<DataProtocolHeader>(bytes);
      case VelmoraProtocol::FEP: return std::make_shared<FrameEncapsulationHeader>(bytes);
      case VelmoraProtocol::MSAP: return std::make_shared<SlotProtocolHeader>(bytes);
      case VelmoraProtocol::SACP: return std::make_shared<ServiceProtocolHeader>(bytes);
      case VelmoraProtocol::RRP:
        return std::make_shared<RemoteReprogrammingProtocolHeader>(bytes);
      default:
        break;
    }
  } catch (const std::runtime_error& e) {
    // The message ends inside the header: refused like a header of an unknown
    // type, so the chain parser stops here instead of reading past the message.
    VM_LOG(0, "SubProtocol::parse header cut short: type=" << static_cast<uint32_t>(type)
                                                           << ", " << e.what());
    return nullptr;
  }
  VM_LOG(0, "SubProtocol::parse invalid protocol type=" << static_cast<uint32_t>(type));
  return nullptr;
}

}  // namespace velmora
