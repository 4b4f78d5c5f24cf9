// Where the main window opens and what it starts with: the stored geometry
// fitted to the displays, the splash size at a display scale, the zoom span
// the slider allows. Window-free: displays come in as rectangles.
#pragma once

#include <wx/gdicmn.h>

#include <vector>

struct DisplayArea {
  wxRect geometry;    // the whole display
  wxRect clientArea;  // less task bars and panels
};

// The window rectangle after restoring: on the display that shares the most
// area with it, or, when none does, centred on the screen and measured
// against the first display; a window wider or taller than that display's
// client area takes exactly the client area.
wxRect FitWindowToDisplays(const wxRect& window, const std::vector<DisplayArea>& displays,
                           const wxSize& screen);

// The splash bitmap's size at a display scale (500 x 249 at 1.0, rounded
// half away from zero).
wxSize SplashSize(double scale);

// The zoom span the slider takes from a stored value: at least 1 ms, at most
// the slider's maximum.
int ClampZoomWidth(int stored, int maximum);
