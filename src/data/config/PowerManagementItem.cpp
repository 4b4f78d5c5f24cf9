#include "data/config/PowerManagementItem.h"

#include <stdexcept>
#include <string>

namespace velmora::detail {

PowerItemHeader ReadPowerItemHeader(const uint8_t* data, unsigned length, const char* owner) {
  PowerItemHeader h;
  if (length < kPowerItemHeaderSize) {
    return h;
  }
  ByteReader in(data, length, owner);
  h.length = in.U8();
  h.id = in.U8();
  h.instance = static_cast<uint8_t>(in.U8() >> 5);
  return h;
}

void WritePowerItemHeader(ByteWriter& out, unsigned itemLength, uint8_t id, uint8_t instance,
                          const char* owner) {
  if (itemLength > 0xFF) {
    throw std::runtime_error(std::string(owner) + ": an item of " + std::to_string(itemLength) +
                             " bytes does not fit its one-byte length (at most 255)");
  }
  out.U8(static_cast<uint8_t>(itemLength));
  out.U8(id);
  out.U8(static_cast<uint8_t>(instance << 5));
}

}  // namespace velmora::detail
