// The x axis of a plot: axis line, ticks, optional grid, labels in one of six
// modes (numbers, decibels of frequency, seconds, minutes:seconds, elapsed
// hours:minutes:seconds, clock time), title and lock symbols.
#pragma once

#include "wx/controls/mpLayer.h"
#include "wx/plot/PlotTicks.h"

class PlotAxisLines;

class mpScaleX : public mpLayer {
public:
  mpScaleX(const wxString& title = "X", bool grid = false);

  void Plot(wxDC& dc, mpWindow& w) override;

  // 0 plain numbers, 1 decibels of frequency, 2 seconds, 3 minutes:seconds,
  // 4 hours:minutes:seconds of elapsed time, 5 local clock time.
  void SetLabelMode(int mode);
  int GetLabelMode() const { return labelMode_; }
  const wxString& GetLabelFormat() const { return labelFormat_; }
  void SetGrid(bool grid) { grid_ = grid; }
  bool GetGrid() const { return grid_; }
  void SetLockSymbols(bool lower, bool upper) {
    lockLower_ = lower;
    lockUpper_ = upper;
  }
  bool GetLockLower() const { return lockLower_; }
  bool GetLockUpper() const { return lockUpper_; }

private:
  void PlotCoarse(wxDC& dc, PlotAxisLines& lines, mpWindow& w, int axisY, int right, double lo,
                  double hi);
  void PlotFine(wxDC& dc, PlotAxisLines& lines, mpWindow& w, int axisY, int right, double lo,
                double hi);
  void PlotTick(PlotAxisLines& lines, mpWindow& w, int column, int axisY, bool labelled);
  wxString Label(double value, int decimals, bool coarse);

  bool grid_;
  bool lockLower_ = false;
  bool lockUpper_ = false;
  int labelMode_ = 3;
  wxString labelFormat_;
  PlotLabelTexts texts_{FormatPlotXLabel};
};
