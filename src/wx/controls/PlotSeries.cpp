#include "wx/controls/PlotSeries.h"

#include "dll/DebugLog.h"

#include <algorithm>
#include <cmath>

void PlotSeries::AddData(double x, double y, bool replaceLast) {
  if (replaceLast && !xs_.empty()) {
    xs_.back() = x;
    ys_.back() = y;
    if (scanned_ > 0) --scanned_;  // the overwritten point is scanned again
  } else {
    if (std::isnan(y) && !ys_.empty() && std::isnan(ys_.back())) return;
    xs_.push_back(x);
    ys_.push_back(y);
  }
  if (xs_.size() == 1) UpdateBounds(true);
}

void PlotSeries::SetData(const std::vector<double>& xs, const std::vector<double>& ys) {
  xs_ = xs;
  ys_ = ys;
  UpdateBounds(true);
}

void PlotSeries::KeepLast(std::size_t n) {
  if (xs_.size() < n) return;
  const auto drop = static_cast<std::ptrdiff_t>(xs_.size() - n);
  xs_.erase(xs_.begin(), xs_.begin() + drop);
  ys_.erase(ys_.begin(), ys_.begin() + drop);
  xs_.shrink_to_fit();
  ys_.shrink_to_fit();
  readPos_ = 0;
  UpdateBounds(true);
}

void PlotSeries::ResetEmpty() {
  xmin_ = -1;
  xmax_ = 1;
  ymin_ = -1;
  ymax_ = 1;
  minYRange_ = 0.1;
  boundsValid_ = false;
  minRangeFound_ = false;
  readPos_ = 0;
  scanned_ = 0;
}

void PlotSeries::UpdateBounds(bool reset) {
  if (xs_.size() != ys_.size()) {
    VM_LOG(0, "wxMathPlot error: X and Y vector are not of the same length! x="
                  << xs_.size() << " y=" << ys_.size());
    ResetEmpty();
    return;
  }
  if (xs_.empty()) {
    ResetEmpty();
    return;
  }
  if (reset) {
    scanned_ = 0;
    xmin_ = xs_.front();
  }
  xmax_ = xs_.back();
  const std::size_t size = ys_.size();
  for (std::size_t i = scanned_; i < size; ++i) {
    const double y = ys_[i];
    if (!boundsValid_) {
      ymin_ = ymax_ = y;
      boundsValid_ = !std::isnan(y);
    } else {
      if (y < ymin_) ymin_ = y;
      if (y > ymax_) ymax_ = y;
    }
    if (i > 0) {
      const double d = std::fabs(ys_[i - 1] - y);
      if (d > 0 && (!minRangeFound_ || d < minYRange_)) {  // NaN never compares
        minYRange_ = d;
        minRangeFound_ = true;
      }
    }
  }
  scanned_ = size;
}

double PlotSeries::GetX(std::size_t i) const { return i < xs_.size() ? xs_[i] : 0; }
double PlotSeries::GetY(std::size_t i) const { return i < ys_.size() ? ys_[i] : 0; }

void PlotSeries::Rewind(double x) {
  std::size_t i = xs_.size();
  while (i > 1) {
    --i;
    if (xs_[i] < x) {
      readPos_ = i;
      return;
    }
  }
  readPos_ = 0;
}

double PlotSeries::GetMinYRange() const {
  if (minYRange_ <= 0) return 0.1;
  return std::max(minYRange_, 1e-5);
}

bool PlotSeries::GetBounds(double& xmin, double& xmax, double& ymin, double& ymax) const {
  xmin = xmin_;
  xmax = xmax_;
  ymin = ymin_;
  ymax = ymax_;
  return boundsValid_;
}
