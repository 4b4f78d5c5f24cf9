// The view of one plot: how data coordinates map to window pixels, the
// margins around the plot area, the axis-end locks, fitting, zooming and
// panning. Window-free: the plot window hands it the client size, the margins
// and the bounds of its data series, and redraws when an operation reports a
// change.
#pragma once

#include <span>

// The bounds of one data series that reported valid bounds, with the smallest
// y range it wants to be shown at.
struct PlotDataBounds {
  double xmin = 0;
  double xmax = 0;
  double ymin = 0;
  double ymax = 0;
  double minYRange = 0.1;
};

class PlotView {
public:
  enum class AxisEnd { XMin, XMax, YMin, YMax };

  // Screen positions lie within this many pixels of the window's origin:
  // further out nothing is visible, and an int must still hold them.
  static constexpr double kPixelLimit = 1e6;
  // A pixel position from a double: clamped to ±kPixelLimit, then truncated
  // toward zero; NaN lands at -kPixelLimit, outside any plot area.
  static int PixelOf(double position);

  // Client size in window pixels; true when it differed from the stored one.
  bool SetClientSize(int width, int height);
  int GetClientWidth() const { return clientWidth_; }
  int GetClientHeight() const { return clientHeight_; }

  // The margins as set; the getters below read a margin as 0 while the plot
  // area would be too small for it.
  void SetMargins(int top, int right, int bottom, int left);
  int GetMarginTop() const;
  int GetMarginBottom() const;
  int GetMarginLeft() const;
  int GetMarginRight() const;
  // Width and height of the plot area (may be 0 or negative).
  int GetPlotWidth() const;
  int GetPlotHeight() const;

  double GetScaleX() const { return scaleX_; }
  double GetScaleY() const { return scaleY_; }
  double GetPosX() const { return posX_; }
  double GetPosY() const { return posY_; }
  int XToScreen(double x) const;
  int YToScreen(double y) const;
  double ScreenToX(int column) const;
  double ScreenToY(int row) const;

  // The data range kept to be restored after a resize; the kept y range is
  // also the target of automatic y scaling.
  double GetKeptXMin() const { return keptXMin_; }
  double GetKeptXMax() const { return keptXMax_; }
  double GetKeptYMin() const { return keptYMin_; }
  double GetKeptYMax() const { return keptYMax_; }
  void SetKeptYRange(double ymin, double ymax);

  bool IsLocked(AxisEnd end) const;
  // Sets the lock flag of one end and refits that axis to what it shows now.
  void SetLocked(AxisEnd end, bool locked);
  double GetLockValue(AxisEnd end) const;
  void SetLockValue(AxisEnd end, double value);

  bool GetAutoScaleY() const { return autoScaleY_; }
  void SetAutoScaleY(bool on) { autoScaleY_ = on; }
  bool GetSmoothedScaling() const { return smoothed_; }
  void SetSmoothedScaling(bool on) { smoothed_ = on; }
  bool IsFitted() const { return fitted_; }
  double GetMinYSpan() const { return minYSpan_; }
  void SetMinYSpan(double span) { minYSpan_ = span; }

  // How far, in window pixels, FitY(ymin, ymax) would move the rows of the
  // plot area: the larger shift of its top and bottom rows (the mapping is
  // linear, so no row moves further). NaN ends give infinity.
  double YFitShift(double ymin, double ymax) const;

  // The operations below return whether the view changed (the window is then
  // drawn again).
  bool FitX(double xmin, double xmax);
  bool FitY(double ymin, double ymax);
  void StoreViewRange(bool x, bool y);
  bool RefreshXView();
  bool RefreshYView();
  // The union of the series' bounds, each widened to its minimum y range
  // (three times that while fitted), locked ends replaced by their lock
  // values; also sets the minimum y span. False when no series contributed;
  // the outputs then keep what they held, apart from locked ends.
  bool GetDataBounds(std::span<const PlotDataBounds> series, double& xmin, double& xmax,
                     double& ymin, double& ymax);
  bool Fit(std::span<const PlotDataBounds> series);
  // Zoom by 1.5 about a window point; (-1, -1) means the centre of the plot
  // area. Clears all four axis-end locks.
  bool ZoomIn(int px, int py);
  bool ZoomOut(int px, int py);
  // Shows the data between two window points; clears the locks.
  bool ZoomRect(int x1, int y1, int x2, int y2);
  // Scales x alone by factor (above 1 zooms in) about window column px, the
  // data x there staying in place; clears the x locks.
  bool ZoomX(int px, double factor);
  // Puts data x at the window's right edge without changing the zoom.
  bool SetXEnd(double x);
  // Shows about width data units, keeping the data at the right edge of the
  // plot area in place.
  bool SetXZoom(double width);
  // 0 puts the first data x at the left edge of the plot area, 1 the last at
  // its right edge.
  bool SetXPan(double fraction, std::span<const PlotDataBounds> series);
  // The same within the data range xmin .. xmax given (the x locks still
  // replace its ends): windows that show one time span pan alike.
  bool SetXPan(double fraction, double xmin, double xmax);
  // Moves the view with a drag of (dx, dy) window pixels: what was under the
  // pointer stays under it. The kept ranges move along.
  void Pan(int dx, int dy);
  // After a resize: shows the kept ranges again.
  bool RestoreKeptView();

private:
  bool Zoom(int px, int py, double factor);
  void UnlockAll();
  void FitLimits(bool lowLocked, bool highLocked, double& lo, double& hi) const;

  int clientWidth_ = 64;
  int clientHeight_ = 64;
  int marginTop_ = 0;
  int marginRight_ = 0;
  int marginBottom_ = 0;
  int marginLeft_ = 0;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  double posX_ = 0;
  double posY_ = 0;
  double keptXMin_ = 0;
  double keptXMax_ = 0;
  double keptYMin_ = 0;
  double keptYMax_ = 0;
  bool lockXMin_ = false;
  bool lockXMax_ = false;
  bool lockYMin_ = false;
  bool lockYMax_ = false;
  double lockValueXMin_ = 0;
  double lockValueXMax_ = 10;
  double lockValueYMin_ = -2;
  double lockValueYMax_ = 2;
  bool autoScaleY_ = true;
  bool smoothed_ = true;
  bool fitted_ = true;
  double minYSpan_ = 0.1;
};
