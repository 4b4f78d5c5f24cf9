#include "wx/controls/PlotRenderSurface.h"

#include "wx/controls/PlotCairo.h"

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/window.h>

#include <memory>

#ifdef __WXGTK3__
#include <cairo.h>

namespace {

// Copies the surface onto cr's target at its origin, pixel for pixel.
void PaintSurface(cairo_t* cr, void* surface) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(surface), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace
#endif

PlotRenderSurface::~PlotRenderSurface() { Forget(); }

void PlotRenderSurface::Forget() {
  dc_.reset();
#ifdef __WXGTK3__
  if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
#endif
  surface_ = nullptr;
  size_ = wxSize();
}

bool PlotRenderSurface::Make([[maybe_unused]] wxWindow& window,
                             [[maybe_unused]] const wxSize& size) {
#ifdef __WXGTK3__
  // A window moved to a scaled screen goes the bitmap's way from then on.
  if (size.x <= 0 || size.y <= 0 || window.GetDPIScaleFactor() != 1.0) {
    Forget();
    return false;
  }
  if (surface_ && size_.x >= size.x && size_.y >= size.y) return true;
  Forget();
  wxClientDC screen(&window);
  cairo_t* cr = PlotCairoOf(screen);
  if (!cr) return false;
  cairo_surface_t* target = cairo_get_target(cr);
  // Only an X11 window's: a surface of another kind gives images of no
  // shared memory, and its renders go the bitmap's way.
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB) return false;
  cairo_surface_t* image =
      cairo_surface_create_similar_image(target, CAIRO_FORMAT_RGB24, size.x, size.y);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  surface_ = image;
  size_ = size;
  return true;
#else
  return false;
#endif
}

bool PlotRenderSurface::Draw([[maybe_unused]] wxGraphicsRenderer* renderer,
                             [[maybe_unused]] bool antialias, [[maybe_unused]] const wxFont& font,
                             [[maybe_unused]] const std::function<void(wxDC&)>& draw) {
#ifdef __WXGTK3__
  if (!surface_) return false;
  if (!dc_ || dcRenderer_ != renderer || dcAntialias_ != antialias) {
    dc_.reset();
    wxGraphicsRenderer* cairo = renderer ? renderer : wxGraphicsRenderer::GetCairoRenderer();
    if (!cairo) return false;
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(surface_));
    wxGraphicsContext* context = cairo->CreateContextFromNativeContext(cr);
    cairo_destroy(cr);  // the context holds its own reference
    if (!context) return false;
    context->SetAntialiasMode(renderer && antialias ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
    // As the toolkit's own contexts on a bitmap: odd pens centred on pixels.
    context->EnableOffset(true);
    dc_ = std::make_unique<wxGCDC>(context);  // owns the context
    dcRenderer_ = renderer;
    dcAntialias_ = antialias;
    dcFont_ = wxFont();
  }
  if (dcFont_ != font) {
    dc_->SetFont(font);
    dcFont_ = font;
  }
  // The curves set their pens and brushes on the context itself, past the
  // DC's own record of them: each render starts with none on the DC, so
  // that the first a layer sets reaches the context. Every layer sets its
  // own; a fresh DC's black pen and white brush, made again on every
  // render, took 2 % of the GUI thread.
  dc_->SetPen(wxNullPen);
  dc_->SetBrush(wxNullBrush);
  draw(*dc_);
  cairo_surface_flush(static_cast<cairo_surface_t*>(surface_));
  return true;
#else
  return false;
#endif
}

bool PlotRenderSurface::Present([[maybe_unused]] wxDC& dc) const {
#ifdef __WXGTK3__
  cairo_t* cr = PlotCairoOf(dc);
  if (!surface_ || !cr) return false;
  PaintSurface(cr, surface_);
  return true;
#else
  return false;
#endif
}

bool PlotRenderSurface::Present([[maybe_unused]] wxWindow& window) const {
#ifdef __WXGTK3__
  if (!surface_) return false;
  wxGraphicsRenderer* cairo = wxGraphicsRenderer::GetCairoRenderer();
  const std::unique_ptr<wxGraphicsContext> context(cairo ? cairo->CreateContext(&window) : nullptr);
  cairo_t* cr = context ? PlotCairoOf(*context) : nullptr;
  if (!cr) return false;
  PaintSurface(cr, surface_);
  return true;
#else
  return false;
#endif
}

wxBitmap PlotRenderSurface::ToBitmap() const {
  wxBitmap bitmap;
#ifdef __WXGTK3__
  if (!surface_ || !bitmap.Create(size_, wxBITMAP_SCREEN_DEPTH)) return wxBitmap();
  cairo_t* cr = bitmap.CairoCreate();
  PaintSurface(cr, surface_);
  cairo_destroy(cr);
#endif
  return bitmap;
}
