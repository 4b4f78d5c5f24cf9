#pragma once
// The shared mechanics of the fixed-length records built in levels: the
// sampling part, the motion-sensor block on it, the gyroscope block on that.
// Each level declares its own fields once, each with its text key, text
// default, help, range and place in the block (the WireField places of the
// item layouts), and the level's byte reader, byte writer, ToString, text
// reader and option set all run from that declaration.
//
// A level's block starts with the bytes its base level writes; a field may
// sit in those bytes (bits ORed into a byte the base wrote). Unlike an item,
// a block has no header of its own: byte 0 is a field byte like any other.
//
// Internal to the record families: include it only from their .cpp files.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/ByteCodec.h"
#include "data/Fields.h"
#include "data/RecordText.h"
#include "data/config/ItemLayout.h"

namespace velmora::detail {

template <class K>
class FixedLayout {
public:
  using Condition = std::function<bool(const K&)>;

  // `className` gives the option caption ("<className> allowed options") and
  // the parse error prefix ("<className> exception: "); `textName` heads the
  // text (empty for a base level, whose text follows its derived record's
  // name). `length`: the block's length, without fields that extend it only
  // while a condition holds.
  FixedLayout(const char* className, const wchar_t* textName, unsigned length)
      : className_(className), length_(length), text_(std::string(className) + " allowed options") {
    text_.Named(textName, std::string(className) + " exception: ", -1);
  }

  // The base level's options, listed before the level's own.
  FixedLayout& Base(const boost::program_options::options_description& base) {
    text_.Base(base);
    return *this;
  }
  // The base level's text, written where this stands among the fields (or
  // where TextOrder puts it).
  FixedLayout& BaseText(std::function<std::wstring(const K&)> baseText) {
    text_.BaseText(std::move(baseText));
    return *this;
  }

  FixedLayout& Flag(const char* key, bool K::*member, WireField at, bool textDefault,
                    const char* help) {
    text_.template Add<bool>(key, member, textDefault, help);
    return Field(
        key, at, [member](K& k, uint32_t raw) { k.*member = raw != 0; },
        [member](const K& k) { return k.*member ? 1u : 0u; });
  }

  // A flag the node acts on when it is set (a command): written, never read;
  // reading bytes clears it.
  FixedLayout& WriteOnlyFlag(const char* key, bool K::*member, WireField at, bool textDefault,
                             const char* help) {
    Flag(key, member, at, textDefault, help);
    codecs_.back().store = [member](K& k, uint32_t) { k.*member = false; };
    return *this;
  }

  // An unsigned field; T is the text's type, F the record's (the record keeps
  // the low bits F holds).
  template <class T, class F>
  FixedLayout& Unsigned(const char* key, F K::*member, WireField at, T textDefault,
                        const char* help) {
    text_.template Add<T>(key, member, textDefault, help);
    return Field(key, at, Store(member), Load(member));
  }

  // As Unsigned, with the text value refused outside minimum..maximum.
  template <class T, class F>
  FixedLayout& Checked(const char* key, F K::*member, WireField at, T textDefault, T minimum,
                       T maximum, const char* help) {
    text_.template AddChecked<T>(key, member, textDefault, minimum, maximum, help);
    return Field(key, at, Store(member), Load(member));
  }

  // As Checked, with the wire holding the value minus one (a divider of
  // 1..256 in one byte; a 0 read wraps in the record's type as it does on
  // the node).
  template <class T, class F>
  FixedLayout& CheckedMinusOne(const char* key, F K::*member, WireField at, T textDefault,
                               T minimum, T maximum, const char* help) {
    text_.template AddChecked<T>(key, member, textDefault, minimum, maximum, help);
    return Field(
        key, at, [member](K& k, uint32_t raw) { k.*member = static_cast<F>(raw + 1); },
        [member](const K& k) { return static_cast<uint32_t>(k.*member) - 1; });
  }

  // A two's-complement field, sign-extended from its width; the text gives a
  // 32-bit number.
  template <class F>
  FixedLayout& Signed(const char* key, F K::*member, WireField at, int32_t textDefault,
                      const char* help) {
    text_.template Add<int32_t>(key, member, textDefault, help);
    return Field(
        key, at,
        [member, at](K& k, uint32_t raw) {
          k.*member = static_cast<F>(SignExtend(raw, at.readBits));
        },
        [member](const K& k) { return static_cast<uint32_t>(static_cast<int32_t>(k.*member)); });
  }

  // A signed fixed-point field with `fraction` fraction bits; the text value
  // is refused outside minimum..maximum. A zero on the wire means "not set"
  // and reads as the text default. Writing refuses a value that is not finite
  // or does not fit 32 bits as fixed point ("<className> <key>").
  FixedLayout& Scale(const char* key, float K::*member, WireField at, int32_t fraction,
                     float textDefault, float minimum, float maximum, const char* help) {
    text_.template AddChecked<float>(key, member, textDefault, minimum, maximum, help);
    std::string what = std::string(className_) + " " + key;
    return Field(
        key, at,
        [member, at, fraction, textDefault](K& k, uint32_t raw) {
          const float v = utils::FixedPointToFloat(SignExtend(raw, at.readBits), fraction);
          k.*member = v == 0.0f ? textDefault : v;
        },
        [member, fraction, what = std::move(what)](const K& k) {
          return static_cast<uint32_t>(
              utils::CheckedFloatToFixedPoint(k.*member, fraction, what.c_str()));
        });
  }

  // The fields declared after When are on the wire only while `holds` does
  // for the record (the text has them always); a field past `length` then
  // lengthens the block. The record's type may be tested (reading runs in the
  // most derived constructor's body).
  FixedLayout& When(Condition holds) {
    when_ = std::move(holds);
    return *this;
  }
  // Ends a When: the fields declared next are always on the wire.
  FixedLayout& Always() {
    when_ = nullptr;
    return *this;
  }

  // The text order, where it differs from the declaration's.
  FixedLayout& TextOrder(std::initializer_list<std::string_view> keys) {
    text_.TextOrder(keys);
    return *this;
  }

  const boost::program_options::options_description& Description() const {
    return text_.Description();
  }

  // The level's fields from a reader over the whole block (offsets from its
  // start); the base level's are its own to read.
  void Read(const ByteReader& block, K& record) const {
    for (const Codec& c : codecs_) {
      if (!c.when || c.when(record)) {
        ByteReader r = block;
        r.Seek(c.at.offset);
        c.store(record, LowBits(r.UBytes(c.at.bytes) >> c.at.shift, c.at.readBits));
      }
    }
  }

  // Writes the record's block: its base's bytes through `writeBase`, then
  // this level's. Every field is converted before anything is written, so a
  // refused value leaves the writer as it was. The level's own bytes are
  // written field by field, each as wide as its place.
  void Encode(const K& record, ByteWriter& out, const std::function<void()>& writeBase) const {
    std::vector<uint8_t> image(length_, 0);
    std::vector<uint8_t> width(length_, 0);
    for (const Codec& c : codecs_) {
      if (c.when && !c.when(record)) continue;
      const size_t end = size_t{c.at.offset} + c.at.bytes;
      if (image.size() < end) {
        image.resize(end, 0);
        width.resize(end, 0);
      }
      const uint64_t window = static_cast<uint64_t>(LowBits(c.load(record), c.at.writeBits))
                              << c.at.shift;
      for (unsigned i = 0; i < c.at.bytes; ++i) {
        image[c.at.offset + i] |= static_cast<uint8_t>(window >> (8 * (c.at.bytes - 1 - i)));
      }
      width[c.at.offset] = std::max(width[c.at.offset], c.at.bytes);
    }
    const size_t start = out.Position();
    if (writeBase) writeBase();
    size_t at = out.Position() - start;
    for (size_t i = 0; i < at && i < image.size(); ++i) {
      if (image[i] != 0) out.OrU8(start + i, image[i]);
    }
    while (at < image.size()) {
      const size_t n = std::max<size_t>(width[at], 1);
      uint32_t value = 0;
      for (size_t i = 0; i < n; ++i) value = (value << 8) | image[at + i];
      out.UBytes(value, n);
      at += n;
    }
  }

  // The text constructor's step: parses with the level's options (errors
  // reported at `where`, the constructor) and reads the level's keys.
  void Parse(const std::wstring& text, K& record,
             std::source_location where = std::source_location::current()) const {
    text_.Parse(text, record, where);
  }

  std::wstring ToString(const K& record) const { return text_.Text(record); }

private:
  struct Codec {
    WireField at;
    std::function<void(K&, uint32_t)> store;
    std::function<uint32_t(const K&)> load;
    Condition when;
  };

  static int32_t SignExtend(uint32_t raw, unsigned bits) {
    if (bits >= 32) return static_cast<int32_t>(raw);
    const uint32_t sign = uint32_t{1} << (bits - 1);
    return static_cast<int32_t>((raw ^ sign) - sign);
  }

  template <class F>
  static std::function<void(K&, uint32_t)> Store(F K::*member) {
    return [member](K& k, uint32_t raw) { k.*member = static_cast<F>(raw); };
  }
  template <class F>
  static std::function<uint32_t(const K&)> Load(F K::*member) {
    return [member](const K& k) { return static_cast<uint32_t>(k.*member); };
  }

  FixedLayout& Field(const char* key, WireField at, std::function<void(K&, uint32_t)> store,
                     std::function<uint32_t(const K&)> load) {
    if (at.bytes < 1 || at.bytes > 4 || at.shift + at.readBits > 8 * at.bytes ||
        at.shift + at.writeBits > 8 * at.bytes) {
      throw std::logic_error(std::string(className_) + ": field " + key + " outside its place");
    }
    codecs_.push_back({at, std::move(store), std::move(load), when_});
    return *this;
  }

  const char* className_;
  unsigned length_;
  text::RecordText<K> text_;
  std::vector<Codec> codecs_;
  Condition when_;
};

}  // namespace velmora::detail
