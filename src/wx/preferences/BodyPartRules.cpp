/*
 * Converts body segments to preference values and back, with SettingsOf and SegmentOf combining
 * the single conversions. Lengths lose their fraction of a centimetre on the way to the settings,
 * and an offset survives only if it matches an entry.
 */
#include "wx/preferences/BodyPartRules.h"

#include <limits>

#include "wx/BodySegment.h"
#include "wx/BodySettings.h"

namespace body_part_rules {

velmora::Quaternion OffsetQuaternion(uint32_t entry) {
  switch (entry) {
    case 1: return {0, 1, 0, 0};
    case 2: return {0, 0, 1, 0};
    case 3: return {0, 0, 0, 1};
    default: return {1, 0, 0, 0};
  }
}

std::optional<uint32_t> OffsetEntry(const velmora::Quaternion& offset) {
  const double parts[] = {offset.w, offset.x, offset.y, offset.z};
  for (uint32_t i = 0; i < 4; ++i) {
    // The comparison is exact, so a quaternion that is slightly off, or negated, yields no entry.
    if (parts[i] == 1) return i;
  }
  return std::nullopt;
}

uint32_t CentimetresOf(float metres) {
  const float centimetres = metres * 100.0f;
  // Written as a negation so that NaN gives 0 too, along with zero and negative lengths.
  if (!(centimetres > 0)) return 0;
  // Converting a float beyond the integer's range is undefined, so large values are capped first.
  if (centimetres >= static_cast<float>(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(centimetres);
}

float MetresOf(uint32_t centimetres) { return static_cast<float>(centimetres) * 0.01f; }

std::optional<uint32_t> NodeOf(const wxString& text) {
  long node = 0;
  // The upper limit keeps the number within the int32_t that SegmentOf casts it to.
  if (!text.ToLong(&node, 10) || node < 0 || node > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<uint32_t>(node);
}

BodySettings SettingsOf(int index, const BodySegment& segment, uint32_t offsetEntry) {
  return BodySettings(wxString::FromUTF8(BodySegment::GetName(index)),
                      static_cast<uint32_t>(segment.nodeID < 0 ? 0 : segment.nodeID),
                      CentimetresOf(segment.length), CentimetresOf(segment.width),
                      CentimetresOf(segment.depth),
                      OffsetEntry(segment.offset).value_or(offsetEntry));
}

BodySegment SegmentOf(int index, const BodySettings& settings) {
  return BodySegment(static_cast<int32_t>(settings.nodeID), index, MetresOf(settings.length),
                     MetresOf(settings.width), MetresOf(settings.depth),
                     OffsetQuaternion(settings.orientation));
}

}  // namespace body_part_rules
