// The x axis of a plot: axis line, ticks, optional grid, labels in one of six
// modes (numbers, decibels of frequency, seconds, minutes:seconds, elapsed
// hours:minutes:seconds, clock time), title and lock symbols.
#pragma once

#include "wx/controls/mpScale.h"

class PlotAxisLines;

// Label modes (SetLabelMode): 0 plain numbers, 1 decibels of frequency,
// 2 seconds, 3 minutes:seconds (the default), 4 hours:minutes:seconds of
// elapsed time, 5 local clock time.
class mpScaleX : public mpScale {
public:
  mpScaleX(const wxString& title = "X", bool grid = false);

  void Plot(wxDC& dc, mpWindow& w) override;

private:
  void PlotCoarse(wxDC& dc, PlotAxisLines& lines, mpWindow& w, int axisY, int right, double lo,
                  double hi);
  void PlotFine(wxDC& dc, PlotAxisLines& lines, mpWindow& w, int axisY, int right, double lo,
                double hi);
  void PlotTick(PlotAxisLines& lines, mpWindow& w, int column, int axisY, bool labelled);
  wxString Label(double value, int decimals, bool coarse);
};
