#include "wx/plot/PlotAutoYRange.h"

#include <algorithm>

void PlotAutoYRange::Add(double visibleMin, double visibleMax, double minYRange, bool fitted) {
  const double e = fitted ? minYRange * 3 : minYRange;
  if (!any_ || e < minSpan_) minSpan_ = std::max(e, 1e-5);
  if (!any_) {
    min_ = visibleMin;
    max_ = visibleMax;
  } else {
    min_ = std::min(min_, visibleMin);
    max_ = std::max(max_, visibleMax);
  }
  any_ = true;
}

bool PlotAutoYRange::Differs(double keptMin, double keptMax) const {
  // Written as "not equal" so that a NaN on either side differs.
  return !(min_ == keptMin) || !(max_ == keptMax);
}
