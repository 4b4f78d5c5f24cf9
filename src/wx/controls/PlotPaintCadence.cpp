#include "wx/controls/PlotPaintCadence.h"

#include <utility>

PlotPaintCadence::Step PlotPaintCadence::Paint(bool threaded, bool rendered) {
  Step step;
  if (threaded) {
    if (sizeChanged_ || dirty_) {
      step.requestUpdate = true;
      step.resize = sizeChanged_;
    }
    step.refresh = rendered;
    sizeChanged_ = false;
    return step;
  }
  if (sizeChanged_) {
    step.updateSizeAndView = true;
    step.refresh = true;
    renderDue_ = true;
    sizeChanged_ = false;
    return step;
  }
  const int every = renderInterval_ / 25 < 1 ? 1 : renderInterval_ / 25;
  if (++stepCounter_ % every != 0) return step;
  stepCounter_ = 0;
  if (!dirty_) return step;
  step.refresh = true;
  renderDue_ = true;
  return step;
}

bool PlotPaintCadence::OnPaint(bool drawn) {
  const bool due = std::exchange(renderDue_, false);
  return (due && dirty_) || !drawn;
}

void PlotPaintCadence::RenderDone(bool keptRangeChanged) { dirty_ = keptRangeChanged; }

bool PlotPaintCadence::TakeDirty() { return std::exchange(dirty_, false); }

bool PlotPaintCadence::TakeSizeChanged() { return std::exchange(sizeChanged_, false); }
