/*
 * Copies axis limits between a plot's view and the settings' per-graph maps, and fits several
 * plots to one x span. Both copy directions walk the same table of the four axis ends, so a value
 * stored for a graph is found again under the same maps when it is applied.
 */
#include "wx/PlotAxisLocks.h"

#include <map>
#include <optional>

#include "wx/GraphSpec.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/MathPlot.h"
#include "wx/map/MapPlotRules.h"

namespace {

// Member pointers name the two maps and the lock function of one end, so the loops need no case
// per end.
struct PlotAxisEnd {
  PlotView::AxisEnd end;
  std::map<GraphSpec, double> VelmoraStudioConfig::*value;
  std::map<GraphSpec, bool> VelmoraStudioConfig::*locked;
  void (mpWindow::*lock)(bool);
};
const PlotAxisEnd kPlotAxisEnds[] = {
    {PlotView::AxisEnd::XMin, &VelmoraStudioConfig::xMin, &VelmoraStudioConfig::xMinLocked,
     &mpWindow::LockXMin},
    {PlotView::AxisEnd::XMax, &VelmoraStudioConfig::xMax, &VelmoraStudioConfig::xMaxLocked,
     &mpWindow::LockXMax},
    {PlotView::AxisEnd::YMin, &VelmoraStudioConfig::yMin, &VelmoraStudioConfig::yMinLocked,
     &mpWindow::LockYMin},
    {PlotView::AxisEnd::YMax, &VelmoraStudioConfig::yMax, &VelmoraStudioConfig::yMaxLocked,
     &mpWindow::LockYMax},
};

}  // namespace

void ApplyPlotAxisLocks(mpWindow& plot, const VelmoraStudioConfig& settings,
                        const GraphSpec& spec) {
  for (const PlotAxisEnd& end : kPlotAxisEnds) {
    const auto& values = settings.*end.value;
    const auto value = values.find(spec);
    // Without a stored value the plot keeps both its value and its lock, even if a flag is stored.
    if (value == values.end()) continue;
    plot.GetView().SetLockValue(end.end, value->second);
    const auto& locks = settings.*end.locked;
    const auto lock = locks.find(spec);
    (plot.*end.lock)(lock != locks.end() && lock->second);
  }
}

void StorePlotAxisLocks(const mpWindow& plot, VelmoraStudioConfig& settings,
                        const GraphSpec& spec) {
  const PlotView& view = plot.GetView();
  for (const PlotAxisEnd& end : kPlotAxisEnds) {
    (settings.*end.value)[spec] = view.GetLockValue(end.end);
    (settings.*end.locked)[spec] = view.IsLocked(end.end);
  }
}

void FitPlotsToSharedTimeSpan(const std::vector<mpWindow*>& plots) {
  // One slot per plot, empty where the plot has no data.
  std::vector<std::optional<map_plots::Range>> bounds;
  for (mpWindow* plot : plots) {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (plot->GetDataBounds(xmin, xmax, ymin, ymax))
      bounds.emplace_back(map_plots::Range{xmin, xmax});
    else
      bounds.emplace_back();
  }
  // Data from 0 to 10 and from 5 to 20 give 0 to 20, which plots without data are fitted to as
  // well.
  const auto span = map_plots::SharedTimeSpan(bounds);
  for (mpWindow* plot : plots) {
    if (span)
      plot->FitX(span->first, span->second);
    else
      plot->Fit();
  }
}
