#pragma once
// What the power-management configuration and capability items share: the
// numbering of their kinds, the three-byte item header and its text keys.
//
//   byte 0      item length, header included
//   byte 1      descrID (kind)
//   byte 2      bits 7-5 instance, bits 4-0 the kind's own bits
//
// Both families' bases (PowerManagementConfig, PowerManagementCapability)
// hold the header as descrLength, descrID and instance, and read, write and
// print it through the helpers below.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/ByteCodec.h"

namespace velmora {

namespace text {
class OptionSet;
class ParsedText;
}  // namespace text

enum class PowerManagementDescriptorID : uint8_t {
  UniPolar = 0,  // unipolar supply output
  BiPolar = 1,   // bipolar supply output
  Charging = 2,  // battery charger
  None = 3,      // the input named no kind; 3 to 255 build no item
};

namespace detail {

constexpr unsigned kPowerItemHeaderSize = 3;

struct PowerItemHeader {
  uint8_t length = 0;
  uint8_t id = static_cast<uint8_t>(PowerManagementDescriptorID::None);
  uint8_t instance = 0;
};

// The header of the item at `data`, when more than two bytes are given;
// otherwise the defaults (length 0, kind None, instance 0).
PowerItemHeader ReadPowerItemHeader(const uint8_t* data, unsigned length, const char* owner);

// The header keys of a parsed text; the kind is `whenAbsent` unless the text
// gives "--descrID".
PowerItemHeader ReadPowerItemHeader(const text::ParsedText& parsed,
                                    PowerManagementDescriptorID whenAbsent);

// Writes the header of an item of `itemLength` bytes, the kind's bits 0.
// Refuses (std::runtime_error naming `owner`) a length that one byte cannot
// state, before writing anything.
void WritePowerItemHeader(ByteWriter& out, unsigned itemLength, uint8_t id, uint8_t instance,
                          const char* owner);

// ORs a kind's bits into byte 2 of the header written at `start`.
void OrPowerKindBits(ByteWriter& out, size_t start, uint8_t bits);

// An option set named `caption` holding the header keys (descrLength,
// descrID, instance).
text::OptionSet PowerItemHeaderOptions(const char* caption);

// The header keys, " --descrLength=<n> --descrID=<n> --instance=<n>".
std::wstring PowerItemHeaderText(unsigned length, uint8_t id, uint8_t instance);

// Copies a header into either family's base.
template <class Item>
void AssignPowerItemHeader(Item& item, const PowerItemHeader& h) {
  item.descrLength = h.length;
  item.descrID = static_cast<PowerManagementDescriptorID>(h.id);
  item.instance = h.instance;
}

}  // namespace detail
}  // namespace velmora
