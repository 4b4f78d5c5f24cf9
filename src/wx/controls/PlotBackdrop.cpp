#include "wx/controls/PlotBackdrop.h"

#include "wx/controls/PlotCairo.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#ifdef __WXGTK3__
#include <cairo.h>
#endif

bool PlotBackdrop::CanLay([[maybe_unused]] wxDC& dc) {
#ifdef __WXGTK3__
  return PlotCairoOf(dc) != nullptr;
#else
  return false;
#endif
}

bool PlotBackdrop::Lay([[maybe_unused]] wxDC& dc, [[maybe_unused]] const Key& key,
                       [[maybe_unused]] const Painter& paint) {
#ifdef __WXGTK3__
  cairo_t* cr = PlotCairoOf(dc);
  if (!cr) return false;
  if (!kept_ || !(key == key_)) {
    kept_ = false;
    if (!bitmap_.IsOk() || bitmap_.GetDIPSize() != key.dipSize ||
        bitmap_.GetScaleFactor() != key.scaleFactor)
      bitmap_.CreateWithDIPSize(key.dipSize, key.scaleFactor, wxBITMAP_SCREEN_DEPTH);
    if (!bitmap_.IsOk() || !paint(bitmap_)) return false;
    key_ = key;
    kept_ = true;
    ++paints_;
  }
  // The bitmap's own surface as the source, as a client context's blit
  // does: an opaque copy, pixel for pixel, which the source operator lets
  // the pixel library do as a plain copy.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  bitmap_.Draw(cr, 0, 0, false);
  cairo_restore(cr);
  return true;
#else
  return false;
#endif
}

void PlotBackdrop::Drop() { kept_ = false; }
