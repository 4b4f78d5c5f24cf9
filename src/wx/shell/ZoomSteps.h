// The zoom width steps of the main window's Zoom In and Zoom Out tools and
// the zoom a replay's span gives. Widths are milliseconds. Window-free.
//
// Above one second a step is max(1, trunc(slider maximum / (zoomXmsMax / 2)))
// seconds; at and below it the widths run through 1000, 500, 250, 100, 50,
// 25, 10, 5, 2, 1. zoomXmsMax divides, so a stored value below 1 counts as
// its default 60000.
#pragma once

#include <cstdint>

namespace zoom_steps {

int ZoomIn(int width, int sliderMaximum, int32_t zoomXmsMax);
int ZoomOut(int width, int sliderMaximum, int32_t zoomXmsMax);
// The zoom width and slider maximum for a replay spanning `span` seconds:
// whole seconds, at least one.
int ReplayZoom(double span);

}  // namespace zoom_steps
