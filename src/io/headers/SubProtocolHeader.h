#pragma once
// The base of the message headers of the header chain, the sub-protocol type
// numbers and their names, the factory that reads a header of a given type,
// and the HeaderMap that holds the headers of one message.
//
// Every header read from the wire is read through the bounded ByteReader over
// the bytes from the header's first byte to the end of its message: a header
// that the message cuts short is refused (the constructors throw, the factory
// logs and returns an empty pointer), it is never read past the message.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>

#include "data/AlwaysInline.h"

namespace velmora {

class ByteWriter;

// Sub-protocol types. Those without a header class have a name only; a chain
// that uses them cannot be parsed past them.
enum class VelmoraProtocol : uint32_t {
  Invalid = 0,
  AP = 1,    // addressing
  RTFP = 2,  // real-time transport
  QDP = 3,   // data
  FEP = 4,   // frame encapsulation
  MSAP = 5,  // slot
  RSTP = 6,
  SACP = 16,  // service access
  RRP = 17,   // remote reprogramming
  MAC = 32,
  Serial = 33,
  QDP_Encap = 129,
};

// "AP", "RTFP", ...; a type without a name as its decimal number.
std::wstring protocolToString(VelmoraProtocol type);

class SubProtocolHeader;

// The headers of one message, one per type (a later header of a type replaces
// an earlier one). An entry with an empty pointer counts as absent. Shared by
// the chain parser, the reliable transport and the payload decoder; filled by
// one thread and only read afterwards, so it is not locked.
using HeaderMap = std::map<VelmoraProtocol, std::shared_ptr<SubProtocolHeader>>;

class SubProtocolHeader {
public:
  // `bytes` runs from the header's first byte to the end of its message;
  // the version is bits 7-6 of the first byte. Throws std::runtime_error when
  // there is no first byte.
  SubProtocolHeader(VelmoraProtocol type, std::span<const uint8_t> bytes);
  SubProtocolHeader(VelmoraProtocol type, uint8_t version);
  virtual ~SubProtocolHeader() = default;

  // Writes the header (without its type field).
  // The base writes one byte holding the version in bits 7-6.
  virtual void Encode(ByteWriter& out) const;
  // "type=<name>, version=<v>"; subclasses append their fields.
  virtual std::wstring ToString() const;

  // The factory: a new header of `type` read from `bytes` (header's first
  // byte to the end of the message). Empty, with a line at threshold 0, for a
  // type without a header class or a header that the message cuts short.
  static std::shared_ptr<SubProtocolHeader> parse(VelmoraProtocol type,
                                                  std::span<const uint8_t> bytes);
  // The same, read into `reuse` when it is a header of the type's class that
  // no one else holds, so a parser that keeps its headers from message to
  // message allocates none; otherwise a new header. Refused as parse refuses
  // (then `reuse` is left as it was).
  static std::shared_ptr<SubProtocolHeader> parse(VelmoraProtocol type,
                                                  std::span<const uint8_t> bytes,
                                                  std::shared_ptr<SubProtocolHeader> reuse);
  // The same read into `slot`: over the header it holds when that is of the
  // type's class and `slot` is its only holder (no reference count moves),
  // else into a new header. False when refused as parse refuses; `slot` is
  // then left as it was.
  static bool parseInto(VelmoraProtocol type, std::span<const uint8_t> bytes,
                        std::shared_ptr<SubProtocolHeader>& slot);
  // Whether `type` has a header class and `bytes` hold a whole header of it,
  // as parse would find; logs nothing (for a reader that looks for the start
  // of a message among damaged bytes).
  static bool Holds(VelmoraProtocol type, std::span<const uint8_t> bytes);

  VelmoraProtocol type;
  // Bytes the header occupies in its message, not counting its type field.
  // The chain parser gives transport, service and reprogramming headers the
  // rest of the message.
  int32_t length = 1;
  uint8_t version = 0;  // 0 to 3

protected:
  SubProtocolHeader(const SubProtocolHeader&) = default;
  SubProtocolHeader& operator=(const SubProtocolHeader&) = default;
};

// The entry of `type` in `headers` cast to `Header`; empty when the entry is
// absent, empty or of another class. Logs nothing: for readers that test for
// a header quietly (the getHeader functions log the miss). A header of
// exactly that class is recognised without a walk of the class tree.
template <class Header>
std::shared_ptr<Header> FindHeader(const HeaderMap& headers, VelmoraProtocol type) {
  const auto it = headers.find(type);
  if (it == headers.end() || !it->second) return nullptr;
  const SubProtocolHeader& header = *it->second;
  if (typeid(header) == typeid(Header)) return std::static_pointer_cast<Header>(it->second);
  return std::dynamic_pointer_cast<Header>(it->second);
}

// The same without a reference of its own, for a reader that uses the
// header only while the map holds it: no reference count moves, and a header
// of exactly that class is recognised without a walk of the class tree. The
// first form casts an entry the reader has found.
// The comparison of names and the walk, out of line: a message's readers
// peek at headers of exactly their class (bench_convert
// BM_Convert/type:2/compressed:0/log:0).
template <class Header>
[[gnu::noinline]] Header* PeekHeaderByName(SubProtocolHeader& header) {
  if (typeid(header) == typeid(Header)) return static_cast<Header*>(&header);
  return dynamic_cast<Header*>(&header);
}

template <class Header>
VM_ALWAYS_INLINE Header* PeekHeader(const std::shared_ptr<SubProtocolHeader>& entry) {
  if (!entry) return nullptr;
  SubProtocolHeader& header = *entry;
  // The same type_info object first: a class has one in the library, and the
  // comparison of names is left for the rest.
  if (&typeid(header) == &typeid(Header)) return static_cast<Header*>(&header);
  return PeekHeaderByName<Header>(header);
}

template <class Header>
Header* PeekHeader(const HeaderMap& headers, VelmoraProtocol type) {
  const auto it = headers.find(type);
  return it == headers.end() ? nullptr : PeekHeader<Header>(it->second);
}

}  // namespace velmora
