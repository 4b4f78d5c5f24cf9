// The points of one plotted curve: x and y values of equal count, the bounds
// folded in incrementally as points arrive, the smallest step between
// consecutive y values, and a read position for a drawing pass. A y of NaN
// marks a gap in the curve.
//
// Window-free. Writers hold the series' lock (Lock/Unlock) while they append,
// replace or trim; the mutators do not lock by themselves.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

class PlotSeries {
public:
  // Appends a point, or overwrites the last one when replaceLast is set and
  // there is one. A NaN y is dropped when the last y is already NaN: gaps
  // never repeat. A first point resets the bounds.
  void AddData(double x, double y, bool replaceLast);
  // Replaces all points; the bounds are scanned anew.
  void SetData(const std::vector<double>& xs, const std::vector<double>& ys);
  // Keeps the newest n points (nothing happens when there are fewer) and
  // releases spare capacity. The y bounds keep covering the dropped points
  // until the series is empty.
  void KeepLast(std::size_t n);
  // Folds the points appended since the last scan into the bounds; reset
  // restarts the scan from the first point.
  void UpdateBounds(bool reset);

  // The value at index i; 0 out of range.
  double GetX(std::size_t i) const;
  double GetY(std::size_t i) const;
  std::size_t GetSize() const { return xs_.size(); }

  // The read position becomes the last index whose x is below x (searching
  // from the newest point), or 0.
  void Rewind(double x);
  // The point at the read position when it is below count, advancing the
  // position when advance is set.
  bool GetNextXY(double& x, double& y, std::size_t count, bool advance) {
    if (readPos_ >= count) return false;
    x = xs_[readPos_];
    y = ys_[readPos_];
    if (advance) ++readPos_;
    return true;
  }

  // The smallest non-zero step between consecutive y values, at least 1e-5;
  // 0.1 when none was found.
  double GetMinYRange() const;
  bool GetBounds(double& xmin, double& xmax, double& ymin, double& ymax) const;

  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }

private:
  void ResetEmpty();

  std::size_t scanned_ = 0;
  std::vector<double> xs_;
  std::vector<double> ys_;
  std::mutex lock_;
  std::size_t readPos_ = 0;
  bool boundsValid_ = false;
  bool minRangeFound_ = false;
  double xmin_ = -1;
  double xmax_ = 1;
  double ymin_ = -1;
  double ymax_ = 1;
  double minYRange_ = 0.1;
};
