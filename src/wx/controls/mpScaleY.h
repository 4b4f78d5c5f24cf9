// The y axis of a plot: axis line, ticks, optional grid, labels (plain or
// decibels), the title read upward, and lock symbols.
#pragma once

#include "wx/controls/mpScale.h"

// Label modes (SetLabelMode): 1 decibels, any other value plain numbers
// (0, the default).
class mpScaleY : public mpScale {
public:
  mpScaleY(const wxString& title = "Y", bool grid = false);

  void Plot(wxDC& dc, mpWindow& w) override;
  // Whole-number steps without decimals, for integer-valued graphs.
  void SetIntegerTicks(bool on) { integerTicks_ = on; }
  bool GetIntegerTicks() const { return integerTicks_; }

private:
  bool integerTicks_ = false;
};
