#pragma once
// The headers of the last message a reader parsed, kept for the next one
// (GeneralProtocolHeader::parseInto): a HeaderMap, as a new map of that
// message would be, and an index of its entries by type. The chain parser
// finds the entry it reads a header over in, and the reader the header it
// asks for, through the index instead of a walk of the map: a reader of one
// message after another pays for no lookup per message.
//
// The index points at the map's own entries (a map's entries stay where they
// are until erased), so only Slot and Erase change the map. The map may be
// shared with a holder that keeps it (a live connection hands a transport
// frame's headers to its transport handler); the next parse then begins a map
// of its own (Own). Belongs to one reader on one thread, like a map.

#include <array>
#include <cstdint>
#include <memory>

#include "data/MessageOrigin.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class CachedHeaders {
public:
  CachedHeaders() : map_(std::make_shared<HeaderMap>()) {}
  CachedHeaders(const CachedHeaders&) = delete;
  CachedHeaders& operator=(const CachedHeaders&) = delete;

  const HeaderMap& Map() const { return *map_; }
  // The map itself, for a holder that keeps it past this message.
  const std::shared_ptr<HeaderMap>& Shared() const { return map_; }
  // The map left to anyone who still holds it, and a new one begun.
  void Own() {
    if (map_.use_count() != 1) Renew();
  }

  // The map's entry of `type`; an empty one is made when there is none.
  std::shared_ptr<SubProtocolHeader>& Slot(VelmoraProtocol type) {
    const auto i = static_cast<uint32_t>(type);
    if (i >= kIndexed) return (*map_)[type];
    if (!index_[i]) index_[i] = &(*map_)[type];
    return *index_[i];
  }
  // Drops the entry of `type`, if any.
  void Erase(VelmoraProtocol type);

  // PeekHeader over the map: the entry of `type` cast to `Header`, no
  // reference count moved; empty when absent, empty or of another class.
  template <class Header>
  Header* Peek(VelmoraProtocol type) const {
    const auto i = static_cast<uint32_t>(type);
    if (i >= kIndexed) return PeekHeader<Header>(*map_, type);
    return index_[i] ? PeekHeader<Header>(*index_[i]) : nullptr;
  }

  // OriginOf the map, its two headers found through the index.
  MessageOrigin Origin() const;

private:
  // Every header class has a type below this.
  static constexpr uint32_t kIndexed = 32;

  void Renew();

  std::shared_ptr<HeaderMap> map_;
  std::array<std::shared_ptr<SubProtocolHeader>*, kIndexed> index_{};
};

// What the data stages read of a received message's headers: node and route
// from its addressing header, sequence number and signal strength from its
// frame header. An entry of either without a header of its class leaves its
// part out, logged as its getHeader logs it; without an addressing entry
// nothing is decoded (ReceivePipeline::RunData).
MessageOrigin OriginOf(const HeaderMap& headers);

}  // namespace velmora
