#pragma once
// The per-axis offsets and scales of the axis records: one signed field
// of `width` bytes per enabled axis, offsets first, then the scales in Q12
// fixed point. Values keep the low bytes of their field.

#include <cstddef>
#include <cstdint>
#include <span>

#include "data/ByteCodec.h"

namespace velmora::axis {

// Converts first, so a scale that is not finite or does not fit 32 bits as
// fixed point is refused before anything is written.
void WriteValues(ByteWriter& out, std::span<const bool> enabled, std::span<const int32_t> offsets,
                 std::span<const float> scales, size_t width, const char* owner);

// Reads the values of the enabled axes whose group is present; the others
// keep what they hold.
void ReadValues(ByteReader& in, bool offsetsPresent, bool scalesPresent,
                std::span<const bool> enabled, std::span<int32_t> offsets, std::span<float> scales,
                size_t width);

}  // namespace velmora::axis
