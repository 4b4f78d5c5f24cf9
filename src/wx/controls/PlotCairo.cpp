/*
 * Both overloads end at the context's native handle, null when there is none.
 */
#include "wx/controls/PlotCairo.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#ifdef __WXGTK3__
#include <cairo.h>
#endif

cairo_t* PlotCairoOf(wxDC& dc) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  return context ? PlotCairoOf(*context) : nullptr;
}

cairo_t* PlotCairoOf([[maybe_unused]] wxGraphicsContext& context) {
#ifdef __WXGTK3__
  auto* cr = static_cast<cairo_t*>(context.GetNativeContext());
  // Cairo ignores drawing on a context in error, so that counts as none.
  return cr && cairo_status(cr) == CAIRO_STATUS_SUCCESS ? cr : nullptr;
#else
  return nullptr;
#endif
}
