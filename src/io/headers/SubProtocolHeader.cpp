#include "io/headers/SubProtocolHeader.h"

#include <cstddef>
#include <stdexcept>
#include <typeinfo>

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

SubProtocolHeader::SubProtocolHeader(VelmoraProtocol t, std::span<const uint8_t> bytes) : type(t) {
  ByteReader r(bytes.data(), bytes.size(), "SubProtocolHeader");
  version = static_cast<uint8_t>(r.U8() >> 6);
}

SubProtocolHeader::SubProtocolHeader(VelmoraProtocol t, uint8_t v)
    : type(t), version(static_cast<uint8_t>(v & 3)) {}

void SubProtocolHeader::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(version << 6));
}

std::wstring SubProtocolHeader::ToString() const {
  return L"type=" + protocolToString(type) + L", version=" + std::to_wstring(version);
}

namespace {

// How each header class is measured and read from the wire, into a new
// header or over one of its class (false for another class).
struct HeaderKind {
  size_t (*wireLength)(std::span<const uint8_t>);
  std::shared_ptr<SubProtocolHeader> (*make)(std::span<const uint8_t>);
  bool (*assign)(SubProtocolHeader&, std::span<const uint8_t>);
};

template <class Header>
constexpr HeaderKind kindOf() {
  return {&Header::WireLength,
          [](std::span<const uint8_t> bytes) {
            return std::shared_ptr<SubProtocolHeader>(std::make_shared<Header>(bytes));
          },
          [](SubProtocolHeader& target, std::span<const uint8_t> bytes) {
            if (typeid(target) != typeid(Header)) return false;
            if constexpr (requires(Header& h) { h.ReadOver(bytes); }) {
              // Its wire length is measured: the read cannot fail half way.
              static_cast<Header&>(target).ReadOver(bytes);
            } else {
              // Read whole before the old fields go: a header that throws
              // leaves the target as it was.
              static_cast<Header&>(target) = Header(bytes);
            }
            return true;
          }};
}

const HeaderKind* findKind(VelmoraProtocol type) {
  static constexpr HeaderKind kAP = kindOf<AddressingProtocolHeader>();
  static constexpr HeaderKind kRTFP = kindOf<TransportProtocolHeader>();
  static constexpr HeaderKind kQDP = kindOf<DataProtocolHeader>();
  static constexpr HeaderKind kFEP = kindOf<FrameEncapsulationHeader>();
  static constexpr HeaderKind kMSAP = kindOf<SlotProtocolHeader>();
  static constexpr HeaderKind kSACP = kindOf<ServiceProtocolHeader>();
  static constexpr HeaderKind kRRP = kindOf<RemoteReprogrammingProtocolHeader>();
  switch (type) {
    case VelmoraProtocol::AP: return &kAP;
    case VelmoraProtocol::RTFP: return &kRTFP;
    case VelmoraProtocol::QDP: return &kQDP;
    case VelmoraProtocol::FEP: return &kFEP;
    case VelmoraProtocol::MSAP: return &kMSAP;
    case VelmoraProtocol::SACP: return &kSACP;
    case VelmoraProtocol::RRP: return &kRRP;
    default: return nullptr;
  }
}

}  // namespace

bool SubProtocolHeader::Holds(VelmoraProtocol type, std::span<const uint8_t> bytes) {
  const HeaderKind* kind = findKind(type);
  return kind && !bytes.empty() && kind->wireLength(bytes) <= bytes.size();
}

std::shared_ptr<SubProtocolHeader> SubProtocolHeader::parse(VelmoraProtocol type,
                                                            std::span<const uint8_t> bytes) {
  return parse(type, bytes, nullptr);
}

std::shared_ptr<SubProtocolHeader> SubProtocolHeader::parse(
    VelmoraProtocol type, std::span<const uint8_t> bytes,
    std::shared_ptr<SubProtocolHeader> reuse) {
  return parseInto(type, bytes, reuse) ? std::move(reuse) : nullptr;
}

bool SubProtocolHeader::parseInto(VelmoraProtocol type, std::span<const uint8_t> bytes,
                                  std::shared_ptr<SubProtocolHeader>& slot) {
  const HeaderKind* kind = findKind(type);
  if (!kind) {
    VM_LOG(0, "SubProtocol::parse invalid protocol type=" << static_cast<uint32_t>(type));
    return false;
  }
  // A header that its message cuts short is refused like one of an unknown
  // type, so the chain parser stops here instead of reading past the message.
  // Measured first, as cut messages are common on a noisy link; the readers'
  // own bounds checks stay as the backstop.
  const size_t needed = kind->wireLength(bytes);
  if (needed > bytes.size()) {
    VM_LOG(0, "SubProtocol::parse header cut short: type="
                  << static_cast<uint32_t>(type) << ", needs " << needed
                  << " byte(s), the message has " << bytes.size());
    return false;
  }
  try {
    // Held by the caller alone: no reader of an earlier message sees it change.
    if (slot && slot.use_count() == 1 && kind->assign(*slot, bytes)) return true;
    slot = kind->make(bytes);
    return true;
  } catch (const std::runtime_error& e) {
    VM_LOG(0, "SubProtocol::parse header cut short: type=" << static_cast<uint32_t>(type) << ", "
                                                           << e);
    return false;
  }
}

}  // namespace velmora
