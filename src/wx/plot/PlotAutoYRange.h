// The y range automatic scaling aims at, gathered while a render draws the
// data series: the union of what each series showed, and the smallest span
// any of them asks to be shown at.
#pragma once

class PlotAutoYRange {
public:
  // Starts from the kept y range, which stands when no series contributes.
  PlotAutoYRange(double keptMin, double keptMax) : min_(keptMin), max_(keptMax) {}

  // One series that drew points: its visible y range and its minimum y range
  // (counted three times while the view is fitted).
  void Add(double visibleMin, double visibleMax, double minYRange, bool fitted);

  double Min() const { return min_; }
  double Max() const { return max_; }
  // The smallest span to show; 0.1 until a series contributes.
  double MinSpan() const { return minSpan_; }
  // Whether the gathered range differs from (keptMin, keptMax); a NaN on
  // either side counts as a difference.
  bool Differs(double keptMin, double keptMax) const;

private:
  double min_;
  double max_;
  double minSpan_ = 0.1;
  bool any_ = false;
};
