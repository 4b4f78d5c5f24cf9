#include "wx/plot/PlotSeries.h"

#include "dll/DebugLog.h"

#include <algorithm>
#include <cmath>

void PlotSeries::Append(double x, double y) {
  const std::size_t k = first_ + size_;
  if (k == blocks_.size() * kBlockPoints) {
    // Left unwritten: its pages cost memory only as points arrive.
    blocks_.push_back(std::make_unique_for_overwrite<PlotPoint[]>(kBlockPoints));
  }
  if (size_ > 0 && !(x >= At(size_ - 1).x)) {  // also a NaN x
    ordered_ = false;
    orderedFrom_ = size_;
  }
  if (std::isnan(x)) orderedFrom_ = size_ + 1;
  blocks_[k >> kBlockShift][k & (kBlockPoints - 1)] = {x, y};
  ++size_;
  if (limit_ > 0 && size_ > limit_ + kBlockPoints) KeepLast(limit_);
}

void PlotSeries::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  first_ = 0;
  size_ = 0;
  ordered_ = true;
  orderedFrom_ = 0;
  dropped_ = 0;
  ++resets_;
}

void PlotSeries::AddData(double x, double y, bool replaceLast) {
  if (replaceLast && size_ > 0) {
    if (size_ > 1 && !(x >= At(size_ - 2).x)) {
      ordered_ = false;
      orderedFrom_ = size_ - 1;
    }
    if (std::isnan(x)) orderedFrom_ = size_;
    At(size_ - 1) = {x, y};
    ++overwrites_;
    if (scanned_ > 0) --scanned_;  // the overwritten point is scanned again
  } else {
    if (std::isnan(y) && size_ > 0 && std::isnan(At(size_ - 1).y)) return;
    Append(x, y);
  }
  if (size_ == 1) UpdateBounds(true);
}

void PlotSeries::SetData(const std::vector<double>& xs, const std::vector<double>& ys) {
  Clear();
  if (xs.size() != ys.size()) {
    VM_LOG(0, "wxMathPlot error: X and Y vector are not of the same length! x="
                  << xs.size() << " y=" << ys.size());
    ResetEmpty();
    return;
  }
  for (std::size_t i = 0; i < xs.size(); ++i) Append(xs[i], ys[i]);
  UpdateBounds(true);
}

void PlotSeries::KeepLast(std::size_t n) {
  if (size_ < n) return;
  readPos_ = 0;
  if (n == 0) {
    Clear();
    UpdateBounds(true);
    return;
  }
  const std::size_t dropped = size_ - n;
  dropped_ += dropped;
  orderedFrom_ = orderedFrom_ > dropped ? orderedFrom_ - dropped : 0;
  first_ += dropped;
  size_ = n;
  const std::size_t freed = first_ >> kBlockShift;
  blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(freed));
  first_ &= kBlockPoints - 1;
  // A scan restarted from the first point would find nothing new in the
  // points already scanned: the y bounds and the minimum step only ever
  // widen or shrink to cover them, and both are kept. So only the x minimum
  // restarts, and the scan goes on where it was.
  xmin_ = At(0).x;
  scanned_ = scanned_ > dropped ? scanned_ - dropped : 0;
  UpdateBounds(scanned_ == 0);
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
  if (size_ == 0) {
    ResetEmpty();
    return;
  }
  if (reset) {
    scanned_ = 0;
    xmin_ = At(0).x;
  }
  xmax_ = At(size_ - 1).x;
  double previous = scanned_ > 0 ? At(scanned_ - 1).y : 0;
  for (std::size_t i = scanned_; i < size_; ++i) {
    const double y = At(i).y;
    if (!boundsValid_) {
      ymin_ = ymax_ = y;
      boundsValid_ = !std::isnan(y);
    } else {
      if (y < ymin_) ymin_ = y;
      if (y > ymax_) ymax_ = y;
    }
    if (i > 0) {
      const double d = std::fabs(previous - y);
      if (d > 0 && (!minRangeFound_ || d < minYRange_)) {  // NaN never compares
        minYRange_ = d;
        minRangeFound_ = true;
      }
    }
    previous = y;
  }
  scanned_ = size_;
}

void PlotSeries::Rewind(double x) {
  // With x never falling, the points below x are the ones before the first
  // that is not, and the search from the newest point stops at the last of
  // them: found by halving instead of a walk over all the visible points
  // (bench_plot_render, BM_RenderGrid). A series whose x once fell (a clock
  // step back) is halved within its newest ordered run when x lies inside
  // it: the walk would stop there too (bench_gui_tick: a tenth of the GUI
  // thread walked 10 curves a plot).
  const std::size_t from = ordered_ ? 0 : orderedFrom_;
  if (ordered_ || (from < size_ && At(from).x < x)) {
    std::size_t low = from, high = size_;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (At(middle).x < x) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    readPos_ = low > 0 ? low - 1 : 0;
    return;
  }
  // Downward from the newest point, a block's array at a time; the ordered
  // run holds no x below this one.
  std::size_t end = std::min(size_, from);
  while (end > 1) {
    const std::size_t k = end - 1 + first_;
    const std::size_t inBlock = (k & (kBlockPoints - 1)) + 1;  // points of this block up to end
    const std::size_t begin = end > inBlock ? end - inBlock : 0;
    const PlotPoint* block =
        &blocks_[k >> kBlockShift][(k & (kBlockPoints - 1)) + 1 - (end - begin)];
    for (std::size_t j = end - begin; j-- > 0;) {
      const std::size_t i = begin + j;
      if (i == 0) break;
      if (block[j].x < x) {
        readPos_ = i;
        return;
      }
    }
    end = begin;
  }
  readPos_ = 0;
}

const PlotPoint* PlotSeries::Contiguous(std::size_t i, std::size_t& n) const {
  if (i >= size_) {
    n = 0;
    return nullptr;
  }
  const std::size_t k = i + first_;
  n = std::min(kBlockPoints - (k & (kBlockPoints - 1)), size_ - i);
  return &blocks_[k >> kBlockShift][k & (kBlockPoints - 1)];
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
