#pragma once
// The shared mechanics of the small descriptor items: the data-acquisition
// channel items, the power-management items and the I/O port modes. Each kind
// is a plain struct with public fields; where each field sits in the item's
// bytes, how wide it is there, its text key, type and text default are
// declared once per kind as an ItemLayout, and the kind's byte reader, byte
// writer, ToString, text reader and option set all run from that declaration.
//
// An item opens with a header that its family's base reads and writes (a kind
// byte, or length, kind and instance bytes); the layout places the kind's own
// fields after it and may share header bytes with it (bits ORed into a byte
// the base wrote).
//
// Internal to the item families: include it only from their .cpp files.

#include <bit>
#include <cstdint>
#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/ByteCodec.h"
#include "data/RecordText.h"
#include "data/Utils.h"
#include "data/config/DescriptorLength.h"

namespace velmora::detail {

// Where an integer field sits inside an item: a big-endian window of `bytes`
// bytes from byte `offset` of the item (the header's first byte is byte 0).
// Reading takes `readBits` bits from bit `shift` of the window; writing ORs
// the value's low `writeBits` bits in at that bit, cut to the window.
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
  using Condition = std::function<bool(const K&)>;
  // Reads a field from the item's bytes (the reader spans the whole item).
  using Reader = std::function<void(ByteReader&, K&)>;
  // ORs or places a field into the item's image (header bytes included, zeros
  // where nothing is written); a field may lengthen the image.
  using Writer = std::function<void(const K&, std::vector<uint8_t>&)>;

  // `fixedLength`: the item's length on the wire without a trailing list,
  // header included; at most `maxLength`. `className` names the kind in its
  // text, its parse errors ("<className> exception: ") and codec errors;
  // `baseText` gives the header's keys, written after the class name.
  ItemLayout(const char* className, const boost::program_options::options_description& base,
             std::function<std::wstring(const K&)> baseText, unsigned fixedLength,
             unsigned maxLength = 255)
      : className_(className),
        fixedLength_(fixedLength),
        text_(std::string(className) + " Options") {
    if (fixedLength < 1 || fixedLength > maxLength) {
      throw std::logic_error(std::string(className) + ": item length out of bounds");
    }
    text_.Named(utils::str2wstr(className), std::string(className) + " exception: ", -1);
    text_.BaseText(std::move(baseText));
    text_.Base(base);
  }

  // The fields declared after When are on the wire and in ToString only
  // while `holds` does for the item (a text may give them always). Fields are
  // read in declaration order, so the condition may test fields declared
  // before.
  ItemLayout& When(Condition holds) {
    when_ = std::move(holds);
    return *this;
  }
  // Ends a When: the fields declared next are always on the wire.
  ItemLayout& Always() {
    when_ = nullptr;
    return *this;
  }

  ItemLayout& Flag(const char* key, bool K::*member, WireField at, bool textDefault = false) {
    Check(at);
    text_.template Add<bool>(key, member, textDefault, key);
    return Wire(
        key, [member, at](ByteReader& r, K& k) { k.*member = ReadWindow(r, at) != 0; },
        [member, at](const K& k, std::vector<uint8_t>& item) {
          OrWindow(item, at, k.*member ? 1u : 0u);
        });
  }

  // An unsigned field of type F; the text value keeps the low bits F holds.
  template <class F>
  ItemLayout& Unsigned(const char* key, F K::*member, WireField at, uint32_t textDefault = 0) {
    Check(at);
    text_.template Add<uint32_t>(key, member, textDefault, key);
    return Wire(
        key, [member, at](ByteReader& r, K& k) { k.*member = static_cast<F>(ReadWindow(r, at)); },
        [member, at](const K& k, std::vector<uint8_t>& item) {
          OrWindow(item, at, static_cast<uint32_t>(k.*member));
        });
  }

  // A two's-complement field of type F, sign-extended from its width; the
  // text gives a 32-bit number and the record keeps the low bits F holds.
  template <class F>
  ItemLayout& Signed(const char* key, F K::*member, WireField at, int32_t textDefault = 0) {
    Check(at);
    text_.template Add<int32_t>(key, member, textDefault, key);
    return Wire(
        key,
        [member, at](ByteReader& r, K& k) {
          const uint32_t raw = ReadWindow(r, at);
          const uint32_t sign = at.readBits >= 32 ? 0 : uint32_t{1} << (at.readBits - 1);
          const uint32_t extended = at.readBits >= 32 ? raw : (raw ^ sign) - sign;
          k.*member = static_cast<F>(static_cast<int32_t>(extended));
        },
        [member, at](const K& k, std::vector<uint8_t>& item) {
          OrWindow(item, at, static_cast<uint32_t>(static_cast<int32_t>(k.*member)));
        });
  }

  // A single-precision float, big-endian, in the four bytes from `offset`.
  ItemLayout& Float(const char* key, float K::*member, uint8_t offset, float textDefault = 0.0f) {
    const WireField at = Whole(offset, 4);
    Check(at);
    text_.template Add<float>(key, member, textDefault, key);
    return Wire(
        key,
        [member, offset](ByteReader& r, K& k) {
          r.Seek(offset);
          k.*member = r.F32();
        },
        [member, at](const K& k, std::vector<uint8_t>& item) {
          OrWindow(item, at, std::bit_cast<uint32_t>(k.*member));
        });
  }

  // A byte list from `offset` to the end of a fixed-length item: read as
  // every byte the item's span holds from there, written padded with zeros
  // or cut to the fixed length, so the written item is as long as the reader
  // takes it.
  ItemLayout& TrailingBytes(const char* key, std::vector<uint8_t> K::*member, uint8_t offset) {
    CheckListOffset(offset);
    text_.AddBytes(key, member, key);
    return Wire(key, ReadRest(member, offset),
                [member, offset](const K& k, std::vector<uint8_t>& item) {
                  const std::vector<uint8_t>& list = k.*member;
                  for (size_t i = 0; i < list.size() && offset + i < item.size(); ++i) {
                    item.at(offset + i) = list[i];
                  }
                });
  }

  // A byte list that makes the item longer: every byte from `offset` (the
  // fixed length) to the end of the item's span, written in full after the
  // fixed part. The last field of a layout.
  ItemLayout& VariableBytes(const char* key, std::vector<uint8_t> K::*member, uint8_t offset) {
    if (offset != fixedLength_) {
      throw std::logic_error(std::string(className_) +
                             ": a growing list must follow the fixed part");
    }
    text_.AddBytes(key, member, key);
    return Wire(key, ReadRest(member, offset), [member](const K& k, std::vector<uint8_t>& item) {
      item.insert(item.end(), (k.*member).begin(), (k.*member).end());
    });
  }

  // The hatch for what the field kinds above cannot say: a reader and a
  // writer of the kind's own, with no text key (declare its text through
  // TextOf).
  ItemLayout& Custom(Reader read, Writer write) {
    return Wire(nullptr, std::move(read), std::move(write));
  }

  // Adjusts the kind's text declaration (text order, keys written only when
  // a condition holds) beyond what the fields declare.
  ItemLayout& TextOf(const std::function<void(text::RecordText<K>&)>& adjust) {
    adjust(text_);
    return *this;
  }

  // Values the byte constructor starts from before its length check, for a
  // kind whose bytes default otherwise than its members.
  ItemLayout& BytesDefaults(std::function<void(K&)> reset) {
    bytesDefaults_ = std::move(reset);
    return *this;
  }

  unsigned FixedLength() const { return fixedLength_; }
  const boost::program_options::options_description& Description() const {
    return text_.Description();
  }

  void StartBytes(K& item) const {
    if (bytesDefaults_) bytesDefaults_(item);
  }

  // The fields from an item's bytes; the header is the base's.
  void ReadBytes(const uint8_t* data, unsigned length, K& item) const {
    ByteReader r(data, length, className_);
    for (const Codec& c : codecs_) {
      if (!c.when || c.when(item)) c.read(r, item);
    }
  }

  // The whole item as written: the header bytes zero but for the fields'
  // bits, then the fields, then any growing list.
  std::vector<uint8_t> Image(const K& item) const {
    std::vector<uint8_t> image(fixedLength_, 0);
    for (const Codec& c : codecs_) {
      if (!c.when || c.when(item)) c.write(item, image);
    }
    return image;
  }

  // Writes the item's bytes after the header the base wrote from `start`:
  // the fields' bits in the header bytes are ORed into them.
  void WriteAfterHeader(const K& item, ByteWriter& out, size_t start) const {
    const std::vector<uint8_t> image = Image(item);
    const size_t written = out.Position() - start;
    for (size_t i = 0; i < written && i < image.size(); ++i) {
      if (image[i] != 0) out.OrU8(start + i, image[i]);
    }
    if (image.size() > written) out.Write(image.data() + written, image.size() - written);
  }

  // As WriteAfterHeader, into a buffer whose kind byte is already written at
  // `offset` - 1; returns the offset after the item.
  unsigned WriteAfterKindByte(const K& item, uint8_t* buffer, unsigned offset) const {
    const std::vector<uint8_t> image = Image(item);
    ByteWriter w(buffer + offset, image.size() - 1, className_);
    w.Write(image.data() + 1, image.size() - 1);
    return offset + static_cast<unsigned>(image.size() - 1);
  }

  // The text constructor's step: parses with the kind's options (errors
  // reported at `where`, the constructor) and reads the kind's keys.
  void Parse(const std::wstring& text, K& item,
             std::source_location where = std::source_location::current()) const {
    text_.Parse(text, item, where);
  }

  // Class name, the header's keys, then the kind's in text order.
  std::wstring ToString(const K& item) const { return text_.Text(item); }

private:
  struct Codec {
    Reader read;
    Writer write;
    Condition when;
  };

  ItemLayout& Wire(const char* key, Reader read, Writer write) {
    if (when_ && key != nullptr) text_.WrittenWhen(key, when_);
    codecs_.push_back({std::move(read), std::move(write), when_});
    return *this;
  }

  static Reader ReadRest(std::vector<uint8_t> K::*member, uint8_t offset) {
    return [member, offset](ByteReader& r, K& k) {
      if (r.Size() > offset) {
        r.Seek(offset);
        k.*member = r.Rest();
      } else {
        (k.*member).clear();
      }
    };
  }

  void Check(const WireField& at) const {
    if (at.offset < 1 || at.bytes < 1 || at.bytes > 4 || at.offset + at.bytes > fixedLength_ ||
        at.shift + at.readBits > 8 * at.bytes) {
      throw std::logic_error(std::string(className_) + ": field outside the item");
    }
  }

  void CheckListOffset(uint8_t offset) const {
    if (offset < 1 || offset > fixedLength_) {
      throw std::logic_error(std::string(className_) + ": byte list outside the item");
    }
  }

  static uint32_t ReadWindow(ByteReader& r, const WireField& at) {
    r.Seek(at.offset);
    return LowBits(r.UBytes(at.bytes) >> at.shift, at.readBits);
  }

  // ORs value into the window; bytes are counted from the item's byte 0.
  static void OrWindow(std::vector<uint8_t>& item, const WireField& at, uint32_t value) {
    const uint64_t window = static_cast<uint64_t>(LowBits(value, at.writeBits)) << at.shift;
    for (unsigned i = 0; i < at.bytes; ++i) {
      const unsigned shift = 8 * (at.bytes - 1 - i);
      item.at(at.offset + i) |= static_cast<uint8_t>(window >> shift);
    }
  }

  const char* className_;
  unsigned fixedLength_;
  text::RecordText<K> text_;
  std::vector<Codec> codecs_;
  Condition when_;
  std::function<void(K&)> bytesDefaults_;
};

}  // namespace velmora::detail

// Declares the layout of kind `Kind` of family `Base`: a function
// `<Kind>Layout()` in an unnamed namespace returning the layout built from
// the trailing arguments (.Flag(...).Unsigned(...)...), in which `K` names
// the kind. `Length` is the kind's fixed length, `MaxLength` its bound.
#define VM_ITEM_LAYOUT(Base, Kind, Length, MaxLength, ...)                                         \
  namespace {                                                                                      \
  const ::velmora::detail::ItemLayout<Kind>& Kind##Layout() {                                      \
    using K [[maybe_unused]] = Kind;                                                               \
    using ::velmora::detail::Bit;                                                                  \
    using ::velmora::detail::Bits;                                                                 \
    using ::velmora::detail::Whole;                                                                \
    static const ::velmora::detail::ItemLayout<Kind> layout = ::velmora::detail::ItemLayout<Kind>( \
        #Kind, Base::GetOptionDescription(), [](const Kind& k) { return k.Base::ToString(); },     \
        Length, MaxLength) __VA_ARGS__;                                                            \
    return layout;                                                                                 \
  }                                                                                                \
  }

// Defines the members of a kind whose base writes its header through a
// ByteWriter: the default constructor (kind `Id`), the byte constructor (the
// header, then the fields when `length` holds `Needed` bytes, else a log line
// and the defaults), the text constructor (the kind's own `Id` when the text
// names none), Encode, ToString and GetOptionDescription. `Needed` is an
// expression evaluated in the byte constructor, after the header is read.
#define VM_ITEM_KIND(Base, Kind, Id, Length, Needed, ...)                                      \
  VM_ITEM_LAYOUT(Base, Kind, Length, 255, __VA_ARGS__)                                         \
  Kind::Kind() : Base(Id) {}                                                                   \
  Kind::Kind(const uint8_t* data, unsigned length) : Base(data, length) {                      \
    Kind##Layout().StartBytes(*this);                                                          \
    if (::velmora::detail::HasDescriptorBytes(length, Needed)) {                               \
      Kind##Layout().ReadBytes(data, length, *this);                                           \
    }                                                                                          \
  }                                                                                            \
  Kind::Kind(const std::wstring& text) : Base(text, Id) { Kind##Layout().Parse(text, *this); } \
  void Kind::Encode(ByteWriter& out) const {                                                   \
    const size_t start = out.Position();                                                       \
    Base::Encode(out);                                                                         \
    Kind##Layout().WriteAfterHeader(*this, out, start);                                        \
  }                                                                                            \
  std::wstring Kind::ToString() const { return Kind##Layout().ToString(*this); }               \
  const boost::program_options::options_description& Kind::GetOptionDescription() {            \
    return Kind##Layout().Description();                                                       \
  }
