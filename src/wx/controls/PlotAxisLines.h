// The lines of a plot's scales (axes, ticks, grid), all parallel to an axis:
// where the context lets PlotSpanPainter write into its pixels they are
// kept and filled as boxes at once, covering what the pen would (a pen of w
// pixels covers w / 2 to the top and left of the line, the rest below and
// right of it, and as far beyond its ends); anywhere else (SVG output, a
// line at a slant) the context draws each as it comes. Stroking them one by
// one cost the graphics library half of drawing the scales
// (bench_plot_render, BM_RenderParts "scales").
//
// Used on the thread that draws on the context; the kept lines are filled
// before the context draws anything else through Fill (or the destructor),
// so that they meet the clipping region they were drawn under.
#pragma once

#include <wx/colour.h>
#include <wx/pen.h>

#include <vector>

class wxDC;

class PlotAxisLines {
public:
  explicit PlotAxisLines(wxDC& dc);
  ~PlotAxisLines();
  PlotAxisLines(const PlotAxisLines&) = delete;
  PlotAxisLines& operator=(const PlotAxisLines&) = delete;

  // What dc.SetPen(pen) and dc.DrawLine(x1, y1, x2, y2) draw.
  void Draw(const wxPen& pen, int x1, int y1, int x2, int y2);
  // Fills the kept lines.
  void Fill();

private:
  struct Box {
    wxColour colour;
    int x, y, w, h;
  };
  wxDC& dc_;
  bool boxes_ = false;  // the context takes boxes
  std::vector<Box> kept_;
};
