#pragma once
// The shared mechanics of the data-acquisition channel items (configuration
// and capability kinds alike). Every kind is a plain struct with public
// fields; what is regular among the kinds - where each field sits in the
// item's bytes, how wide it is there, its text key and type - is declared once
// per kind as an ItemLayout, and the kind's constructors, GetBytes, ToString
// and option set all run from that declaration.
//
// Internal to the item families: include it only from their .cpp files.

#include <bit>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/TextForm.h"
#include "data/Utils.h"

namespace velmora::zuvo {

// No item kind is longer than this, kind byte included.
constexpr unsigned kMaxItemLength = 16;

// Where an unsigned field sits inside an item: a big-endian window of `bytes`
// bytes from byte `offset` of the item (the kind byte is byte 0). Reading takes
// `readBits` bits from bit `shift` of the window; writing ORs the value's low
// `writeBits` bits in at that bit, cut to the window.
struct WireField {
  uint8_t offset;
  uint8_t bytes;
  uint8_t shift;
  uint8_t readBits;
  uint8_t writeBits;
};

// One bit of byte `offset`.
constexpr WireField Bit(uint8_t offset, uint8_t bit) { return {offset, 1, bit, 1, 1}; }
// Bits high..low of byte `offset`.
constexpr WireField Bits(uint8_t offset, uint8_t high, uint8_t low) {
  return {offset, 1, low, static_cast<uint8_t>(high - low + 1),
          static_cast<uint8_t>(high - low + 1)};
}
// Whole bytes from `offset` on.
constexpr WireField Whole(uint8_t offset, uint8_t bytes) {
  return {offset, bytes, 0, static_cast<uint8_t>(8 * bytes), static_cast<uint8_t>(8 * bytes)};
}

inline uint32_t LowBits(uint32_t value, unsigned bits) {
  return bits >= 32 ? value : value & ((uint32_t{1} << bits) - 1);
}

template <class K>
class ItemLayout {
public:
  // `wireLength`: the item's whole length on the wire, kind byte included.
  // `className` names the kind in its text and in codec errors.
  ItemLayout(const char* className, const boost::program_options::options_description& base,
             unsigned wireLength)
      : className_(className),
        wireLength_(wireLength),
        fields_(std::string(className) + " Options") {
    if (wireLength < 1 || wireLength > kMaxItemLength) {
      throw std::logic_error(std::string(className) + ": item length out of bounds");
    }
    fields_.Base(base);
  }

  ItemLayout& Flag(const char* key, bool K::*member, WireField at) {
    Check(at);
    fields_.template Add<bool>(key, member, false, key);
    codecs_.push_back({[member, at](ByteReader& r, K& k) { k.*member = ReadWindow(r, at) != 0; },
                       [member, at](const K& k, std::vector<uint8_t>& body) {
                         OrWindow(body, at, k.*member ? 1u : 0u);
                       }});
    return *this;
  }

  // An unsigned field of type F; the text value keeps the low bits F holds.
  template <class F>
  ItemLayout& Unsigned(const char* key, F K::*member, WireField at) {
    Check(at);
    fields_.template Add<uint32_t>(key, member, 0u, key);
    codecs_.push_back(
        {[member, at](ByteReader& r, K& k) { k.*member = static_cast<F>(ReadWindow(r, at)); },
         [member, at](const K& k, std::vector<uint8_t>& body) {
           OrWindow(body, at, static_cast<uint32_t>(k.*member));
         }});
    return *this;
  }

  // A single-precision float, big-endian, in the four bytes from `offset`.
  ItemLayout& Float(const char* key, float K::*member, uint8_t offset) {
    const WireField at = Whole(offset, 4);
    Check(at);
    fields_.template Add<float>(key, member, 0.0f, key);
    codecs_.push_back({[member, offset](ByteReader& r, K& k) {
                         r.Seek(offset);
                         k.*member = r.F32();
                       },
                       [member, at](const K& k, std::vector<uint8_t>& body) {
                         OrWindow(body, at, std::bit_cast<uint32_t>(k.*member));
                       }});
    return *this;
  }

  // A byte list from `offset` to the end of the item: read as every byte the
  // item's span holds from there, written padded with zeros or cut to the
  // wire length, so the written item is as long as the reader takes it.
  ItemLayout& TrailingBytes(const char* key, std::vector<uint8_t> K::*member, uint8_t offset) {
    if (offset < 1 || offset > wireLength_) {
      throw std::logic_error(std::string(className_) + ": byte list outside the item");
    }
    fields_.AddBytes(key, member, key);
    codecs_.push_back({[member, offset](ByteReader& r, K& k) {
                         if (r.Size() > offset) {
                           r.Seek(offset);
                           k.*member = r.Rest();
                         } else {
                           (k.*member).clear();
                         }
                       },
                       [member, offset](const K& k, std::vector<uint8_t>& body) {
                         const std::vector<uint8_t>& list = k.*member;
                         for (size_t i = 0; i < list.size() && offset - 1 + i < body.size(); ++i) {
                           body.at(offset - 1 + i) = list[i];
                         }
                       }});
    return *this;
  }

  unsigned WireLength() const { return wireLength_; }
  const boost::program_options::options_description& Description() const {
    return fields_.Description();
  }

  // The fields from an item's bytes; its kind byte is the base's.
  void ReadBytes(const uint8_t* data, unsigned length, K& item) const {
    ByteReader r(data, length, className_);
    for (const Codec& c : codecs_) c.read(r, item);
  }

  // Writes the item's bytes after its kind byte (already written at
  // `offset` - 1); returns the offset after the item.
  unsigned WriteBytes(const K& item, uint8_t* buffer, unsigned offset) const {
    std::vector<uint8_t> body(wireLength_ - 1, 0);
    for (const Codec& c : codecs_) c.write(item, body);
    ByteWriter w(buffer + offset, body.size(), className_);
    w.Write(body);
    return offset + static_cast<unsigned>(body.size());
  }

  void ReadText(const text::ParsedText& parsed, K& item) const { fields_.Read(parsed, item); }

  // Class name, the base's options, then the kind's in declaration order.
  std::wstring ToString(const std::wstring& baseText, const K& item) const {
    text::TextBuilder b(utils::str2wstr(className_));
    b.Append(baseText);
    fields_.Write(b, item);
    return b.Str();
  }

private:
  struct Codec {
    std::function<void(ByteReader&, K&)> read;
    std::function<void(const K&, std::vector<uint8_t>&)> write;
  };

  void Check(const WireField& at) const {
    if (at.offset < 1 || at.bytes < 1 || at.bytes > 4 || at.offset + at.bytes > wireLength_ ||
        at.shift + at.readBits > 8 * at.bytes) {
      throw std::logic_error(std::string(className_) + ": field outside the item");
    }
  }

  static uint32_t ReadWindow(ByteReader& r, const WireField& at) {
    r.Seek(at.offset);
    return LowBits(r.UBytes(at.bytes) >> at.shift, at.readBits);
  }

  // ORs value into the window; bytes are counted from the item's byte 1.
  static void OrWindow(std::vector<uint8_t>& body, const WireField& at, uint32_t value) {
    const uint64_t window = static_cast<uint64_t>(LowBits(value, at.writeBits)) << at.shift;
    for (unsigned i = 0; i < at.bytes; ++i) {
      const unsigned shift = 8 * (at.bytes - 1 - i);
      body.at(at.offset - 1 + i) |= static_cast<uint8_t>(window >> shift);
    }
  }

  const char* className_;
  unsigned wireLength_;
  text::Fields<K> fields_;
  std::vector<Codec> codecs_;
};

}  // namespace velmora::zuvo

// Defines the members of VM_ZUVO_ITEM_MEMBERS for kind `Kind` of family `Base`
// with kind number `Id`; the trailing arguments continue the layout
// declaration (.Flag(...).Unsigned(...)...), in which `K` names the kind.
// The text constructor takes the kind's own number when the text gives no
// descrID, so an item built from such a text writes what it is.
#define VM_ZUVO_ITEM_KIND(Base, Kind, Id, ...)                                                     \
  namespace {                                                                                      \
  const ::velmora::zuvo::ItemLayout<Kind>& Kind##Layout() {                                        \
    using K [[maybe_unused]] = Kind;                                                               \
    using ::velmora::zuvo::Bit;                                                                    \
    using ::velmora::zuvo::Bits;                                                                   \
    using ::velmora::zuvo::Whole;                                                                  \
    static const ::velmora::zuvo::ItemLayout<Kind> layout = ::velmora::zuvo::ItemLayout<Kind>(     \
        #Kind, Base::GetOptionDescription(), Base::WireLength(Id)) __VA_ARGS__;                    \
    return layout;                                                                                 \
  }                                                                                                \
  }                                                                                                \
  Kind::Kind() : Base(Id) {}                                                                       \
  Kind::Kind(const uint8_t* data, unsigned length) : Base(data, length) {                          \
    Kind##Layout().ReadBytes(data, length, *this);                                                 \
  }                                                                                                \
  Kind::Kind(const std::wstring& text) : Base(text, Id) {                                          \
    auto parsed = text::ParseRecord(text, Kind##Layout().Description(), #Kind " exception: ", -1); \
    Kind##Layout().ReadText(parsed, *this);                                                        \
  }                                                                                                \
  unsigned Kind::GetBytes(uint8_t* buffer, unsigned offset) const {                                \
    return Kind##Layout().WriteBytes(*this, buffer, Base::GetBytes(buffer, offset));               \
  }                                                                                                \
  std::wstring Kind::ToString() const { return Kind##Layout().ToString(Base::ToString(), *this); } \
  const boost::program_options::options_description& Kind::GetOptionDescription() {                \
    return Kind##Layout().Description();                                                           \
  }
