// One segment of the body the orientation view draws in its Body view: which
// node (by the node ID the node reports) is worn on it, its size in scene
// units and an offset orientation multiplied onto the node's (node x
// offset). The fifteen segments live in process-wide tables with built-in
// defaults: lower spine (the root), upper spine, head, upper and lower arms
// and legs, hands and feet. The preferences load the tables from the body
// settings; they have no persistence of their own.
//
// Window-free. The tables are unguarded: GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "data/Quaternion.h"

class BodySegment {
public:
  static constexpr int kCount = 15;

  BodySegment() = default;
  BodySegment(int32_t nodeID, int32_t segment, float length, float width, float depth,
              const velmora::Quaternion& offset);

  // "Lower spine" ... "Left foot"; "Unknown body segment" outside 0 to 14.
  static std::string GetName(int index);
  // The accessors below take 0 to 14. Any other index is logged
  // ("Body segment=<index>, out of range") and throws std::runtime_error
  // "Body segment out of range"; the tables are unchanged.
  static int32_t GetNodeID(int index);
  // The table's node ID; the current size and offset, or with `defaults` the
  // built-in size and the identity offset.
  static BodySegment Get(int index, bool defaults = false);
  // Stores node ID, size and offset at the record's segment index.
  static void Set(const BodySegment& segment);
  // Back to the built-in tables (tests).
  static void ResetAll();

  // The segment a segment hangs from; -1 for the lower spine.
  static int Parent(int index);

  int32_t nodeID = 0;
  int32_t segment = 0;
  float length = 0;
  float width = 0;
  float depth = 0;
  velmora::Quaternion offset{1, 0, 0, 0};
};
