#pragma once
// What the power-management configuration and capability items share: the
// numbering of their kinds and the three-byte item header.
//
//   byte 0      item length, header included
//   byte 1      descrID (kind)
//   byte 2      bits 7-5 instance, bits 4-0 the kind's own bits

#include <cstdint>

#include "data/ByteCodec.h"

namespace velmora {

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

// Writes the header of an item of `itemLength` bytes, the kind's bits 0.
// Refuses (std::runtime_error naming `owner`) a length that one byte cannot
// state, before writing anything.
void WritePowerItemHeader(ByteWriter& out, unsigned itemLength, uint8_t id, uint8_t instance,
                          const char* owner);

}  // namespace detail
}  // namespace velmora
