// The body group's conversions between what the preferences show of a body
// segment (centimetres, an offset entry, a node number typed as text) and
// what the 3D view's segment tables hold (metres, a quaternion).
//
// Window-free.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

#include "data/Quaternion.h"

class BodySegment;
struct BodySettings;

namespace body_part_rules {

// Offset entries: 0 none, 180 degrees about 1 X, 2 Y, 3 Z; any other index
// is none.
velmora::Quaternion OffsetQuaternion(uint32_t entry);
// The first of w, x, y, z that is exactly 1; none when no component is.
std::optional<uint32_t> OffsetEntry(const velmora::Quaternion& offset);

// Metres × 100 in single precision, the fraction dropped (0.08 m shows 8).
uint32_t CentimetresOf(float metres);
float MetresOf(uint32_t centimetres);

// A node number typed into the body's node field: a base-10 integer of 0 or
// more.
std::optional<uint32_t> NodeOf(const wxString& text);

// The settings of segment `index` as its table entry shows them, and back.
// `offsetEntry` is the entry to keep when the quaternion names none.
BodySettings SettingsOf(int index, const BodySegment& segment, uint32_t offsetEntry);
BodySegment SegmentOf(int index, const BodySettings& settings);

}  // namespace body_part_rules
