#include "wx/plot/PlotPaintCadence.h"

#include <utility>

PlotPaintCadence::Step PlotPaintCadence::Paint(bool threaded) {
  Step step;
  if (threaded) {
    if (sizeChanged_ || dirty_) {
      step.requestUpdate = true;
      step.resize = sizeChanged_;
    } else if (refreshCountdown_ <= 0) {
      return step;
    }
  } else if (sizeChanged_) {
    step.updateSizeAndView = true;
  } else if (!dirty_ && refreshCountdown_ <= 0) {
    return step;
  }
  step.refresh = true;
  if (sizeChanged_ || dirty_) refreshCountdown_ = 3;
  --refreshCountdown_;
  sizeChanged_ = false;
  return step;
}

bool PlotPaintCadence::OnPaint() {
  const int every = renderInterval_ / 25 < 1 ? 1 : renderInterval_ / 25;
  if (++paintCounter_ % every != 0) return false;
  paintCounter_ = 0;
  return dirty_;
}

void PlotPaintCadence::RenderDone(bool keptRangeChanged) { dirty_ = keptRangeChanged; }

bool PlotPaintCadence::TakeDirty() { return std::exchange(dirty_, false); }

bool PlotPaintCadence::TakeSizeChanged() { return std::exchange(sizeChanged_, false); }
