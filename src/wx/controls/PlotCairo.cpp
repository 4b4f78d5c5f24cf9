#include "wx/controls/PlotCairo.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#ifdef __WXGTK3__
#include <cairo.h>
#endif

cairo_t* PlotCairoOf([[maybe_unused]] wxDC& dc) {
#ifdef __WXGTK3__
  wxGraphicsContext* context = dc.GetGraphicsContext();
  auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  return cr && cairo_status(cr) == CAIRO_STATUS_SUCCESS ? cr : nullptr;
#else
  return nullptr;
#endif
}
