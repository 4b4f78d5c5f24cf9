/*
 * Implements the buffer-writing entry point on top of the virtual Encode, and cuts bounded blocks
 * from a reader for derived records.
 */
#include "data/config/AbstractConfig.h"

#include <stdexcept>

#include "data/EncodeInto.h"

namespace velmora {

uint32_t AbstractConfig::GetBytes(uint8_t* out) const {
  return EncodeInto(*this, out, kOutputRoom, "AbstractConfig::GetBytes");
}

ByteReader AbstractConfig::TakeBlock(ByteReader& reader, size_t length, const char* owner) {
  if (reader.Remaining() < length) {
    throw std::runtime_error(std::string(owner) + ": needs " + std::to_string(length) +
                             " byte(s) but " + std::to_string(reader.Remaining()) + " remain");
  }
  // Must precede Skip, which moves the position that Current() refers to.
  ByteReader block(reader.Current(), length, owner);
  reader.Skip(length);
  return block;
}

}  // namespace velmora
