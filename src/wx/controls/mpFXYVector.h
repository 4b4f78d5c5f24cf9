// The data series of the live plots: points held in two vectors, appended
// under the series' lock (mpFXYLocker) and drawn by the window.
#pragma once

#include "wx/controls/mpLayer.h"
#include "wx/plot/PlotColumnCache.h"
#include "wx/plot/PlotSeries.h"

#include <cstddef>
#include <vector>

class mpFXYVector : public mpFXY {
public:
  explicit mpFXYVector(const wxString& name = wxEmptyString);

  // See PlotSeries: writers hold an mpFXYLocker around these.
  void AddData(double x, double y, bool replaceLast) { data_.AddData(x, y, replaceLast); }
  void SetData(const std::vector<double>& xs, const std::vector<double>& ys) {
    data_.SetData(xs, ys);
  }
  void KeepLast(std::size_t n) { data_.KeepLast(n); }
  void SetPointLimit(std::size_t n) { data_.SetPointLimit(n); }
  void UpdateBounds(bool reset) { data_.UpdateBounds(reset); }
  double GetX(std::size_t i) const { return data_.GetX(i); }
  double GetY(std::size_t i) const { return data_.GetY(i); }

  void Rewind(double x) override { data_.Rewind(x); }
  bool GetNextXY(double& x, double& y, std::size_t count, bool advance) override {
    return data_.GetNextXY(x, y, count, advance);
  }
  std::size_t GetSize() override { return data_.GetSize(); }
  double GetMinYRange() override { return data_.GetMinYRange(); }
  // Under the lock: the points appended since the last call join the bounds
  // first (appending leaves them alone, so the live path scans nothing; a
  // Fit or pan read the first point's bounds alone).
  bool GetBounds(double& xmin, double& xmax, double& ymin, double& ymax) override {
    data_.UpdateBounds(false);
    return data_.GetBounds(xmin, xmax, ymin, ymax);
  }
  void Lock() override { data_.Lock(); }
  void Unlock() override { data_.Unlock(); }
  // From the columns kept since the last pass, and the stored blocks rather
  // than point by point.
  PlotVisibleRange Reduce(const PlotColumnFrame& frame, PlotVisibleRange previous,
                          std::vector<PlotVertex>& vertices) override {
    return columns_.Reduce(data_, frame, previous, vertices);
  }

private:
  PlotSeries data_;
  PlotColumnCache columns_;
};

// Holds a series' data lock for its scope.
class mpFXYLocker {
public:
  explicit mpFXYLocker(mpFXY* layer);
  ~mpFXYLocker();
  mpFXYLocker(const mpFXYLocker&) = delete;
  mpFXYLocker& operator=(const mpFXYLocker&) = delete;

private:
  mpFXY* layer_;
  bool held_ = false;
};
