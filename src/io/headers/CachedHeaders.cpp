#include "io/headers/CachedHeaders.h"

#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"

namespace velmora {

namespace {

// The origin told by the headers found (null: none of the class under the
// type); `addressed`: the chain holds an addressing entry.
MessageOrigin originFrom(bool addressed, const AddressingProtocolHeader* addressing,
                         const FrameEncapsulationHeader* framing) {
  MessageOrigin origin;
  origin.received = true;
  origin.addressed = addressed;
  if (addressing != nullptr) {
    origin.node = addressing->source;
    origin.hasRoute = true;
    origin.routed = addressing->routed;
  }
  if (framing != nullptr) {
    origin.sn = framing->sn;
    origin.hasRssi = framing->hasRSSI;
    origin.rssi = framing->rssi;
  }
  return origin;
}

}  // namespace

void CachedHeaders::Erase(VelmoraProtocol type) {
  const auto i = static_cast<uint32_t>(type);
  if (i < kIndexed) index_[i] = nullptr;
  map_->erase(type);
}

void CachedHeaders::Renew() {
  map_ = std::make_shared<HeaderMap>();
  index_.fill(nullptr);
}

MessageOrigin CachedHeaders::Origin() const {
  const auto* addressing = Peek<AddressingProtocolHeader>(VelmoraProtocol::AP);
  const auto* framing = Peek<FrameEncapsulationHeader>(VelmoraProtocol::FEP);
  // A message without either takes the map's way, which logs the miss.
  return addressing && framing ? originFrom(true, addressing, framing) : OriginOf(*map_);
}

MessageOrigin OriginOf(const HeaderMap& headers) {
  const auto entry = headers.find(VelmoraProtocol::AP);
  if (entry == headers.end()) return originFrom(false, nullptr, nullptr);
  // The map's own headers, read while the caller holds the map: no
  // reference count moves for them. A miss is logged where it always was.
  const auto* addressing = PeekHeader<AddressingProtocolHeader>(entry->second);
  if (!addressing) AddressingProtocolHeader::getHeader(headers);
  const auto* framing = PeekHeader<FrameEncapsulationHeader>(headers, VelmoraProtocol::FEP);
  if (!framing) FrameEncapsulationHeader::getHeader(headers);
  return originFrom(true, addressing, framing);
}

}  // namespace velmora
