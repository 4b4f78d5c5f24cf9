#include "wx/controls/PlotTextImage.h"

#include <wx/gdicmn.h>
#include <wx/graphics.h>

#include <cairo.h>

#include <memory>
#include <numbers>
#include <utility>

bool PlotTextImage::CanDraw(wxGraphicsContext* target) {
#if wxUSE_CAIRO
  return target && target->GetRenderer() == wxGraphicsRenderer::GetCairoRenderer() &&
         target->GetNativeContext() != nullptr;
#else
  return false;
#endif
}

PlotTextImage::PlotTextImage(wxGraphicsContext& target, const wxFont& font, const wxString& text,
                             int width, int height, bool upward) {
#if wxUSE_CAIRO
  if (!CanDraw(&target) || width <= 0 || height <= 0) return;
  const int w = (upward ? height : width) + 2 * kPad;
  const int h = (upward ? width : height) + 2 * kPad;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_get_font_options(static_cast<cairo_t*>(target.GetNativeContext()), options);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  {
    const std::unique_ptr<wxGraphicsContext> context(
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
    context->SetAntialiasMode(target.GetAntialiasMode());
    context->SetFont(font, *wxWHITE);
    if (upward) {
      context->DrawText(text, kPad, kPad + width, std::numbers::pi / 2);
    } else {
      context->DrawText(text, kPad, kPad);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  surface_ = surface;
  offsetX_ = -kPad;
  offsetY_ = -kPad - (upward ? width : 0);
#else
  (void)target, (void)font, (void)text, (void)width, (void)height, (void)upward;
#endif
}

PlotTextImage::~PlotTextImage() {
#if wxUSE_CAIRO
  if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
#endif
}

PlotTextImage::PlotTextImage(PlotTextImage&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      offsetX_(other.offsetX_),
      offsetY_(other.offsetY_) {}

PlotTextImage& PlotTextImage::operator=(PlotTextImage&& other) noexcept {
  if (this != &other) {
    PlotTextImage gone(std::move(*this));
    surface_ = std::exchange(other.surface_, nullptr);
    offsetX_ = other.offsetX_;
    offsetY_ = other.offsetY_;
  }
  return *this;
}

void PlotTextImage::Draw(wxGraphicsContext& target, int x, int y, const wxColour& colour,
                         const wxRect* clip) const {
#if wxUSE_CAIRO
  if (!surface_ || !CanDraw(&target)) return;
  auto* cr = static_cast<cairo_t*>(target.GetNativeContext());
  cairo_save(cr);
  if (clip) {
    // As the context's own Clip does it.
    cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
    cairo_clip(cr);
  }
  cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                        colour.Alpha() / 255.0);
  cairo_mask_surface(cr, static_cast<cairo_surface_t*>(surface_), x + offsetX_, y + offsetY_);
  cairo_restore(cr);
#else
  (void)target, (void)x, (void)y, (void)colour, (void)clip;
#endif
}
