#include "wx/controls/PlotSpanPainter.h"

#include <wx/graphics.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>

PlotSpanPainter::PlotSpanPainter(wxGraphicsContext& context) {
  auto* cr = static_cast<cairo_t*>(context.GetNativeContext());
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
  // Only a translation by whole pixels maps user boxes to device boxes.
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  const double tx = m.x0 + ox, ty = m.y0 + oy;
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || sx != 1 || sy != 1 ||
      tx != std::floor(tx) || ty != std::floor(ty))
    return;
  dx_ = static_cast<int>(tx);
  dy_ = static_cast<int>(ty);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  // A clip that is not one box (none is set by the plots) leaves the
  // ordinary drawing in charge.
  cairo_rectangle_list_t* boxes = cairo_copy_clip_rectangle_list(cr);
  const bool oneBox = boxes->status == CAIRO_STATUS_SUCCESS && boxes->num_rectangles <= 1;
  cairo_rectangle_list_destroy(boxes);
  if (!oneBox) return;
  clipLeft_ = std::max(0, static_cast<int>(std::ceil(x1)) + dx_);
  clipTop_ = std::max(0, static_cast<int>(std::ceil(y1)) + dy_);
  clipRight_ = std::min(width, static_cast<int>(std::floor(x2)) + dx_);
  clipBottom_ = std::min(height, static_cast<int>(std::floor(y2)) + dy_);
  cairo_surface_flush(target);
  surface_ = target;
  data_ = cairo_image_surface_get_data(target);
  stride_ = cairo_image_surface_get_stride(target);
  dirtyLeft_ = clipRight_;
  dirtyTop_ = clipBottom_;
}

PlotSpanPainter::~PlotSpanPainter() {
  if (!data_ || dirtyLeft_ >= dirtyRight_) return;
  cairo_surface_mark_dirty_rectangle(static_cast<cairo_surface_t*>(surface_), dirtyLeft_, dirtyTop_,
                                     dirtyRight_ - dirtyLeft_, dirtyBottom_ - dirtyTop_);
}

void PlotSpanPainter::SetColour(const wxColour& colour) {
  // Opaque, so premultiplied and plain are the same.
  pixel_ = 0xFF000000u | (uint32_t{colour.Red()} << 16) | (uint32_t{colour.Green()} << 8) |
           uint32_t{colour.Blue()};
}

void PlotSpanPainter::Fill(int x, int y, int w, int h) {
  const int left = std::max(x + dx_, clipLeft_);
  const int right = std::min(x + dx_ + w, clipRight_);
  const int top = std::max(y + dy_, clipTop_);
  const int bottom = std::min(y + dy_ + h, clipBottom_);
  if (left >= right || top >= bottom) return;
  auto* at = reinterpret_cast<uint32_t*>(data_ + static_cast<std::ptrdiff_t>(top) * stride_) + left;
  const std::ptrdiff_t step = stride_ / static_cast<int>(sizeof(uint32_t));
  if (right - left == 1) {
    // The columns of a thin curve: one pixel a row.
    for (int row = top; row < bottom; ++row, at += step) *at = pixel_;
  } else {
    for (int row = top; row < bottom; ++row, at += step) std::fill(at, at + (right - left), pixel_);
  }
  dirtyLeft_ = std::min(dirtyLeft_, left);
  dirtyRight_ = std::max(dirtyRight_, right);
  dirtyTop_ = std::min(dirtyTop_, top);
  dirtyBottom_ = std::max(dirtyBottom_, bottom);
}
