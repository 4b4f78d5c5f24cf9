/*
 * Steps the zoom width by whole seconds above 1000 ms and through a fixed table below.
 */
#include "wx/shell/ZoomSteps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zoom_steps {

namespace {

// The widths below a second, widest first.
constexpr std::array<int, 9> kFineWidths = {500, 250, 100, 50, 25, 10, 5, 2, 1};

int CoarseStep(int sliderMaximum, int32_t zoomXmsMax) {
  const double half = (zoomXmsMax < 1 ? 60000 : zoomXmsMax) * 0.5;
  // A slider maximum of 120000 with zoomXmsMax 60000 gives 4000 ms.
  return std::max(1, static_cast<int>(std::trunc(sliderMaximum / half))) * 1000;
}

}  // namespace

int ZoomIn(int width, int sliderMaximum, int32_t zoomXmsMax) {
  if (width > 1000) return std::max(1000, width - CoarseStep(sliderMaximum, zoomXmsMax));
  for (const int fine : kFineWidths) {
    // Widths between table entries snap to a neighbour: 300 zooms in to 250 and out to 500.
    if (width > fine) return fine;
  }
  return 1;
}

int ZoomOut(int width, int sliderMaximum, int32_t zoomXmsMax) {
  if (width > 1000) return width + CoarseStep(sliderMaximum, zoomXmsMax);
  if (width == 1000) return 2000;
  // The next wider step: from 500 up 1000, from 250 up 500, ...
  int wider = 1000;
  for (const int fine : kFineWidths) {
    if (width >= fine) return wider;
    wider = fine;
  }
  return 2;
}

int ReplayZoom(double span) {
  const double seconds = std::ceil(span);
  // Written negated so that NaN also gives 1000.
  if (!(seconds > 1)) return 1000;
  // The cap keeps the product at 2,000,000,000, within a 32-bit int; a span of 2.3 gives 3000.
  return static_cast<int>(std::min(seconds, 2.0e6)) * 1000;
}

}  // namespace zoom_steps
