/*
 * Folds bytes into a check value carried across calls, so block boundaries don't affect the
 * result.
 */
#include "io/RRPComponent.h"

namespace velmora {

void RRPCheckValue::Add(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    value_ ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      // The cast drops the bit shifted out: 0x8000 becomes 0x1021, 0x0001 becomes 0x0002.
      value_ = (value_ & 0x8000) != 0 ? static_cast<uint16_t>((value_ << 1) ^ 0x1021)
                                      : static_cast<uint16_t>(value_ << 1);
    }
  }
}

}  // namespace velmora
