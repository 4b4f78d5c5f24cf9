/*
 * Draws a plot's vertical axis from the window's current view. Plot lays out ticks over the
 * visible value range, then draws them with their labels and optional grid lines under a clip that
 * ends at the plot's bottom. The title and lock symbols follow once that clip's block has closed,
 * so it no longer limits them.
 */
#include "wx/controls/mpScaleY.h"

#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotAxisLines.h"
#include "wx/controls/PlotClip.h"
#include "wx/plot/PlotTicks.h"

#include <wx/dc.h>

#include <algorithm>

mpScaleY::mpScaleY(const wxString& title, bool grid)
    : mpScale(title, grid, mpLAYER_YSCALE, 0, PlotYLabelFormat, FormatPlotYLabel) {}

void mpScaleY::Plot(wxDC& dc, mpWindow& w) {
  if (!visible_) return;
  const PlotView& view = w.GetView();
  const int width = w.WindowToDC(view.GetClientWidth());
  const int height = w.WindowToDC(view.GetClientHeight());
  const int plotTop = w.WindowToDC(view.GetMarginTop());
  const int plotBottom = w.WindowToDC(view.GetClientHeight() - view.GetMarginBottom());
  const int axisX = w.WindowToDC(view.GetMarginLeft()) - pen_.GetWidth();
  const wxColour& fg = w.GetForegroundColourTheme();
  const wxPen axisPen(fg, pen_.GetWidth(), wxPENSTYLE_SOLID);
  dc.SetPen(axisPen);
  dc.SetTextForeground(fg);
  PlotAxisLines(dc).Draw(axisPen, axisX - 1, 0, axisX - 1, height);
  {
    const PlotClip clip(dc, wxRect(0, 0, std::max(width, 1), std::max(plotBottom, 1)));
    PlotAxisLines lines(dc);
    const wxPen gridPen(w.GetGridColour(), 1, wxPENSTYLE_SOLID);

    // Rows grow downward while values grow upward, so the view's position is the value at row 0:
    // position 100, scale 2, height 240, top margin 20 and bottom margin 40 give a range from 90
    // down to 0.
    const double top = view.GetPosY() - view.GetMarginTop() / view.GetScaleY();
    const double bottom =
        view.GetPosY() - (view.GetClientHeight() - view.GetMarginBottom()) / view.GetScaleY();
    // The scale passed here is per window pixel, so the 24 DIP length is converted back from DC
    // units to match; the rows below use scaleDC instead.
    const PlotTickLayout ticks =
        LayoutYTicks(bottom, top, view.GetScaleY(), w.DCToWindow(w.DIPToDC(24)), integerTicks_);
    const double scaleDC = view.GetScaleY() * w.GetWindowToDCRatio();
    const int gridEnd = w.WindowToDC(view.GetClientWidth() - view.GetMarginRight()) - w.DIPToDC(5);
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
      const double value = ticks.values[i];
      const int row = PlotView::PixelOf((view.GetPosY() - value) * scaleDC);
      const bool labelled = ticks.IsLabelled(i);
      // Holds back only the tick and grid line; a label whose row falls outside is still drawn, as
      // far as the clip shows it.
      if (row >= plotTop && row <= plotBottom) {
        const int length = w.DIPToDC(labelled ? 5 : 3);
        lines.Draw(axisPen, axisX - length - 1, row, axisX - 1, row);
        if (grid_) lines.Draw(gridPen, axisX, row, gridEnd, row);
      }
      if (labelled) {
        const wxString text = texts_.Text(labelMode_, value, ticks.decimals);
        wxCoord tw = 0, th = 0;
        w.TextExtent(dc, text, tw, th);
        w.DrawText(dc, text, axisX - w.DIPToDC(7) - 1 - tw, row - th / 2);
      }
    }
    lines.Fill();
  }

  wxCoord tw = 0, th = 0;
  w.TextExtent(dc, name_, tw, th);
  if (w.DIPToDC(5) + th < axisX - 1) {
    // The text runs upward from y: 60 long with plot rows 20 to 200, it starts at 120 and ends at
    // 60. The max keeps its end from passing row 0, but the lower edge limit wins for a title
    // longer than the window.
    const int y = std::min(height - w.DIPToDC(5),
                           std::max(static_cast<int>(tw), (tw + plotBottom - plotTop) / 2));
    w.DrawText(dc, name_, w.DIPToDC(5), y, true);
  }
  if (lockLower_ || lockUpper_) {
    const wxString symbol = PlotLockSymbol();
    wxCoord sw = 0, sh = 0;
    w.TextExtent(dc, symbol, sw, sh);
    // In a plot too low for the symbol, the upper one moves up to the lower one's row.
    if (lockUpper_) w.DrawText(dc, symbol, w.DIPToDC(5), std::min(plotTop, plotBottom - sh - 1));
    if (lockLower_) w.DrawText(dc, symbol, w.DIPToDC(5), plotBottom - sh - 1);
  }
}
