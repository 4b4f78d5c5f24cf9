// The y axis of a plot: axis line, ticks, optional grid, labels (plain or
// decibels), the title read upward, and lock symbols.
#pragma once

#include "wx/controls/mpLayer.h"
#include "wx/plot/PlotTicks.h"

class mpScaleY : public mpLayer {
public:
  mpScaleY(const wxString& title = "Y", bool grid = false);

  void Plot(wxDC& dc, mpWindow& w) override;

  // 1 decibels, any other value plain numbers.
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
  // Whole-number steps without decimals, for integer-valued graphs.
  void SetIntegerTicks(bool on) { integerTicks_ = on; }
  bool GetIntegerTicks() const { return integerTicks_; }

private:
  bool grid_;
  bool lockLower_ = false;
  bool lockUpper_ = false;
  bool integerTicks_ = false;
  int labelMode_ = 0;
  wxString labelFormat_;
  PlotLabelTexts texts_{FormatPlotYLabel};
};
