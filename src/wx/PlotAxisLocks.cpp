#include "wx/PlotAxisLocks.h"

#include <map>

#include "wx/GraphSpec.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/MathPlot.h"

namespace {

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
