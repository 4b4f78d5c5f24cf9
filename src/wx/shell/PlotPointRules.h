// How one sample's value lands in a node's curve of a time plot, over a list
// of points: gap points for lost samples, staircase lines for status values
// that report seldom, and the spreading of an IMA sample's values back over
// their interval. Window-free; the caller holds the curve's data lock.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

// The points of a curve as these rules read and extend them.
class PlotPointList {
public:
  virtual ~PlotPointList() = default;
  virtual std::size_t Size() = 0;
  virtual double X(std::size_t i) = 0;
  virtual double Y(std::size_t i) = 0;
  // Appends, or overwrites the last point when replaceLast is set.
  virtual void Add(double x, double y, bool replaceLast) = 0;
};

// Adapts a curve with GetSize, GetX, GetY and AddData (the plot series and
// the plot widget's data layer).
template <class Curve>
class PlotPointListOf : public PlotPointList {
public:
  explicit PlotPointListOf(Curve& curve) : curve_(curve) {}
  std::size_t Size() override { return curve_.GetSize(); }
  double X(std::size_t i) override { return curve_.GetX(i); }
  double Y(std::size_t i) override { return curve_.GetY(i); }
  void Add(double x, double y, bool replaceLast) override { curve_.AddData(x, y, replaceLast); }

private:
  Curve& curve_;
};

namespace plot_point_rules {

// A break in the line at t (the curve stores no second gap in a row).
void AddGap(PlotPointList& points, double t);
// A status value at t drawn as a step: the line holds the last value up to t
// (when there is one and it is no gap), then jumps.
void AddStep(PlotPointList& points, double t, double value);
// No status value at t: the step line goes on to t while t is within
// `interval` seconds of the node's last status sample, holding the last
// value (the one before a trailing gap).
void ExtendStep(PlotPointList& points, double t, double lastStatusTime, double interval);
// An IMA sample at t with n values, `value(k)` giving value k (none when it
// is absent), k = 0 the oldest, spaced `spacing` seconds apart, the newest at
// t. A gap point within n × spacing + 0.1 s before t is overwritten by the
// first value added.
void AddIma(PlotPointList& points, double t, std::size_t n, double spacing,
            const std::function<std::optional<double>(std::size_t k)>& value);

// The reporting interval a step line lasts: the node's status interval plus
// 0.1 s, or 10.1 s while it is not known.
inline double StepInterval(std::optional<double> statusInterval) {
  return statusInterval ? *statusInterval + 0.1 : 10.1;
}

}  // namespace plot_point_rules
