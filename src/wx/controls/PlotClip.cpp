/*
 * The constructor clips on the graphics context or else the DC, and the destructor undoes it
 * there.
 */
#include "wx/controls/PlotClip.h"

#include <wx/dc.h>
#include <wx/graphics.h>

PlotClip::PlotClip(wxDC& dc, const wxRect& box) : dc_(dc) {
  if (wxGraphicsContext* context = dc.GetGraphicsContext()) {
    // Saved before clipping, so PopState brings back the earlier region.
    context->PushState();
    context->Clip(box.x, box.y, box.width, box.height);
    onContext_ = true;
  } else {
    dc.SetClippingRegion(box);
  }
}

PlotClip::~PlotClip() {
  if (onContext_) {
    dc_.GetGraphicsContext()->PopState();
  } else {
    dc_.DestroyClippingRegion();
  }
}
