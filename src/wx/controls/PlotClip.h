// A clipping region set on a plot's DC for one scope. Where the DC draws
// through a graphics context, the region is set on the context and the
// context's state restored at the end: the DC's own DestroyClippingRegion
// clips anew to the DC's size, and a DC over a context made on a render
// surface knows no size, so nothing drawn after the first region dropped
// showed (the second curve of a plot with a locked y range). Elsewhere (SVG
// output) the DC's own region.
//
// Used on the thread that draws on the DC.
#pragma once

#include <wx/gdicmn.h>

class wxDC;

class PlotClip {
public:
  PlotClip(wxDC& dc, const wxRect& box);
  ~PlotClip();
  PlotClip(const PlotClip&) = delete;
  PlotClip& operator=(const PlotClip&) = delete;

private:
  wxDC& dc_;
  bool onContext_ = false;
};
