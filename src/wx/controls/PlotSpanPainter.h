// Fills boxes of one colour straight into the pixels a graphics context
// draws on, where that is Cairo's image surface with no transformation but a
// whole-pixel translation (the plot windows' off-screen bitmaps): a curve's
// pixel columns as boxes cost the graphics library's path filling ten times
// what writing them does (bench_plot_render, BM_RenderGrid). The context's
// clipping box is kept. Where the context is anything else, Ok() is false
// and the caller fills a path as usual.
//
// Used on the thread that draws on the context, between two of its calls.
#pragma once

#include <wx/colour.h>

#include <cstdint>

class wxGraphicsContext;

class PlotSpanPainter {
public:
  explicit PlotSpanPainter(wxGraphicsContext& context);
  // Marks what was written as changed, so the surface shows it.
  ~PlotSpanPainter();
  PlotSpanPainter(const PlotSpanPainter&) = delete;
  PlotSpanPainter& operator=(const PlotSpanPainter&) = delete;

  bool Ok() const { return data_ != nullptr; }
  void SetColour(const wxColour& colour);
  // A box of w columns and h rows from (x, y), in the context's coordinates.
  void Fill(int x, int y, int w, int h);

private:
  void* surface_ = nullptr;
  unsigned char* data_ = nullptr;
  int stride_ = 0;
  int dx_ = 0;  // device = user + (dx, dy)
  int dy_ = 0;
  int clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;  // device, exclusive ends
  int dirtyLeft_ = 0, dirtyTop_ = 0, dirtyRight_ = 0, dirtyBottom_ = 0;
  uint32_t pixel_ = 0;
};
