#pragma once
// The base both families of data-acquisition channel items share (the
// configuration items, ZuvoDAQChannelConfig.h, and the capability items,
// ZuvoDAQChannelCapability.h): the kind byte. An item on the wire is its kind
// byte (descrID) followed by the kind's fields; its length follows from the
// kind alone.

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>

#include "data/ByteCodec.h"
#include "data/TextFwd.h"
#include "data/config/ZuvoDAQDescriptorID.h"

namespace velmora {

namespace detail {

// The "descrID" key as an option set named `caption` (each family keeps one).
std::shared_ptr<const boost::program_options::options_description> ZuvoItemHeaderDescription(
    const char* caption);

// Parses `text` with `options` (errors logged at threshold -1 as coming from
// `where` and thrown with `errorPrefix`); the low 8 bits of "descrID" when
// given, else `whenAbsent`.
ZuvoDAQDescriptorID ReadZuvoItemKind(const std::wstring& text,
                                     const boost::program_options::options_description& options,
                                     const char* errorPrefix, ZuvoDAQDescriptorID whenAbsent,
                                     const std::source_location& where);

// " --descrID=<n>".
std::wstring ZuvoItemHeaderText(ZuvoDAQDescriptorID id);

}  // namespace detail

// `Family` names the family in its texts and errors (Family::kName,
// Family::kCaption, Family::kErrorPrefix) and gives the wire length of each
// known kind (Family::kLengths, kind byte included).
template <class Family>
struct ZuvoDAQItem {
  ZuvoDAQDescriptorID descrID;

  ZuvoDAQItem(const ZuvoDAQItem&) = default;
  ZuvoDAQItem(ZuvoDAQItem&&) = default;
  ZuvoDAQItem& operator=(const ZuvoDAQItem&) = default;
  ZuvoDAQItem& operator=(ZuvoDAQItem&&) = default;
  virtual ~ZuvoDAQItem() = default;

  // Writes descrID at offset; returns offset + 1.
  virtual unsigned GetBytes(uint8_t* buffer, unsigned offset) const {
    ByteWriter(buffer + offset, 1, Family::kName).U8(static_cast<uint8_t>(descrID));
    return offset + 1;
  }
  // " --descrID=<n>", no class name.
  virtual std::wstring ToString() const { return detail::ZuvoItemHeaderText(descrID); }

  ZuvoDAQDescriptorID GetDescrID() const { return descrID; }
  // Wire length of the item's kind, kind byte included (1 for unknown kinds).
  unsigned GetLength() const { return WireLength(descrID); }
  static unsigned WireLength(ZuvoDAQDescriptorID id) {
    return IsKnownZuvoDAQKind(id) ? Family::kLengths[static_cast<uint8_t>(id)] : 1;
  }
  static const boost::program_options::options_description& GetOptionDescription() {
    static const auto description = detail::ZuvoItemHeaderDescription(Family::kCaption);
    return *description;
  }

protected:
  explicit ZuvoDAQItem(ZuvoDAQDescriptorID id) : descrID(id) {}
  // descrID is the first byte, or None when length is 0.
  ZuvoDAQItem(const uint8_t* data, unsigned length) : descrID(ZuvoDAQDescriptorID::None) {
    if (length > 0) {
      descrID = static_cast<ZuvoDAQDescriptorID>(ByteReader(data, length, Family::kName).U8());
    }
  }
  ZuvoDAQItem(const std::wstring& text, ZuvoDAQDescriptorID whenAbsent,
              const std::source_location& where)
      : descrID(detail::ReadZuvoItemKind(text, GetOptionDescription(), Family::kErrorPrefix,
                                         whenAbsent, where)) {}
};

}  // namespace velmora

// Declares the base of an item family over ZuvoDAQItem: its names in texts and
// errors, the wire length of each kind (defined with the family) and its
// constructors. The text constructors are defined in the family's source
// (VM_ZUVO_FAMILY_TEXT_CONSTRUCTORS), where their log lines name the family.
#define VM_ZUVO_FAMILY(Family)                                                   \
  struct Family : ::velmora::ZuvoDAQItem<Family> {                               \
    static constexpr const char* kName = #Family;                                \
    static constexpr const char* kCaption = #Family " Options";                  \
    static constexpr const char* kErrorPrefix = #Family " exception: ";          \
    static const uint8_t kLengths[14];                                           \
                                                                                 \
    explicit Family(::velmora::ZuvoDAQDescriptorID id) : ZuvoDAQItem(id) {}      \
    Family(const uint8_t* data, unsigned length) : ZuvoDAQItem(data, length) {}  \
    /* descrID from the text's "descrID" option (None when absent; low 8 bits */ \
    /* kept). */                                                                 \
    explicit Family(const std::wstring& text);                                   \
                                                                                 \
  protected:                                                                     \
    /* As the text constructor, with `whenAbsent` for a text without descrID. */ \
    Family(const std::wstring& text, ::velmora::ZuvoDAQDescriptorID whenAbsent); \
  }

#define VM_ZUVO_FAMILY_TEXT_CONSTRUCTORS(Family)                                                   \
  Family::Family(const std::wstring& text) : Family(text, ::velmora::ZuvoDAQDescriptorID::None) {} \
  Family::Family(const std::wstring& text, ::velmora::ZuvoDAQDescriptorID whenAbsent)              \
      : ZuvoDAQItem(text, whenAbsent, std::source_location::current()) {}
