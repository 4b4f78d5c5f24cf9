#pragma once
// The classic byte forms of the system's interfaces, over the one bounded
// write shape `void Encode(ByteWriter&) const`: a caller buffer of a stated
// room, or a vector of the encoded size. A value that does not fit throws
// std::runtime_error from the writer (named `owner`) before anything is
// written past the room.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/ByteCodec.h"

namespace velmora {

// Encodes `value` into `out` (`room` bytes) and returns the bytes written.
template <class T>
uint32_t EncodeInto(const T& value, uint8_t* out, size_t room, const char* owner) {
  ByteWriter writer(out, room, owner);
  value.Encode(writer);
  return static_cast<uint32_t>(writer.Position());
}

// Encodes `value` into a vector of exactly its encoded size.
template <class T>
std::vector<uint8_t> EncodeToVector(const T& value, const char* owner) {
  std::vector<uint8_t> bytes;
  ByteWriter writer(bytes, owner);
  value.Encode(writer);
  return bytes;
}

}  // namespace velmora
