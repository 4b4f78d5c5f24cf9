// When a plot window refreshes and renders: the periodic paint step that the
// owner's timer queues, and the paint handler's render cadence. Window-free:
// the window asks what to do and does it, so the rhythm can be checked
// without a display.
#pragma once

class PlotPaintCadence {
public:
  // What one paint step asks of the window, in this order: hand a render
  // request to the render thread (threaded mode), re-fit the view to a new
  // size (unthreaded mode), refresh the window.
  struct Step {
    bool requestUpdate = false;
    bool resize = false;  // with requestUpdate: re-fit to the new size first
    bool updateSizeAndView = false;
    bool refresh = false;
  };

  // The periodic step. After the last change the window is refreshed on three
  // consecutive steps, so that a render finishing in between is shown.
  Step Paint(bool threaded);
  // A paint event in unthreaded mode: whether to render now. The paint
  // counter renders on every (render interval / 25 ms)-th paint, and only
  // when something changed.
  bool OnPaint();
  // Starts the paint counter `paints` ahead. Windows made one after another
  // are started apart, so that at one render interval their renders fall on
  // different paints instead of all into the same timer tick.
  void Stagger(int paints) { paintCounter_ = paints < 0 ? 0 : paints; }
  // The end of a render: dirty stays set when the render found a new
  // automatic y range, so that the next render shows it.
  void RenderDone(bool keptRangeChanged);

  void SetDirty() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }
  bool TakeDirty();
  void SetSizeChanged() { sizeChanged_ = true; }
  bool IsSizeChanged() const { return sizeChanged_; }
  bool TakeSizeChanged();
  int GetRenderInterval() const { return renderInterval_; }
  void SetRenderInterval(int milliseconds) { renderInterval_ = milliseconds; }
  int GetRefreshCountdown() const { return refreshCountdown_; }

private:
  int renderInterval_ = 200;
  int paintCounter_ = 0;
  int refreshCountdown_ = 0;
  bool sizeChanged_ = false;
  bool dirty_ = false;
};
