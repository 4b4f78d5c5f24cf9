/*
 * Places a restored window on a display and bounds the splash size and the zoom span.
 * FitWindowToDisplays picks the display by SharedArea, and centres the window only when none
 * shares a pixel with it.
 */
#include "wx/common/WindowGeometry.h"

#include <wx/math.h>

#include <algorithm>
#include <cstdint>

namespace {

// wxRect's own intersection lives in the toolkit's window library; this one
// is all the fitting needs.
int64_t SharedArea(const wxRect& a, const wxRect& b) {
  // GetRight is the last column inside the rectangle, so the + 1 counts both ends: x 0 and x 90,
  // each 100 wide, share 99 - 90 + 1 = 10.
  const int64_t width = std::min(a.GetRight(), b.GetRight()) - std::max(a.x, b.x) + 1;
  const int64_t height = std::min(a.GetBottom(), b.GetBottom()) - std::max(a.y, b.y) + 1;
  return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

wxRect FitWindowToDisplays(const wxRect& window, const std::vector<DisplayArea>& displays,
                           const wxSize& screen) {
  wxRect result = window;
  const DisplayArea* holder = nullptr;
  int64_t best = 0;
  for (const auto& display : displays) {
    const int64_t area = SharedArea(window, display.geometry);
    // Strictly greater, so the earlier display wins a tie and an area of 0 never selects one.
    if (area > best) {
      best = area;
      holder = &display;
    }
  }
  if (!holder) {
    result.x = (screen.x - window.width) / 2;
    result.y = (screen.y - window.height) / 2;
    if (displays.empty()) return result;
    holder = &displays.front();
  }
  const wxRect& area = holder->clientArea;
  // Replaces the position as well as the size.
  if (result.height > area.height || result.width > area.width) result = area;
  return result;
}

wxSize SplashSize(double scale) { return wxSize(wxRound(500 * scale), wxRound(249 * scale)); }

// std::clamp needs an upper bound not below the lower one; the inner max ensures it, so a maximum
// of 0 gives 1.
int ClampZoomWidth(int stored, int maximum) { return std::clamp(stored, 1, std::max(maximum, 1)); }
