/*
 * Turns samples into curve points through PlotPointList, using NaN as the gap value. The step and
 * IMA rules look back at the last points, so samples must be added in time order.
 */
#include "wx/shell/PlotPointRules.h"

#include <cmath>
#include <limits>

namespace plot_point_rules {

void AddGap(PlotPointList& points, double t) {
  points.Add(t, std::numeric_limits<double>::quiet_NaN(), false);
}

void AddStep(PlotPointList& points, double t, double value) {
  const std::size_t n = points.Size();
  // This extra point at the same t makes the jump vertical instead of a slope from the previous
  // sample.
  if (n > 0 && !std::isnan(points.Y(n - 1))) points.Add(t, points.Y(n - 1), false);
  points.Add(t, value, false);
}

void ExtendStep(PlotPointList& points, double t, double lastStatusTime, double interval) {
  if (!(t - lastStatusTime < interval)) return;
  const std::size_t n = points.Size();
  if (n == 0) return;
  double y = points.Y(n - 1);
  if (std::isnan(y) && n >= 2) y = points.Y(n - 2);
  points.Add(t, y, false);
}

void AddIma(PlotPointList& points, double t, std::size_t n, double spacing,
            const std::function<std::optional<double>(std::size_t k)>& value) {
  if (n == 0) return;
  const std::size_t size = points.Size();
  // Only the first value present may overwrite the gap; later ones are appended.
  bool replace = size > 0 && std::isnan(points.Y(size - 1)) &&
                 t - points.X(size - 1) < static_cast<double>(n) * spacing + 0.1;
  for (std::size_t k = 0; k < n; ++k) {
    const std::optional<double> v = value(k);
    if (!v) continue;
    // Four values spaced 0.25 s apart at t = 10 land at 9.25, 9.5, 9.75 and 10.
    points.Add(t - static_cast<double>(n - 1 - k) * spacing, *v, replace);
    replace = false;
  }
}

}  // namespace plot_point_rules
