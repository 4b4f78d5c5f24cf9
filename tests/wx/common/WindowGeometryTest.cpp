/*
 * Checks the arithmetic behind window positions and sizes with plain rectangles and numbers, so
 * the displays of the computer play no part. Each test runs a table of inputs through one function
 * and compares the result.
 */
#include "wx/common/WindowGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::window_geometry_test {

TEST(WindowGeometry, FitsTheStoredWindowToItsDisplay) {
  // Two displays side by side, each with a 30-pixel panel at its top.
  const std::vector<DisplayArea> two{
      {{0, 0, 1280, 1024}, {0, 30, 1280, 994}},
      {{1280, 0, 1920, 1080}, {1280, 30, 1920, 1050}},
  };
  // The screen spans both displays, 1280 + 1920 wide. A fitting window that touches neither is
  // centred on it: (3200 - 800) / 2 = 1200 and (1080 - 600) / 2 = 240.
  const wxSize screen(3200, 1080);
  const struct {
    const char* what;
    wxRect stored;
    wxRect opened;
  } cases[] = {
      {"fits", {100, 100, 1024, 768}, {100, 100, 1024, 768}},
      {"taller than the client area", {0, 0, 1024, 1000}, {0, 30, 1280, 994}},
      {"wider than the client area", {0, 0, 1400, 600}, {0, 30, 1280, 994}},
      {"mostly on the second display", {1200, 50, 1900, 1060}, {1280, 30, 1920, 1050}},
      {"fits the second display", {1500, 100, 800, 600}, {1500, 100, 800, 600}},
      {"on a display no longer there, fits", {5000, 100, 800, 600}, {1200, 240, 800, 600}},
      {"on a display no longer there, too big", {5000, 100, 1400, 1000}, {0, 30, 1280, 994}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitWindowToDisplays(c.stored, two, screen), c.opened) << c.what;
}

// 249 * 1.5 = 373.5 becomes 374, while 249 * 1.25 = 311.25 becomes 311.
TEST(WindowGeometry, SplashSizeRoundsHalfAwayFromZero) {
  const struct {
    double scale;
    wxSize size;
  } cases[] = {{1.0, {500, 249}}, {1.5, {750, 374}}, {1.25, {625, 311}}, {2.0, {1000, 498}}};
  for (const auto& c : cases) EXPECT_EQ(SplashSize(c.scale), c.size) << c.scale;
}

// Zero, negative and too large widths end on the nearest bound, 1 or the maximum.
TEST(WindowGeometry, ZoomWidthStaysOnTheSlider) {
  const struct {
    int stored;
    int maximum;
    int width;
  } cases[] = {{0, 60000, 1},         {-5, 60000, 1},        {20000, 60000, 20000},
               {70000, 60000, 60000}, {60000, 60000, 60000}, {1, 1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(ClampZoomWidth(c.stored, c.maximum), c.width) << c.stored << " " << c.maximum;
}

}  // namespace velmora::window_geometry_test
