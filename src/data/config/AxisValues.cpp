/*
 * Packs per-axis offsets and scales into fields of a chosen width and unpacks them again. Both
 * directions walk the axes in the same order and skip the disabled ones, and no marker for a
 * skipped axis is written. A reader therefore needs the same enabled flags and width as the
 * writer.
 */
#include "data/config/AxisValues.h"

#include <string>
#include <vector>

#include "data/Fields.h"

namespace velmora::axis {

namespace {
// A signed big-endian field of 1 to 4 bytes, sign-extended.
int32_t readSigned(ByteReader& in, size_t width) {
  // Moves the field's sign bit up to bit 31 so that the shift back copies it down. With width 1
  // the shift is 24: 0xFF becomes 0xFF000000 and returns as -1.
  const unsigned shift = 32 - 8 * static_cast<unsigned>(width);
  return static_cast<int32_t>(in.UBytes(width) << shift) >> shift;
}
}  // namespace

void WriteValues(ByteWriter& out, std::span<const bool> enabled, std::span<const int32_t> offsets,
                 std::span<const float> scales, size_t width, const char* owner) {
  std::vector<int32_t> fixed(scales.size());
  const std::string what = std::string(owner) + " scale";
  for (size_t i = 0; i < scales.size(); ++i) {
    // The scale of a disabled axis is never converted, so it cannot cause a refusal. With 12
    // fraction bits, 1.0 becomes 4096.
    if (enabled[i]) fixed[i] = utils::CheckedFloatToFixedPoint(scales[i], 12, what.c_str());
  }
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (enabled[i]) out.UBytes(static_cast<uint32_t>(offsets[i]), width);
  }
  for (size_t i = 0; i < fixed.size(); ++i) {
    if (enabled[i]) out.UBytes(static_cast<uint32_t>(fixed[i]), width);
  }
}

void ReadValues(ByteReader& in, bool offsetsPresent, bool scalesPresent,
                std::span<const bool> enabled, std::span<int32_t> offsets, std::span<float> scales,
                size_t width) {
  if (offsetsPresent) {
    for (size_t i = 0; i < offsets.size(); ++i) {
      if (enabled[i]) offsets[i] = readSigned(in, width);
    }
  }
  if (scalesPresent) {
    for (size_t i = 0; i < scales.size(); ++i) {
      if (enabled[i]) scales[i] = utils::FixedPointToFloat(readSigned(in, width), 12);
    }
  }
}

}  // namespace velmora::axis
