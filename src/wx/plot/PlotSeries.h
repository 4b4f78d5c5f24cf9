// The points of one plotted curve, the bounds folded in incrementally as
// points arrive, the smallest step between consecutive y values, and a read
// position for a drawing pass. A y of NaN marks a gap in the curve.
//
// Points live in fixed blocks: appending never moves what is stored, trimming
// the oldest points frees whole blocks, and no block is touched before it is
// written, so a long live series costs little more than its 16 bytes a point.
//
// Window-free. Writers hold the series' lock (Lock/Unlock) while they append,
// replace or trim; the mutators do not lock by themselves.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

struct PlotPoint {
  double x;
  double y;
};

class PlotSeries {
public:
  static constexpr std::size_t kBlockShift = 10;
  static constexpr std::size_t kBlockPoints = std::size_t{1} << kBlockShift;

  // Appends a point, or overwrites the last one when replaceLast is set and
  // there is one. A NaN y is dropped when the last y is already NaN: gaps
  // never repeat. A first point resets the bounds.
  void AddData(double x, double y, bool replaceLast);
  // Replaces all points; the bounds are scanned anew. Unequal lengths are
  // logged and leave the series empty.
  void SetData(const std::vector<double>& xs, const std::vector<double>& ys);
  // Keeps the newest n points (nothing happens when there are fewer) and
  // frees the blocks that held only older ones. The y bounds keep covering the
  // dropped points until the series is empty.
  void KeepLast(std::size_t n);
  // At most about n points are kept (0: no bound): past n and one block
  // more, an append drops the oldest points down to n, so a series stays
  // bounded whatever trims its owner makes (or misses).
  void SetPointLimit(std::size_t n) { limit_ = n; }
  std::size_t GetPointLimit() const { return limit_; }
  // Folds the points appended since the last scan into the bounds; reset
  // restarts the scan from the first point.
  void UpdateBounds(bool reset);

  // The value at index i; 0 out of range.
  double GetX(std::size_t i) const { return i < size_ ? At(i).x : 0; }
  double GetY(std::size_t i) const { return i < size_ ? At(i).y : 0; }
  std::size_t GetSize() const { return size_; }

  // The read position becomes the last index whose x is below x (searching
  // from the newest point), or 0.
  void Rewind(double x);
  std::size_t GetReadPosition() const { return readPos_; }
  // The point at the read position when it is below count, advancing the
  // position when advance is set.
  bool GetNextXY(double& x, double& y, std::size_t count, bool advance) {
    if (readPos_ >= count || readPos_ >= size_) return false;
    const PlotPoint& p = At(readPos_);
    x = p.x;
    y = p.y;
    if (advance) ++readPos_;
    return true;
  }
  // The points from index i on that lie in one block (at least one when i is
  // below the size); n receives their count.
  const PlotPoint* Contiguous(std::size_t i, std::size_t& n) const;

  // For a reader that keeps what it derived from the points (PlotColumnCache):
  // whether no x fell (nor was NaN) since the series was last empty; the
  // number of points ever dropped from the front since the series was last
  // emptied or replaced, so point i is point i + Dropped() of that run; how
  // often the series was emptied or replaced; and how often its last point
  // was overwritten.
  bool IsOrdered() const { return ordered_; }
  std::size_t Dropped() const { return dropped_; }
  std::size_t Resets() const { return resets_; }
  std::size_t Overwrites() const { return overwrites_; }

  // The smallest non-zero step between consecutive y values, at least 1e-5;
  // 0.1 when none was found.
  double GetMinYRange() const;
  bool GetBounds(double& xmin, double& xmax, double& ymin, double& ymax) const;

  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }

private:
  const PlotPoint& At(std::size_t i) const {
    const std::size_t k = i + first_;
    return blocks_[k >> kBlockShift][k & (kBlockPoints - 1)];
  }
  PlotPoint& At(std::size_t i) {
    const std::size_t k = i + first_;
    return blocks_[k >> kBlockShift][k & (kBlockPoints - 1)];
  }
  void Append(double x, double y);
  void Clear();
  void ResetEmpty();

  std::size_t scanned_ = 0;
  std::vector<std::unique_ptr<PlotPoint[]>> blocks_;
  std::size_t first_ = 0;  // index of point 0 in the first block
  std::size_t size_ = 0;
  std::mutex lock_;
  std::size_t readPos_ = 0;
  std::size_t limit_ = 0;
  std::size_t dropped_ = 0;
  std::size_t resets_ = 0;
  std::size_t overwrites_ = 0;
  bool ordered_ = true;  // no x below the one before (nor NaN) since the series was empty
  // The first point of the ordered run that ends at the newest point (past
  // the last x that fell or was NaN); size_ or more while there is none.
  std::size_t orderedFrom_ = 0;
  bool boundsValid_ = false;
  bool minRangeFound_ = false;
  double xmin_ = -1;
  double xmax_ = 1;
  double ymin_ = -1;
  double ymax_ = 1;
  double minYRange_ = 0.1;
};
