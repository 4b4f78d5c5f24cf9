// Where a plot window's screen renders are drawn when they are shown outside
// a paint event (X11): an image surface that the display's own library
// makes for the window's screen, in memory shared with the X server where
// the server offers it. Showing a render then hands the server that memory
// as it stands; from a bitmap of the toolkit's own, every render was copied
// into shared memory first, a sixth of the program's time with one live
// node (scripts/measure-cpu.sh --nodes 1 --rate 100 --perf; 5.0 % of a
// core then 4.2 %, and 27 % then 24 % with ten nodes at 1 kHz in sixteen
// plots). A window rendered again before the server has shown its last
// render waits for it, and costs more than the copy did (bench_plot_render
// BM_PresentGrid/1, which renders a grid back to back); the program renders
// a window once per tick at most.
//
// Only where the toolkit draws with Cairo on an X11 window at a scale of 1;
// elsewhere Make fails and the window renders into its bitmap as before.
// GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <functional>
#include <memory>

class wxDC;
class wxGCDC;
class wxGraphicsRenderer;
class wxWindow;

class PlotRenderSurface {
public:
  PlotRenderSurface() = default;
  ~PlotRenderSurface();
  PlotRenderSurface(const PlotRenderSurface&) = delete;
  PlotRenderSurface& operator=(const PlotRenderSurface&) = delete;

  // Makes a surface of `size` pixels like `window`'s screen, or keeps the
  // one made when it is at least that size. False (and none kept) where
  // the window's display offers no such surface.
  bool Make(wxWindow& window, const wxSize& size);
  bool IsOk() const { return surface_ != nullptr; }
  wxSize GetSize() const { return size_; }
  void Forget();

  // Draws onto the surface through a DC over a graphics context of
  // `renderer` (the plain drawing's own when null: no antialiasing) with
  // `font` set, as a window draws onto its bitmap. The DC is kept for the
  // next render while the surface, renderer and antialiasing stay, with the
  // font and text colour the last render left set (each render starts with
  // no pen or brush set): making the DC, its context and the font
  // for its first text colour took 6 % of the GUI thread's time with one
  // live node (scripts/measure-cpu.sh --nodes 1 --rate 100 --perf).
  bool Draw(wxGraphicsRenderer* renderer, bool antialias, const wxFont& font,
            const std::function<void(wxDC&)>& draw);
  // Shows the surface at the DC's origin, pixel for pixel. False when dc
  // draws through no Cairo context.
  bool Present(wxDC& dc) const;
  // Shows the surface in the window at once, outside a paint event, through
  // a graphics context on the window: a client DC made around that context
  // for each render took 7 % of the GUI thread's time with one live node,
  // showing through the context alone half as much (scripts/measure-cpu.sh
  // --nodes 1 --rate 100 --perf).
  bool Present(wxWindow& window) const;
  // A copy of the surface as a bitmap (for what reads the render's pixels).
  wxBitmap ToBitmap() const;

private:
  void* surface_ = nullptr;  // cairo_surface_t, kept out of the header
  wxSize size_;
  // The DC the last render drew through, and what it was made for.
  std::unique_ptr<wxGCDC> dc_;
  wxGraphicsRenderer* dcRenderer_ = nullptr;
  bool dcAntialias_ = false;
  wxFont dcFont_;
};
