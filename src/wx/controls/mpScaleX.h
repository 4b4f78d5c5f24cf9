// The x axis of a plot: axis line, ticks, optional grid, labels in one of six
// modes (numbers, decibels of frequency, seconds, minutes:seconds, elapsed
// hours:minutes:seconds, clock time), title and lock symbols.
#pragma once

#include "wx/controls/PlotDrawnLabels.h"
#include "wx/controls/mpScale.h"

#include <wx/pen.h>

class PlotAxisLines;

// Label modes (SetLabelMode): 0 plain numbers, 1 decibels of frequency,
// 2 seconds, 3 minutes:seconds (the default), 4 hours:minutes:seconds of
// elapsed time, 5 local clock time.
class mpScaleX : public mpScale {
public:
  mpScaleX(const wxString& title = "X", bool grid = false);

  void Plot(wxDC& dc, mpWindow& w) override;

private:
  class Clip;
  // What every tick of a render draws with.
  struct TickPens {
    wxPen tick;
    wxPen grid;
    int shortLength;
    int longLength;
    int top;  // of the grid lines
  };
  void PlotCoarse(wxDC& dc, PlotAxisLines& lines, Clip& clip, const TickPens& pens, mpWindow& w,
                  int axisY, int right, double lo, double hi);
  void PlotFine(wxDC& dc, PlotAxisLines& lines, Clip& clip, const TickPens& pens, mpWindow& w,
                int axisY, int right, double lo, double hi);
  void PlotTick(PlotAxisLines& lines, Clip& clip, const TickPens& pens, int column, int axisY,
                bool labelled);
  PlotDrawnLabels::Label& Label(double value, int decimals, bool coarse);
  int Width(PlotDrawnLabels::Label& label, mpWindow& w, wxDC& dc);
  // Draws a label with its top left corner at (x, y).
  void Draw(PlotDrawnLabels::Label& label, Clip& clip, mpWindow& w, wxDC& dc, int x, int y);

  PlotDrawnLabels labels_;
  PlotDrawnLabels::Label title_;
};
