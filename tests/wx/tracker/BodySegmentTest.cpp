/*
 * Checks the tables behind BodySegment, which are reached through static functions and so are
 * shared by all tests in the process. It covers the default names, node IDs and sizes, what
 * changing one segment leaves alone, and how indices outside 0 to 14 are refused. A fixture resets
 * the tables after each test, so no change made by one can reach the next.
 */
#include "wx/BodySegment.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/LogCapture.h"

namespace velmora::body_segment_test {

class BodySegmentTables : public ::testing::Test {
protected:
  // Runs after a failed assertion too, so a broken test does not spoil the following ones.
  void TearDown() override { BodySegment::ResetAll(); }
};

TEST_F(BodySegmentTables, DefaultsAndNames) {
  const struct {
    int index;
    const char* name;
    int32_t nodeID;
    float length, width;
  } rows[] = {
      {0, "Lower spine", 1, 0.5f, 0.1f},  {1, "Upper spine", 7, 0.4f, 0.1f},
      {2, "Head", 2, 0.4f, 0.08f},        {7, "Lower right arm", 8, 0.4f, 0.03f},
      {14, "Left foot", 15, 0.2f, 0.05f},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(BodySegment::GetName(r.index), r.name);
    EXPECT_EQ(BodySegment::GetNodeID(r.index), r.nodeID);
    const BodySegment b = BodySegment::Get(r.index);
    EXPECT_EQ(b.segment, r.index);
    EXPECT_EQ(b.length, r.length) << r.name;
    EXPECT_EQ(b.width, r.width) << r.name;
    // Depth has no column because it equals the width by default.
    EXPECT_EQ(b.depth, r.width) << r.name;
  }
  EXPECT_EQ(BodySegment::GetName(15), "Unknown body segment");
  EXPECT_EQ(BodySegment::GetName(-1), "Unknown body segment");
}

TEST_F(BodySegmentTables, SetKeepsDefaultsApart) {
  BodySegment::Set(BodySegment(21, 3, 0.9f, 0.2f, 0.3f, Quaternion(0, 1, 0, 0)));
  const BodySegment current = BodySegment::Get(3);
  EXPECT_EQ(current.nodeID, 21);
  EXPECT_EQ(current.length, 0.9f);
  EXPECT_EQ(current.depth, 0.3f);
  EXPECT_EQ(current.offset.x, 1);
  // Passing true gives the default sizes and the identity offset even after Set.
  const BodySegment defaults = BodySegment::Get(3, true);
  EXPECT_EQ(defaults.nodeID, 21);  // the current node ID
  EXPECT_EQ(defaults.length, 0.5f);
  EXPECT_EQ(defaults.width, 0.04f);
  EXPECT_EQ(defaults.offset.w, 1);
  EXPECT_EQ(defaults.offset.x, 0);
}

TEST_F(BodySegmentTables, IndicesOutOfRangeThrowAndLog) {
  test::LogCapture log(0);
  EXPECT_THROW(BodySegment::Get(15), std::runtime_error);
  EXPECT_THROW(BodySegment::GetNodeID(-1), std::runtime_error);
  // Caught by hand because EXPECT_THROW does not look at the message.
  try {
    BodySegment::Set(BodySegment(3, 15, 1, 1, 1, Quaternion(1, 0, 0, 0)));
    FAIL() << "Set accepted segment 15";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Body segment out of range");
  }
  const auto sites = log.Sites();
  ASSERT_EQ(sites.size(), 3u);
  EXPECT_EQ(sites[0].message, "Body segment=15, out of range");
  EXPECT_NE(sites[0].function.find("BodySegment::Get"), std::string::npos) << sites[0].function;
  EXPECT_EQ(sites[1].message, "Body segment=-1, out of range");
  EXPECT_NE(sites[2].function.find("BodySegment::Set"), std::string::npos) << sites[2].function;
  // Segment 14 is the last valid index.
  EXPECT_EQ(BodySegment::Get(14).nodeID, 15);  // unchanged
}

}  // namespace velmora::body_segment_test
