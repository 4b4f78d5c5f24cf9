/*
 * Checks the zoom widths one step away from a present width, in either direction, and the width
 * that fits a replay's span.
 */
#include "wx/shell/ZoomSteps.h"

#include <gtest/gtest.h>

namespace velmora::zoom_steps_test {

// ZoomIn gives the next lower step and ZoomOut the next higher one, also from a width between
// steps: 499 goes to 250 or 500, 501 to 500 or 1000. At 1, ZoomIn stays at 1.
TEST(ZoomSteps, ZoomInAndOutWalkTheSteps) {
  struct Case {
    int width;
    int sliderMaximum;
    int32_t zoomXmsMax;
    int in;
    int out;
  };
  const Case cases[] = {
      {1000, 30000, 60000, 500, 2000},
      {7, 30000, 60000, 5, 10},
      {2, 30000, 60000, 1, 5},
      {1, 30000, 60000, 1, 2},
      {25, 30000, 60000, 10, 50},
      {500, 30000, 60000, 250, 1000},
      {499, 30000, 60000, 250, 500},
      {501, 30000, 60000, 500, 1000},
      {5000, 30000, 60000, 4000, 6000},
      {1500, 30000, 60000, 1000, 2500},
      // The slider maximum over half of zoomXmsMax gives the coarse step.
      {20000, 120000, 60000, 16000, 24000},
      // zoomXmsMax divides: below 1 it counts as 60000.
      {5000, 30000, 0, 4000, 6000},
      {20000, 120000, -1, 16000, 24000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.sliderMaximum << " " << c.zoomXmsMax);
    EXPECT_EQ(zoom_steps::ZoomIn(c.width, c.sliderMaximum, c.zoomXmsMax), c.in);
    EXPECT_EQ(zoom_steps::ZoomOut(c.width, c.sliderMaximum, c.zoomXmsMax), c.out);
  }
}

// Seconds are rounded up and returned in milliseconds: 1.01 becomes 2 s, so 2000, and 0 is raised
// to 1000.
TEST(ZoomSteps, AReplaySpanGivesWholeSecondsOfAtLeastOne) {
  EXPECT_EQ(zoom_steps::ReplayZoom(0.4), 1000);
  EXPECT_EQ(zoom_steps::ReplayZoom(0), 1000);
  EXPECT_EQ(zoom_steps::ReplayZoom(1.0), 1000);
  EXPECT_EQ(zoom_steps::ReplayZoom(1.01), 2000);
  EXPECT_EQ(zoom_steps::ReplayZoom(59.2), 60000);
}

}  // namespace velmora::zoom_steps_test
