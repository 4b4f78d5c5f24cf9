#include "wx/controls/PlotView.h"

#include <algorithm>
#include <cmath>
#include <limits>

int PlotView::PixelOf(double position) {
  // Repeated zooming or a tiny locked range push positions far beyond any
  // screen; converting those to int unclamped would be undefined.
  if (!(position > -kPixelLimit)) return static_cast<int>(-kPixelLimit);
  if (position > kPixelLimit) return static_cast<int>(kPixelLimit);
  return static_cast<int>(position);
}

bool PlotView::SetClientSize(int width, int height) {
  if (width == clientWidth_ && height == clientHeight_) return false;
  clientWidth_ = width;
  clientHeight_ = height;
  return true;
}

void PlotView::SetMargins(int top, int right, int bottom, int left) {
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
  marginLeft_ = left;
}

namespace {
// A margin pair is dropped when the area left between them would be empty or
// too small beside them (ratio of margins to the remaining area).
bool PlotViewMarginsFit(int client, int sum, double maxRatio) {
  const int rest = client - sum;
  if (rest <= 0) return false;
  return static_cast<double>(sum) / rest <= maxRatio;
}
}  // namespace

int PlotView::GetMarginTop() const {
  return PlotViewMarginsFit(clientHeight_, marginTop_ + marginBottom_, 0.8) ? marginTop_ : 0;
}
int PlotView::GetMarginBottom() const {
  return PlotViewMarginsFit(clientHeight_, marginTop_ + marginBottom_, 0.8) ? marginBottom_ : 0;
}
int PlotView::GetMarginLeft() const {
  return PlotViewMarginsFit(clientWidth_, marginLeft_ + marginRight_, 0.5) ? marginLeft_ : 0;
}
int PlotView::GetMarginRight() const {
  return PlotViewMarginsFit(clientWidth_, marginLeft_ + marginRight_, 0.5) ? marginRight_ : 0;
}
int PlotView::GetPlotWidth() const { return clientWidth_ - GetMarginLeft() - GetMarginRight(); }
int PlotView::GetPlotHeight() const { return clientHeight_ - GetMarginTop() - GetMarginBottom(); }

int PlotView::XToScreen(double x) const { return PixelOf((x - posX_) * scaleX_); }
int PlotView::YToScreen(double y) const { return PixelOf((posY_ - y) * scaleY_); }
double PlotView::ScreenToX(int column) const { return column / scaleX_ + posX_; }
double PlotView::ScreenToY(int row) const { return posY_ - row / scaleY_; }

void PlotView::SetKeptYRange(double ymin, double ymax) {
  keptYMin_ = ymin;
  keptYMax_ = ymax;
}

bool PlotView::IsLocked(AxisEnd end) const {
  switch (end) {
    case AxisEnd::XMin: return lockXMin_;
    case AxisEnd::XMax: return lockXMax_;
    case AxisEnd::YMin: return lockYMin_;
    case AxisEnd::YMax: return lockYMax_;
  }
  return false;
}

void PlotView::SetLocked(AxisEnd end, bool locked) {
  switch (end) {
    case AxisEnd::XMin: lockXMin_ = locked; break;
    case AxisEnd::XMax: lockXMax_ = locked; break;
    case AxisEnd::YMin: lockYMin_ = locked; break;
    case AxisEnd::YMax: lockYMax_ = locked; break;
  }
  if (end == AxisEnd::XMin || end == AxisEnd::XMax) {
    RefreshXView();
  } else {
    RefreshYView();
  }
}

double PlotView::GetLockValue(AxisEnd end) const {
  switch (end) {
    case AxisEnd::XMin: return lockValueXMin_;
    case AxisEnd::XMax: return lockValueXMax_;
    case AxisEnd::YMin: return lockValueYMin_;
    case AxisEnd::YMax: return lockValueYMax_;
  }
  return 0;
}

void PlotView::SetLockValue(AxisEnd end, double value) {
  switch (end) {
    case AxisEnd::XMin: lockValueXMin_ = value; break;
    case AxisEnd::XMax: lockValueXMax_ = value; break;
    case AxisEnd::YMin: lockValueYMin_ = value; break;
    case AxisEnd::YMax: lockValueYMax_ = value; break;
  }
}

void PlotView::FitLimits(bool lowLocked, bool highLocked, double& lo, double& hi) const {
  // One locked end beyond the requested other end: show a sliver beside the
  // locked value rather than an inverted range.
  if (lowLocked && !highLocked && lo > hi) hi = lo + std::fabs(lo) * 0.01;
  if (!lowLocked && highLocked && lo > hi) lo = hi - std::fabs(hi) * 0.01;
}

bool PlotView::FitX(double xmin, double xmax) {
  double lo = lockXMin_ ? lockValueXMin_ : xmin;
  double hi = lockXMax_ ? lockValueXMax_ : xmax;
  FitLimits(lockXMin_, lockXMax_, lo, hi);
  int width = GetPlotWidth();
  if (width <= 0) width = 1;
  double span = hi - lo;
  if (!(span > 0.01)) span = 0.01;  // also a NaN span
  scaleX_ = width / span;
  posX_ = lo - GetMarginLeft() / scaleX_;
  StoreViewRange(true, false);
  return true;
}

bool PlotView::FitY(double ymin, double ymax) {
  double lo = lockYMin_ ? lockValueYMin_ : ymin;
  double hi = lockYMax_ ? lockValueYMax_ : ymax;
  FitLimits(lockYMin_, lockYMax_, lo, hi);
  int height = GetPlotHeight();
  if (height <= 0) height = 1;
  double span = hi - lo;
  if ((autoScaleY_ && !lockYMin_ && !lockYMax_ && span < minYSpan_) || span == 0) {
    hi += (minYSpan_ - span) / 2;
    span = minYSpan_;
  }
  const double oldScale = scaleY_;
  const double oldPos = posY_;
  scaleY_ = height / span;
  posY_ = GetMarginTop() / scaleY_ + hi;
  StoreViewRange(false, autoScaleY_);
  return scaleY_ != oldScale || posY_ != oldPos;
}

double PlotView::YFitShift(double ymin, double ymax) const {
  PlotView fitted = *this;
  fitted.FitY(ymin, ymax);
  const double top = GetMarginTop();
  const double bottom = clientHeight_ - GetMarginBottom();
  // The values at the ends of the plot area now, and their rows once fitted.
  const double topValue = posY_ - top / scaleY_;
  const double bottomValue = posY_ - bottom / scaleY_;
  const double topShift = std::fabs((fitted.posY_ - topValue) * fitted.scaleY_ - top);
  const double bottomShift = std::fabs((fitted.posY_ - bottomValue) * fitted.scaleY_ - bottom);
  const double shift = std::max(topShift, bottomShift);
  return std::isnan(shift) ? std::numeric_limits<double>::infinity() : shift;
}

void PlotView::StoreViewRange(bool x, bool y) {
  if (x) {
    keptXMin_ = GetMarginLeft() / scaleX_ + posX_;
    keptXMax_ = (clientWidth_ - GetMarginRight()) / scaleX_ + posX_;
  }
  if (y) {
    keptYMin_ = posY_ - (clientHeight_ - GetMarginBottom()) / scaleY_;
    keptYMax_ = posY_ - GetMarginTop() / scaleY_;
  }
}

bool PlotView::RefreshXView() {
  return FitX(GetMarginLeft() / scaleX_ + posX_,
              (clientWidth_ - GetMarginRight()) / scaleX_ + posX_);
}

bool PlotView::RefreshYView() {
  return FitY(posY_ - (clientHeight_ - GetMarginBottom()) / scaleY_,
              posY_ - GetMarginTop() / scaleY_);
}

bool PlotView::GetDataBounds(std::span<const PlotDataBounds> series, double& xmin, double& xmax,
                             double& ymin, double& ymax) {
  minYSpan_ = 0.1;
  bool any = false;
  for (const PlotDataBounds& b : series) {
    double r = b.minYRange * (fitted_ ? 3 : 1);
    double lo = b.ymin;
    double hi = b.ymax;
    if (r > hi - lo) {
      const double centre = (lo + hi) / 2;
      lo = centre - r / 2;
      hi = centre + r / 2;
    }
    if (!any) {
      minYSpan_ = r;
      xmin = b.xmin;
      xmax = b.xmax;
      ymin = lo;
      ymax = hi;
    } else {
      minYSpan_ = std::min(minYSpan_, r);
      xmin = std::min(xmin, b.xmin);
      xmax = std::max(xmax, b.xmax);
      ymin = std::min(ymin, lo);
      ymax = std::max(ymax, hi);
    }
    any = true;
  }
  if (lockXMin_) xmin = lockValueXMin_;
  if (lockXMax_) xmax = lockValueXMax_;
  if (lockYMin_) ymin = lockValueYMin_;
  if (lockYMax_) ymax = lockValueYMax_;
  return any;
}

bool PlotView::Fit(std::span<const PlotDataBounds> series) {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  GetDataBounds(series, xmin, xmax, ymin, ymax);
  fitted_ = true;
  FitX(xmin, xmax);
  FitY(ymin, ymax);
  return true;
}

void PlotView::UnlockAll() {
  // All four flags go before either axis is refitted: refitting with the
  // other end of an axis still locked would snap it back to its lock value
  // and undo the zoom.
  lockXMin_ = lockXMax_ = lockYMin_ = lockYMax_ = false;
  RefreshXView();
  RefreshYView();
}

bool PlotView::Zoom(int px, int py, double factor) {
  if (px == -1 && py == -1) {
    px = GetMarginLeft() + GetPlotWidth() / 2;
    py = GetMarginTop() + GetPlotHeight() / 2;
  }
  const double oldX = scaleX_;
  const double oldY = scaleY_;
  scaleX_ = oldX * factor;
  scaleY_ = oldY * factor;
  posX_ = posX_ + px / oldX - px / scaleX_;
  posY_ = posY_ - py / oldY + py / scaleY_;
  StoreViewRange(true, autoScaleY_);
  fitted_ = false;
  UnlockAll();
  return true;
}

bool PlotView::ZoomIn(int px, int py) { return Zoom(px, py, 1.5); }
bool PlotView::ZoomOut(int px, int py) { return Zoom(px, py, 1 / 1.5); }

bool PlotView::ZoomRect(int x1, int y1, int x2, int y2) {
  fitted_ = false;
  const double ax = ScreenToX(x1), bx = ScreenToX(x2);
  const double ay = ScreenToY(y1), by = ScreenToY(y2);
  UnlockAll();
  FitX(std::min(ax, bx), std::max(ax, bx));
  FitY(std::min(ay, by), std::max(ay, by));
  return true;
}

bool PlotView::ZoomX(int px, double factor) {
  if (!(factor > 0)) return false;
  const double old = scaleX_;
  scaleX_ = old * factor;
  posX_ = posX_ + px / old - px / scaleX_;
  StoreViewRange(true, false);
  fitted_ = false;
  lockXMin_ = lockXMax_ = false;
  return true;
}

bool PlotView::SetXEnd(double x) {
  const double pos = x - clientWidth_ / scaleX_;
  if (pos == posX_ && !std::isnan(pos) && !std::isnan(posX_)) return false;
  posX_ = pos;
  StoreViewRange(true, false);
  return true;
}

bool PlotView::SetXZoom(double width) {
  int plotWidth = GetPlotWidth();
  if (plotWidth <= 0) plotWidth = 1;
  const double s = plotWidth / (width <= 0 ? 1 : width);
  const int rightColumn = clientWidth_ - GetMarginRight();
  const double rightX = rightColumn / scaleX_ + posX_;
  scaleX_ = s - s / 100;
  posX_ = rightX - rightColumn / scaleX_;
  StoreViewRange(true, false);
  fitted_ = true;
  return true;
}

bool PlotView::SetXPan(double fraction, std::span<const PlotDataBounds> series) {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  GetDataBounds(series, xmin, xmax, ymin, ymax);
  return SetXPan(fraction, xmin, xmax);
}

bool PlotView::SetXPan(double fraction, double xmin, double xmax) {
  if (lockXMin_) xmin = lockValueXMin_;
  if (lockXMax_) xmax = lockValueXMax_;
  const double low = xmin - GetMarginLeft() / scaleX_;
  const double high = xmax - (clientWidth_ - GetMarginRight()) / scaleX_;
  posX_ = low + (high - low) * fraction;
  StoreViewRange(true, false);
  return true;
}

bool PlotView::RestoreKeptView() {
  FitX(keptXMin_, keptXMax_);
  FitY(keptYMin_, keptYMax_);
  return true;
}

void PlotView::Pan(int dx, int dy) {
  const double shiftX = dx / scaleX_;
  const double shiftY = dy / scaleY_;
  posX_ -= shiftX;
  posY_ += shiftY;
  keptXMin_ -= shiftX;
  keptXMax_ -= shiftX;
  keptYMin_ += shiftY;
  keptYMax_ += shiftY;
}
