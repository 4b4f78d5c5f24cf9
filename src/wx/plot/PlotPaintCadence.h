// When a plot window renders and refreshes: the periodic paint step that the
// owner's timer queues, and what a paint event does. Window-free: the
// window asks what to do and does it, so the rhythm can be checked without
// a display.
//
// A window is refreshed only when there is something new to show: in
// unthreaded mode on the steps whose render is due (the window renders and
// shows the bitmap at once where the display allows, else the paint event
// that follows does), in threaded mode on the first
// step after the render thread finished a bitmap. Refreshing a window whose
// bitmap had not changed cost the toolkit a full redraw of the window and
// of the frames behind it for nothing (scripts/measure-cpu.sh --perf).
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

  // The periodic step, number `step` of the owner's steps. Unthreaded: a
  // size change re-fits and renders at once; otherwise every (render
  // interval / 25 ms)-th step is a turn, and on its turn a dirty window is
  // refreshed with its render due. The turns are counted in the owner's
  // steps, so that windows of one interval render on the same steps, and one
  // redraw of the frame (which repaints the frames and splitters around the
  // plots each time) shows them all. Threaded: a change asks the render
  // thread for a render, and `rendered` (a bitmap finished since the last
  // step) refreshes. A postponed window's next step is a turn.
  Step Paint(unsigned step, bool threaded, bool rendered = false);
  // Whether Paint would ask anything of the window on that step (it changes
  // nothing when not): most windows have nothing new on most steps, and
  // this is asked before the toolkit is asked whether the window is shown.
  bool HasWork(unsigned step, bool threaded, bool rendered = false) const;
  // A paint event in unthreaded mode: whether to render before showing the
  // bitmap (a render the step made due, or nothing drawn yet).
  bool OnPaint(bool drawn = true);
  // The end of a render: dirty stays set when the render found a new
  // automatic y range that moves the plot by a device pixel or more, so
  // that the next render shows it.
  void RenderDone(bool keptRangeChanged);

  void SetDirty() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }
  bool TakeDirty();
  void SetSizeChanged() { sizeChanged_ = true; }
  bool IsSizeChanged() const { return sizeChanged_; }
  bool TakeSizeChanged();
  int GetRenderInterval() const { return renderInterval_; }
  void SetRenderInterval(int milliseconds) { renderInterval_ = milliseconds; }
  bool IsRenderDue() const { return renderDue_; }
  // The owner's step `step` had no time left for this window's turn
  // (mpWindow::PaintAll): the next step is its turn, whatever the interval.
  // A window postponed again keeps the step it first waited from, so that
  // the owner can let the longest waiting go first.
  void Postpone(unsigned step);
  bool IsPostponed() const { return postponed_; }
  unsigned PostponedAt() const { return postponedAt_; }

private:
  // The steps between two render turns, and whether a step is a turn.
  unsigned RenderEvery() const;
  bool IsTurn(unsigned step) const;

  int renderInterval_ = 200;
  bool renderDue_ = false;
  bool sizeChanged_ = false;
  bool dirty_ = false;
  bool postponed_ = false;
  unsigned postponedAt_ = 0;
};
