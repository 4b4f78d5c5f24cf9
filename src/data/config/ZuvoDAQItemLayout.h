#pragma once
// The data-acquisition channel items (configuration and capability kinds
// alike) on the shared item layout (ItemLayout.h): one kind byte, then the
// kind's fields, every kind of a fixed length.
//
// Internal to the item families: include it only from their .cpp files.

#include "data/config/ItemLayout.h"

namespace velmora::zuvo {

// No item kind is longer than this, kind byte included.
constexpr unsigned kMaxItemLength = 16;

using detail::Bit;
using detail::Bits;
using detail::ItemLayout;
using detail::LowBits;
using detail::Whole;
using detail::WireField;

}  // namespace velmora::zuvo

// Defines the members of VM_ZUVO_ITEM_MEMBERS for kind `Kind` of family `Base`
// with kind number `Id`; the trailing arguments continue the layout
// declaration (.Flag(...).Unsigned(...)...), in which `K` names the kind.
// The text constructor takes the kind's own number when the text gives no
// descrID, so an item built from such a text writes what it is.
#define VM_ZUVO_ITEM_KIND(Base, Kind, Id, ...)                                                   \
  VM_ITEM_LAYOUT(Base, Kind, Base::WireLength(Id), ::velmora::zuvo::kMaxItemLength, __VA_ARGS__) \
  Kind::Kind() : Base(Id) {}                                                                     \
  Kind::Kind(const uint8_t* data, unsigned length) : Base(data, length) {                        \
    Kind##Layout().ReadBytes(data, length, *this);                                               \
  }                                                                                              \
  Kind::Kind(const std::wstring& text) : Base(text, Id) { Kind##Layout().Parse(text, *this); }   \
  unsigned Kind::GetBytes(uint8_t* buffer, unsigned offset) const {                              \
    return Kind##Layout().WriteAfterKindByte(*this, buffer, Base::GetBytes(buffer, offset));     \
  }                                                                                              \
  std::wstring Kind::ToString() const { return Kind##Layout().ToString(*this); }                 \
  const boost::program_options::options_description& Kind::GetOptionDescription() {              \
    return Kind##Layout().Description();                                                         \
  }
