/*
 * Keeps one process-wide table of body segment records next to a constant table of their defaults,
 * both addressed by segment index. Node IDs and sizes come from the changeable table, whereas
 * names and parents come from the constants and cannot be altered. Apart from the name lookup,
 * methods that take an index or a record check the range first and throw when it is outside.
 */
#include "wx/BodySegment.h"

#include <array>
#include <source_location>
#include <stdexcept>

#include "dll/DebugLog.h"

namespace {

struct BodySegmentDefault {
  const char* name;
  int32_t nodeID;
  float length;
  float width;
  float depth;
  // Index of the parent's row, or -1 for the root. The right hand (11) leads through 7, 3 and 1 to
  // 0, the lower spine.
  int parent;
};

// The upper spine carries node 7; the nodes from the lower right arm on are
// numbered 8 to 15.
constexpr std::array<BodySegmentDefault, BodySegment::kCount> kBodySegmentDefaults{{
    {"Lower spine", 1, 0.5f, 0.1f, 0.1f, -1},
    {"Upper spine", 7, 0.4f, 0.1f, 0.1f, 0},
    {"Head", 2, 0.4f, 0.08f, 0.08f, 1},
    {"Upper right arm", 3, 0.5f, 0.04f, 0.04f, 1},
    {"Upper left arm", 4, 0.5f, 0.04f, 0.04f, 1},
    {"Upper right leg", 5, 0.5f, 0.05f, 0.05f, 0},
    {"Upper left leg", 6, 0.5f, 0.05f, 0.05f, 0},
    {"Lower right arm", 8, 0.4f, 0.03f, 0.03f, 3},
    {"Lower left arm", 9, 0.4f, 0.03f, 0.03f, 4},
    {"Lower right leg", 10, 0.4f, 0.04f, 0.04f, 5},
    {"Lower left leg", 11, 0.4f, 0.04f, 0.04f, 6},
    {"Right hand", 12, 0.2f, 0.04f, 0.04f, 7},
    {"Left hand", 13, 0.2f, 0.04f, 0.04f, 8},
    {"Right foot", 14, 0.2f, 0.05f, 0.05f, 9},
    {"Left foot", 15, 0.2f, 0.05f, 0.05f, 10},
}};

std::array<BodySegment, BodySegment::kCount> BodySegmentDefaultTable() {
  std::array<BodySegment, BodySegment::kCount> table;
  for (int i = 0; i < BodySegment::kCount; ++i) {
    const BodySegmentDefault& d = kBodySegmentDefaults[static_cast<size_t>(i)];
    // Stores the row number as the record's segment, so a record names its own slot, which Set
    // relies on. The quaternion (1, 0, 0, 0) is the identity, meaning no rotation.
    table[static_cast<size_t>(i)] =
        BodySegment(d.nodeID, i, d.length, d.width, d.depth, velmora::Quaternion(1, 0, 0, 0));
  }
  return table;
}

std::array<BodySegment, BodySegment::kCount>& BodySegmentTable() {
  // Built at the first call, so it does not depend on the order in which other static objects are
  // initialised.
  static std::array<BodySegment, BodySegment::kCount> table = BodySegmentDefaultTable();
  return table;
}

// The default argument is evaluated at the call, so the log entry points to the calling method
// rather than to this helper. Testing before the cast matters, as -1 would turn into a huge
// size_t.
size_t CheckedBodySegment(int index, std::source_location where = std::source_location::current()) {
  if (index < 0 || index >= BodySegment::kCount) {
    VM_LOG_AT(where, 0, "Body segment=" << index << ", out of range");
    throw std::runtime_error("Body segment out of range");
  }
  return static_cast<size_t>(index);
}

}  // namespace

BodySegment::BodySegment(int32_t nodeID_, int32_t segment_, float length_, float width_,
                         float depth_, const velmora::Quaternion& offset_)
    : nodeID(nodeID_),
      segment(segment_),
      length(length_),
      width(width_),
      depth(depth_),
      offset(offset_) {}

// Returns a fallback text instead of throwing, so it can be called with an index that has not been
// checked.
std::string BodySegment::GetName(int index) {
  if (index < 0 || index >= kCount) return "Unknown body segment";
  return kBodySegmentDefaults[static_cast<size_t>(index)].name;
}

int32_t BodySegment::GetNodeID(int index) {
  return BodySegmentTable()[CheckedBodySegment(index)].nodeID;
}

// Returns a copy, so changes need Set to take effect. With `defaults`, the sizes and offset are
// reset in the copy but the node ID stays: if segment 2 was set to node 20, the result has node 20
// and length 0.4.
BodySegment BodySegment::Get(int index, bool defaults) {
  const size_t i = CheckedBodySegment(index);
  BodySegment record = BodySegmentTable()[i];
  if (defaults) {
    const BodySegmentDefault& d = kBodySegmentDefaults[i];
    record.length = d.length;
    record.width = d.width;
    record.depth = d.depth;
    record.offset = velmora::Quaternion(1, 0, 0, 0);
  }
  return record;
}

// The record's own segment field picks the slot; a bad one throws before anything is written.
void BodySegment::Set(const BodySegment& record) {
  BodySegmentTable()[CheckedBodySegment(record.segment)] = record;
}

// Restores the node IDs too, unlike Get with `defaults`.
void BodySegment::ResetAll() { BodySegmentTable() = BodySegmentDefaultTable(); }

// A walk towards the root must stop at -1, because passing that back in throws.
int BodySegment::Parent(int index) {
  return kBodySegmentDefaults[CheckedBodySegment(index)].parent;
}
