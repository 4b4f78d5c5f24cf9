/*
 * Decides from a few flags when to render: unthreaded, Paint marks a render due, OnPaint spends
 * that mark, and RenderDone settles whether the window stays dirty.
 */
#include "wx/plot/PlotPaintCadence.h"

#include <utility>

PlotPaintCadence::Step PlotPaintCadence::Paint(unsigned step, bool threaded, bool rendered) {
  Step out;
  if (threaded) {
    if (sizeChanged_ || dirty_) {
      out.requestUpdate = true;
      out.resize = sizeChanged_;
    }
    out.refresh = rendered;
    // dirty_ stays set, so each step asks again until TakeDirty or RenderDone clears it.
    sizeChanged_ = false;
    postponed_ = false;
    return out;
  }
  if (sizeChanged_) {
    out.updateSizeAndView = true;
    out.refresh = true;
    renderDue_ = true;
    sizeChanged_ = false;
    postponed_ = false;
    return out;
  }
  if (!dirty_ || !IsTurn(step)) return out;
  out.refresh = true;
  renderDue_ = true;
  postponed_ = false;
  return out;
}

bool PlotPaintCadence::HasWork(unsigned step, bool threaded, bool rendered) const {
  if (sizeChanged_) return true;
  if (threaded) return dirty_ || rendered;
  return dirty_ && IsTurn(step);
}

void PlotPaintCadence::Postpone(unsigned step) {
  if (!postponed_) postponedAt_ = step;
  postponed_ = true;
}

bool PlotPaintCadence::IsTurn(unsigned step) const {
  return postponed_ || step % RenderEvery() == 0;
}

// 200 ms gives 8; below 25 ms the quotient is 0, and the floor of 1 spares IsTurn a modulo by
// zero.
unsigned PlotPaintCadence::RenderEvery() const {
  return renderInterval_ / 25 < 1 ? 1u : static_cast<unsigned>(renderInterval_ / 25);
}

bool PlotPaintCadence::OnPaint(bool drawn) {
  // Spent by the first paint event, so later ones render only if nothing is drawn.
  const bool due = std::exchange(renderDue_, false);
  return (due && dirty_) || !drawn;
}

void PlotPaintCadence::RenderDone(bool keptRangeChanged) { dirty_ = keptRangeChanged; }

bool PlotPaintCadence::TakeDirty() { return std::exchange(dirty_, false); }

bool PlotPaintCadence::TakeSizeChanged() { return std::exchange(sizeChanged_, false); }
