// What the x and y scales of a plot share: the title (the layer's name), the
// grid switch, the label mode with its format text, the lock symbols shown at
// the locked ends, and the label texts kept per scale.
#pragma once

#include "wx/controls/mpLayer.h"
#include "wx/plot/PlotTicks.h"

class mpScale : public mpLayer {
public:
  // The modes a scale takes are its own (mpScaleX, mpScaleY).
  void SetLabelMode(int mode) {
    labelMode_ = mode;
    labelFormat_ = formatOf_(mode);
  }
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

protected:
  // The format text of a mode, and the label of a value in a mode.
  using FormatOf = wxString (*)(int mode);
  mpScale(const wxString& title, bool grid, mpLayerKind kind, int mode, FormatOf formatOf,
          PlotLabelTexts::Format label)
      : grid_(grid), texts_(label), formatOf_(formatOf) {
    name_ = title;
    kind_ = kind;
    SetLabelMode(mode);
  }

  bool grid_;
  bool lockLower_ = false;
  bool lockUpper_ = false;
  int labelMode_ = 0;
  wxString labelFormat_;
  PlotLabelTexts texts_;

private:
  FormatOf formatOf_;
};
