#include "io/headers/GeneralProtocolHeader.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "data/AlwaysInline.h"
#include "data/ByteCodec.h"
#include "data/Fields.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"

namespace velmora {

namespace {

constexpr uint32_t kMaxType = 0xFFF;  // 12 bits in the two-byte form

struct TypeField {
  uint32_t type;
  bool realtime;
  uint32_t length;
};

// The type field at `at`, whose bytes the caller has made sure of (both of
// the two-byte form). The chain parser reads one per header of every
// message, in place, without a reader's bounds check per byte.
TypeField typeFieldAt(const uint8_t* at) {
  const uint8_t b0 = at[0];
  TypeField field{(b0 >> 1) & 0x0Fu, (b0 & 0x20) != 0, 1};
  if (b0 & 1) {
    field.type = (field.type << 8) | at[1];
    field.length = 2;
  }
  return field;
}

}  // namespace

GeneralProtocolHeader::GeneralProtocolHeader(std::span<const uint8_t> bytes) {
  ByteReader r(bytes.data(), bytes.size(), "GeneralProtocolHeader");
  // Both bytes of the two-byte form are there before the field is read.
  if (r.U8() & 1) r.U8();
  const TypeField field = typeFieldAt(bytes.data());
  type = field.type;
  realtime = field.realtime;
  length = field.length;
}

GeneralProtocolHeader::GeneralProtocolHeader(uint32_t t) : type(t), length(t < 16 ? 1 : 2) {}

void GeneralProtocolHeader::Encode(ByteWriter& out) const {
  if (type > kMaxType) throw std::runtime_error("GeneralProtocolHeader: type is too high");
  if (type < 16) {
    out.U8(static_cast<uint8_t>(type << 1));
    return;
  }
  out.U8(static_cast<uint8_t>((((type >> 8) & 0x0F) << 1) | 1));
  out.U8(static_cast<uint8_t>(type & 0xFF));
}

std::wstring GeneralProtocolHeader::ToString() const {
  return L"GenericProtocol type=" + protocolToString(static_cast<VelmoraProtocol>(type)) +
         L", realtime=" + utils::boolToString(realtime);
}

namespace {

// The types a cached map's parse stored: every header class has a type below
// 64, a bit each; another type goes to the list.
class StoredTypes {
public:
  // A type not stored before.
  void AddNew(VelmoraProtocol type) {
    const auto bit = static_cast<uint32_t>(type);
    ++count_;
    if (bit >= 64) return AddHigh(type);
    low_ |= uint64_t{1} << bit;
  }
  bool Has(VelmoraProtocol type) const {
    const auto bit = static_cast<uint32_t>(type);
    if (bit < 64) return (low_ >> bit) & 1;
    return std::find(high_.begin(), high_.end(), type) != high_.end();
  }
  // Drops the entries of the map this parse did not store. Every type stored
  // has its entry, so a map of as many entries holds nothing else: the
  // usual message, whose chain has the last one's shape, walks nothing.
  template <class Store>
  void Prune(Store& store) const {
    if (store.Map().size() != count_) PruneOthers(store);
  }

private:
  // Out of line: the usual chain stores no such type.
  [[gnu::noinline]] void AddHigh(VelmoraProtocol type) { high_.push_back(type); }
  // Out of line: a chain of the last one's shape leaves nothing to prune.
  template <class Store>
  [[gnu::noinline]] void PruneOthers(Store& store) const {
    const HeaderMap& headers = store.Map();
    for (auto it = headers.begin(); it != headers.end();) {
      const VelmoraProtocol type = it->first;
      ++it;
      if (!Has(type)) store.Erase(type);
    }
  }

  uint64_t low_ = 0;
  std::vector<VelmoraProtocol> high_;
  size_t count_ = 0;  // distinct types stored
};

// Where a parse puts its headers: a new map, or cached headers with their
// index, which are read over in place and pruned to what the chain stored.
struct NewMapStore {
  static constexpr bool kCached = false;
  HeaderMap& map;
  std::shared_ptr<SubProtocolHeader>& Slot(VelmoraProtocol type) { return map[type]; }
  const HeaderMap& Map() const { return map; }
  void Erase(VelmoraProtocol type) { map.erase(type); }
};

struct CachedHeadersStore {
  static constexpr bool kCached = true;
  CachedHeaders& kept;
  std::shared_ptr<SubProtocolHeader>& Slot(VelmoraProtocol type) { return kept.Slot(type); }
  const HeaderMap& Map() const { return kept.Map(); }
  void Erase(VelmoraProtocol type) { kept.Erase(type); }
};

// The header `held` read over in place from `bytes`, when `cls` (its class)
// is exactly this class and `bytes` hold all of it: what
// SubProtocolHeader::parseInto does then, without its dispatch through the
// table of header kinds (bench_convert BM_Convert/type:2/compressed:0/log:0).
// False (nothing read) otherwise. The class is told by
// the identity of its type_info, which a class has once in the library: a
// header it cannot tell so takes the general path, which compares names.
template <class Header>
VM_ALWAYS_INLINE bool chainReadsOver(SubProtocolHeader& held, const std::type_info& cls,
                                     std::span<const uint8_t> bytes) {
  if (&cls != &typeid(Header) || Header::WireLength(bytes) > bytes.size()) return false;
  static_cast<Header&>(held).ReadOver(bytes);
  return true;
}

// SubProtocolHeader::parseInto with the headers of every message of a
// stored data stream (addressing, frame encapsulation, data) read over
// directly when `slot` alone holds them. A header the direct read declines
// takes the general path, which reads it as before or refuses it with its
// log line.
VM_ALWAYS_INLINE bool chainReadsInto(VelmoraProtocol type, std::span<const uint8_t> bytes,
                                     std::shared_ptr<SubProtocolHeader>& slot) {
  if (SubProtocolHeader* const held = slot.get(); held && slot.use_count() == 1) {
    const std::type_info& cls = typeid(*held);
    switch (type) {
      case VelmoraProtocol::AP:
        if (chainReadsOver<AddressingProtocolHeader>(*held, cls, bytes)) return true;
        break;
      case VelmoraProtocol::FEP:
        if (chainReadsOver<FrameEncapsulationHeader>(*held, cls, bytes)) return true;
        break;
      case VelmoraProtocol::QDP:
        if (chainReadsOver<DataProtocolHeader>(*held, cls, bytes)) return true;
        break;
      default: break;
    }
  }
  return SubProtocolHeader::parseInto(type, bytes, slot);
}

// A header of a data stream (addressing, frame encapsulation, data) that a
// cached store's chain has not stored yet, read over directly where its slot
// alone holds one of its class, and stored: its length, as the general path
// takes it. The general path's other steps are nothing for these types (no
// transport, service or reprogramming header; no result byte). Nothing
// (nothing read or stored) leaves the header to the general path.
template <class Header, class Store>
VM_ALWAYS_INLINE std::optional<size_t> streamHeaderReadOver(VelmoraProtocol type,
                                                            std::span<const uint8_t> bytes,
                                                            Store& store, StoredTypes& stored) {
  if (stored.Has(type)) return std::nullopt;
  std::shared_ptr<SubProtocolHeader>& slot = store.Slot(type);
  SubProtocolHeader* const held = slot.get();
  if (!held || slot.use_count() != 1 || !chainReadsOver<Header>(*held, typeid(*held), bytes)) {
    return std::nullopt;
  }
  stored.AddNew(type);
  return static_cast<size_t>(held->length);
}

template <class Store>
VM_ALWAYS_INLINE std::optional<size_t> streamHeaderReadOver(VelmoraProtocol type,
                                                            std::span<const uint8_t> bytes,
                                                            Store& store, StoredTypes& stored) {
  switch (type) {
    case VelmoraProtocol::AP:
      return streamHeaderReadOver<AddressingProtocolHeader>(type, bytes, store, stored);
    case VelmoraProtocol::FEP:
      return streamHeaderReadOver<FrameEncapsulationHeader>(type, bytes, store, stored);
    case VelmoraProtocol::QDP:
      return streamHeaderReadOver<DataProtocolHeader>(type, bytes, store, stored);
    default: return std::nullopt;
  }
}

// withResultByte's check of a reprogramming answer, out of line: few chains
// hold one (bench_serial_frame BM_ParseHeaderChain).
[[gnu::noinline]] SubProtocolHeader* answerWithResultByte(SubProtocolHeader* header, size_t pos,
                                                          size_t end) {
  const auto& rrp = static_cast<const RemoteReprogrammingProtocolHeader&>(*header);
  if (rrp.CarriesResult() && pos + static_cast<size_t>(rrp.length) >= end) {
    VM_LOG(0, "Reprogramming answer without its result byte: "
                  << RemoteReprogrammingProtocolHeader::MsgTypeToString(rrp.msgType));
    return nullptr;
  }
  return header;
}

// Null for a reprogramming answer whose message lacks its result byte (with
// a line), else `header`.
VM_ALWAYS_INLINE SubProtocolHeader* withResultByte(SubProtocolHeader* header, VelmoraProtocol type,
                                                   size_t pos, size_t end) {
  if (!header || type != VelmoraProtocol::RRP) return header;
  return answerWithResultByte(header, pos, end);
}

// Both parses. Each kind of store has one caller: the parse is inlined there
// (bench_serial_frame BM_ParseHeaderChain, bench_convert
// BM_Convert/type:2/compressed:0/log:0).
template <class Store>
VM_ALWAYS_INLINE GeneralProtocolHeader::Chain readChain(std::span<const uint8_t> buffer,
                                                        size_t start, size_t end, Store store,
                                                        GeneralProtocolHeader::ChainSource source) {
  using Chain = GeneralProtocolHeader::Chain;
  VM_LOG(2, "GeneralProtocolHeader::parse: " << utils::toHexString(buffer, 0));
  StoredTypes stored;
  const auto done = [&](Chain chain) {
    if constexpr (Store::kCached) stored.Prune(store);
    return chain;
  };
  Chain chain;
  if (end > buffer.size()) {
    chain.end = buffer.size();
    return done(chain);
  }

  // Every read below is bounded by the message end, not by the buffer: a
  // receive buffer holds more than this message.
  const std::span<const uint8_t> message = buffer.first(end);
  size_t pos = start;
  while (pos < end) {
    // Two-byte form (bit 0 set) with its second byte beyond the message end.
    if ((message[pos] & 1) && pos + 1 >= end) {
      VM_LOG(0, "Error parsing header: header=GenericProtocol type field cut short, pos="
                    << pos << ", buffer=" << utils::toHexString(buffer, 0));
      chain.end = pos;
      return done(chain);
    }
    // The check above keeps the field inside the message.
    const size_t fieldStart = pos;
    const TypeField field = typeFieldAt(message.data() + pos);
    pos += field.length;
    const auto fieldText = [&] {
      return GeneralProtocolHeader(message.subspan(fieldStart)).ToString();
    };

    const auto type = static_cast<VelmoraProtocol>(field.type);
    if constexpr (Store::kCached) {
      // The usual header of a stored message, in a chain of the last one's
      // shape.
      if (const std::optional<size_t> length =
              streamHeaderReadOver(type, message.subspan(pos), store, stored)) {
        if (*length == 0) break;
        pos += *length;
        continue;
      }
    }
    if (type == VelmoraProtocol::RTFP &&
        source == GeneralProtocolHeader::ChainSource::Reassembled) {
      VM_LOG(0, "Error parsing header: nested transport header, header="
                    << fieldText() << ", pos=" << pos
                    << ", buffer=" << utils::toHexString(buffer, 0));
      chain.end = pos;
      return done(chain);
    }
    const std::span<const uint8_t> bytes = message.subspan(pos);
    SubProtocolHeader* header = nullptr;
    if (Store::kCached && !stored.Has(type)) {
      // Read over the map's own header of the type when no one else holds
      // it: no reference count moves and nothing is allocated. An entry a
      // refusal leaves behind is not stored by this chain, so it is pruned.
      // A type this chain already stored keeps its header: a second one
      // that cannot be read leaves the first in place, as in a new map.
      std::shared_ptr<SubProtocolHeader>& slot = store.Slot(type);
      if (chainReadsInto(type, bytes, slot)) header = withResultByte(slot.get(), type, pos, end);
      if (header) stored.AddNew(type);
    } else {
      // A new map, or a type this chain already stored.
      std::shared_ptr<SubProtocolHeader> fresh = SubProtocolHeader::parse(type, bytes);
      header = withResultByte(fresh.get(), type, pos, end);
      if (header) store.Slot(type) = std::move(fresh);
    }
    if (!header) {
      VM_LOG(0, "Error parsing header: header=" << fieldText() << ", pos=" << pos
                                                << ", buffer=" << utils::toHexString(buffer, 0));
      chain.end = pos;
      return done(chain);
    }

    // Transport, service and reprogramming headers own the rest of the
    // message: their length becomes what is left, so the chain ends at them.
    if (type == VelmoraProtocol::RTFP || type == VelmoraProtocol::SACP ||
        type == VelmoraProtocol::RRP) {
      chain.owner = type;
      chain.body = type == VelmoraProtocol::SACP ? pos : pos + static_cast<size_t>(header->length);
      header->length = static_cast<int32_t>(end - pos);
    }

    pos += static_cast<size_t>(header->length);
    if (header->length == 0) break;
  }
  chain.end = std::min(pos, end);
  return done(chain);
}

}  // namespace

GeneralProtocolHeader::Chain GeneralProtocolHeader::parse(std::span<const uint8_t> buffer,
                                                          size_t start, size_t end,
                                                          std::shared_ptr<HeaderMap>& headers,
                                                          ChainSource source) {
  if (!headers) headers = std::make_shared<HeaderMap>();
  return readChain(buffer, start, end, NewMapStore{*headers}, source);
}

GeneralProtocolHeader::Chain GeneralProtocolHeader::parseInto(std::span<const uint8_t> buffer,
                                                              size_t start, size_t end,
                                                              CachedHeaders& headers,
                                                              ChainSource source) {
  headers.Own();
  return readChain(buffer, start, end, CachedHeadersStore{headers}, source);
}

std::vector<uint8_t> GeneralProtocolHeader::serialize(const HeaderMap& headers,
                                                      bool leaveOutHandled) {
  std::vector<uint8_t> out;
  // A growing buffer: a service header writes its whole payload.
  ByteWriter w(out, "GeneralProtocolHeader");
  serialize(headers, leaveOutHandled, w);
  return out;
}

void GeneralProtocolHeader::serialize(const HeaderMap& headers, bool leaveOutHandled,
                                      ByteWriter& w) {
  static constexpr VelmoraProtocol kAll[] = {VelmoraProtocol::AP,   VelmoraProtocol::RTFP,
                                             VelmoraProtocol::FEP,  VelmoraProtocol::QDP,
                                             VelmoraProtocol::SACP, VelmoraProtocol::RRP};
  static constexpr VelmoraProtocol kUnhandled[] = {VelmoraProtocol::AP, VelmoraProtocol::FEP,
                                                   VelmoraProtocol::QDP};
  const std::span<const VelmoraProtocol> order = leaveOutHandled
                                                     ? std::span<const VelmoraProtocol>(kUnhandled)
                                                     : std::span<const VelmoraProtocol>(kAll);
  for (const VelmoraProtocol type : order) {
    const auto it = headers.find(type);
    if (it == headers.end() || !it->second) continue;
    GeneralProtocolHeader(static_cast<uint32_t>(type)).Encode(w);
    it->second->Encode(w);
  }
}

}  // namespace velmora
