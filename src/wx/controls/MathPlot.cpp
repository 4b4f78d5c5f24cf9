/*
 * Connects the layer list, the view arithmetic and the paint cadence of a plot window. A view call
 * first makes sure the client size is known, passes its numbers to view_ and then marks the window
 * dirty, so drawing waits for a later paint step. Walks over the layers hold layerLock_, as
 * another thread may be drawing them. After a change that can touch axis locks, ShowLocks copies
 * the flags from the view to the menu and the scales. The static setters reach the windows through
 * the registry that the constructor and destructor keep.
 */
#include "wx/controls/MathPlot.h"

#include "wx/MinMaxPopup.h"
#include "wx/controls/BitmapThread.h"
#include "wx/controls/PlotWindowRegistry.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpLayer.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"

#include <algorithm>
#include <cmath>

mpWindow::mpWindow(wxWindow* parent, const wxString& name)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxHSCROLL | wxBORDER_SIMPLE, name) {
  // Appending keeps the registry oldest first; the destructor must take the pointer out again, or
  // the static setters would call a dead window.
  PlotWindows().push_back(this);
  SetBackgroundColour(bgColour_);
  // A font of its own: without one, every paint and render asks the theme
  // for the default font again, a walk through the toolkit's style
  // machinery that cost more than the blit itself (scripts/measure-cpu.sh
  // --perf).
  SetOwnFont(GetFont());
  SetScrollbar(wxHORIZONTAL, 0, 0, 0);
  SetScrollbar(wxVERTICAL, 0, 0, 0);
  // With this style the toolkit does not erase the background before a paint event, which avoids
  // flicker but leaves the paint handler to cover the whole client area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &mpWindow::OnPaint, this);
  Bind(wxEVT_SIZE, &mpWindow::OnSize, this);
  Bind(wxEVT_DPI_CHANGED, &mpWindow::OnDPIChanged, this);
  Bind(wxEVT_LEFT_DOWN, &mpWindow::OnMouseLeftDown, this);
  Bind(wxEVT_LEFT_UP, &mpWindow::OnMouseLeftUp, this);
  Bind(wxEVT_RIGHT_DOWN, &mpWindow::OnMouseRightDown, this);
  Bind(wxEVT_RIGHT_UP, &mpWindow::OnMouseRightUp, this);
  Bind(wxEVT_MOTION, &mpWindow::OnMouseMove, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &mpWindow::OnMouseCaptureLost, this);
  Bind(wxEVT_MOUSEWHEEL, &mpWindow::OnMouseWheel, this);
  BuildContextMenu();
  SetDirty();
}

mpWindow::~mpWindow() {
  // The render thread draws the layers: it stops before they go.
  if (thread_) {
    // The blocking wait dispatches no events, so no handler of this window runs while it is being
    // torn down.
    thread_->Delete(nullptr, wxTHREAD_WAIT_BLOCK);
    thread_.reset();
  }
  // The axis range dialog is a child of this window; it goes first, so the
  // toolkit does not destroy it a second time with the children.
  minMaxPopup_.reset();
  DelAllLayers();
  auto& live = PlotWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

const std::vector<mpWindow*>& mpWindow::LiveWindows() { return PlotWindows(); }

// Takes ownership. The layer goes before the first one of a higher type, so equal types keep their
// insertion order: a second data series lands after the first and before the info boxes. A null
// layer is refused.
bool mpWindow::AddLayer(mpLayer* layer) {
  if (!layer) return false;
  {
    std::lock_guard lock(layerLock_);
    const int kind = layer->GetLayerType();
    auto at = std::find_if(layers_.begin(), layers_.end(),
                           [kind](mpLayer* l) { return l->GetLayerType() > kind; });
    layers_.insert(at, layer);
    if (kind == mpLAYER_INFO) hasInfoLayers_ = true;
  }
  SetDirty();
  return true;
}

// Deletes the layer if the window holds it; an unknown pointer is only compared and gives false.
// The info flag is counted afresh because other info boxes may remain.
bool mpWindow::DelLayer(mpLayer* layer) {
  bool found = false;
  {
    std::lock_guard lock(layerLock_);
    auto it = std::find(layers_.begin(), layers_.end(), layer);
    if (it != layers_.end()) {
      found = true;
      delete *it;
      layers_.erase(it);
    }
    hasInfoLayers_ = std::any_of(layers_.begin(), layers_.end(),
                                 [](mpLayer* l) { return l->GetLayerType() == mpLAYER_INFO; });
  }
  if (found) SetDirty();
  return found;
}

void mpWindow::DelAllLayers() {
  {
    std::lock_guard lock(layerLock_);
    for (mpLayer* layer : layers_) delete layer;
    layers_.clear();
    hasInfoLayers_ = false;
  }
  SetDirty();
}

unsigned mpWindow::CountLayers() {
  std::lock_guard lock(layerLock_);
  return static_cast<unsigned>(layers_.size());
}

// The lock ends with the call, so the pointer returned is good only until the layer is deleted.
// The other getters below share this rule.
mpLayer* mpWindow::GetLayer(unsigned index) {
  std::lock_guard lock(layerLock_);
  return index < layers_.size() ? layers_[index] : nullptr;
}

// The first x scale in the list, or null. The cast relies on the type tag, so a layer reporting
// mpLAYER_XSCALE must be an mpScaleX.
mpScaleX* mpWindow::GetScaleX() {
  std::lock_guard lock(layerLock_);
  for (mpLayer* layer : layers_)
    if (layer->GetLayerType() == mpLAYER_XSCALE) return static_cast<mpScaleX*>(layer);
  return nullptr;
}

mpScaleY* mpWindow::GetScaleY() {
  std::lock_guard lock(layerLock_);
  for (mpLayer* layer : layers_)
    if (layer->GetLayerType() == mpLAYER_YSCALE) return static_cast<mpScaleY*>(layer);
  return nullptr;
}

// Only data series are compared: a scale or info box of the same name is passed over.
mpLayer* mpWindow::GetLayerByName(const wxString& name) {
  std::lock_guard lock(layerLock_);
  for (mpLayer* layer : layers_)
    if (layer->GetLayerType() == mpLAYER_PLOT && layer->GetName() == name) return layer;
  return nullptr;
}

// Where boxes overlap, the one inserted first wins.
mpInfoLayer* mpWindow::GetInfoLayerAt(const wxPoint& point) {
  std::lock_guard lock(layerLock_);
  for (mpLayer* layer : layers_) {
    if (layer->GetLayerType() != mpLAYER_INFO) continue;
    auto* info = static_cast<mpInfoLayer*>(layer);
    if (info->Inside(point)) return info;
  }
  return nullptr;
}

// One entry for each series that reports bounds; series without them are left out, so the result
// may be empty.
std::vector<PlotDataBounds> mpWindow::CollectDataBounds() {
  std::vector<PlotDataBounds> bounds;
  std::lock_guard lock(layerLock_);
  for (mpLayer* layer : layers_) {
    if (layer->GetLayerType() != mpLAYER_PLOT) continue;
    auto* series = static_cast<mpFXY*>(layer);
    PlotDataBounds b;
    // Held over both reads, so the bounds and the minimum y range belong together. It is taken
    // inside the layer lock; code needing both must keep that order to avoid a deadlock.
    mpFXYLocker hold(series);
    if (series->GetBounds(b.xmin, b.xmax, b.ymin, b.ymax)) {
      b.minYRange = series->GetMinYRange();
      bounds.push_back(b);
    }
  }
  return bounds;
}

// UpdateSize leaves sizeKnown_ false while the window is hidden or minimized, so the lookup is
// tried again on the next view call.
void mpWindow::EnsureSize() {
  if (!sizeKnown_) UpdateSize();
}

void mpWindow::FitX(double xmin, double xmax) {
  EnsureSize();
  view_.FitX(xmin, xmax);
  SetDirty();
}

void mpWindow::FitY(double ymin, double ymax) {
  EnsureSize();
  if (view_.FitY(ymin, ymax)) SetDirty();
}

// Replaces the toolkit's Fit, which would size the window to its children: here the view is fitted
// to the data.
void mpWindow::Fit() {
  EnsureSize();
  view_.Fit(CollectDataBounds());
  SetDirty();
}

void mpWindow::RefreshXView() {
  EnsureSize();
  view_.RefreshXView();
  SetDirty();
}

void mpWindow::RefreshYView() {
  EnsureSize();
  if (view_.RefreshYView()) SetDirty();
}

bool mpWindow::GetDataBounds(double& xmin, double& xmax, double& ymin, double& ymax) {
  return view_.GetDataBounds(CollectDataBounds(), xmin, xmax, ymin, ymax);
}

// The menu has one check mark per axis, set when either end is locked, while the scale gets each
// end by itself: with only XMin locked the item is checked and the scale receives true, false.
void mpWindow::ShowLocks(bool x, bool y) {
  using End = PlotView::AxisEnd;
  if (x && lockXId_ != -1)
    contextMenu_.Check(lockXId_, view_.IsLocked(End::XMin) || view_.IsLocked(End::XMax));
  if (y && lockYId_ != -1)
    contextMenu_.Check(lockYId_, view_.IsLocked(End::YMin) || view_.IsLocked(End::YMax));
  if (x) {
    if (mpScaleX* scale = GetScaleX())
      scale->SetLockSymbols(view_.IsLocked(End::XMin), view_.IsLocked(End::XMax));
  }
  if (y) {
    if (mpScaleY* scale = GetScaleY())
      scale->SetLockSymbols(view_.IsLocked(End::YMin), view_.IsLocked(End::YMax));
  }
}

void mpWindow::LockEnd(PlotView::AxisEnd end, bool locked) {
  EnsureSize();
  view_.SetLocked(end, locked);
  const bool x = end == PlotView::AxisEnd::XMin || end == PlotView::AxisEnd::XMax;
  ShowLocks(x, !x);
  SetDirty();
}

void mpWindow::LockXMin(bool locked) { LockEnd(PlotView::AxisEnd::XMin, locked); }
void mpWindow::LockXMax(bool locked) { LockEnd(PlotView::AxisEnd::XMax, locked); }
void mpWindow::LockYMin(bool locked) { LockEnd(PlotView::AxisEnd::YMin, locked); }
void mpWindow::LockYMax(bool locked) { LockEnd(PlotView::AxisEnd::YMax, locked); }

void mpWindow::SetAutoScaleY(bool on) {
  view_.SetAutoScaleY(on);
  if (autoScaleId_ != -1) contextMenu_.Check(autoScaleId_, on);
  SetDirty();
}

// Both axes are mirrored after the zoom, so that menu and scales agree with whatever locks the
// view now has.
void mpWindow::ZoomIn(const wxPoint& point) {
  EnsureSize();
  view_.ZoomIn(point.x, point.y);
  ShowLocks(true, true);
  SetDirty();
}

void mpWindow::ZoomOut(const wxPoint& point) {
  EnsureSize();
  view_.ZoomOut(point.x, point.y);
  ShowLocks(true, true);
  SetDirty();
}

void mpWindow::ZoomRect(const wxPoint& p1, const wxPoint& p2) {
  EnsureSize();
  view_.ZoomRect(p1.x, p1.y, p2.x, p2.y);
  ShowLocks(true, true);
  SetDirty();
}

void mpWindow::SetXEnd(double x) {
  if (!view_.SetXEnd(x)) return;
  // A live plot follows the newest sample every plot run, a fraction of a
  // pixel each time on a wide time span: what it shows changes once the
  // view moved by a device pixel since the last render (a third fewer
  // renders at 20 s over 270 pixels, scripts/measure-cpu.sh).
  const double moved = (view_.GetPosX() - renderedPosX_) * view_.GetScaleX() * windowToDC_;
  // The rendered position stays put until a render, so small steps add up: at 13.5 pixels per
  // second and a ratio of 1, a step of 0.05 s gives 0.675 and no render, the next gives 1.35 and
  // marks the window dirty. The negated comparison also lets a NaN through as a change.
  if (!(std::fabs(moved) < 1) || view_.GetScaleX() != renderedScaleX_) SetDirty();
}

void mpWindow::SetXZoom(double width) {
  // Tests the plot width instead of sizeKnown_, since the zoom needs a real width; while the
  // window is hidden it may still be zero afterwards.
  if (view_.GetPlotWidth() <= 0) UpdateSize();
  view_.SetXZoom(width);
  SetDirty();
}

void mpWindow::SetXPan(double fraction) {
  view_.SetXPan(fraction, CollectDataBounds());
  SetDirty();
}

void mpWindow::SetXPan(double fraction, double xmin, double xmax) {
  view_.SetXPan(fraction, xmin, xmax);
  SetDirty();
}

void mpWindow::ZoomXAt(int column, double notches) {
  EnsureSize();
  // Fractional and negative notches work too: 2 give a factor of 1.5625, -1 gives 0.8.
  view_.ZoomX(column, std::pow(1.25, notches));
  ShowLocks(true, false);
  SetDirty();
}

void mpWindow::UpdateSize() {
  // A hidden or minimized window keeps its last size, so the view is not squeezed to a size nobody
  // sees.
  if (minimized_ || !IsShownOnScreen()) return;
  const wxSize size = GetClientSize();
  if (view_.SetClientSize(size.x, size.y)) cadence_.SetSizeChanged();
  sizeKnown_ = true;
}

void mpWindow::UpdateSizeAndView() {
  UpdateSize();
  view_.RestoreKeptView();
  SetDirty();
}

// Requests no drawing by itself; a caller changing a single window has to mark it dirty, as
// SetColourThemeAll does.
void mpWindow::SetColourTheme(const wxColour& background, const wxColour& foreground,
                              const wxColour& grid) {
  SetBackgroundColour(background);
  SetForegroundColour(foreground);
  bgColour_ = background;
  fgColour_ = foreground;
  gridColour_ = grid;
  // The zoom cursor is drawn in the foreground colour: rebuilt on next use.
  zoomCursor_ = wxCursor();
}

// Reaches only the windows alive now: one made later starts with the default colours of its
// members.
void mpWindow::SetColourThemeAll(const wxColour& background, const wxColour& foreground,
                                 const wxColour& grid) {
  for (mpWindow* w : PlotWindows()) {
    w->SetColourTheme(background, foreground, grid);
    w->SetDirty();
  }
}

void mpWindow::SetGridAll(bool xGrid, bool yGrid) {
  for (mpWindow* w : PlotWindows()) {
    if (mpScaleX* x = w->GetScaleX()) x->SetGrid(xGrid);
    if (mpScaleY* y = w->GetScaleY()) y->SetGrid(yGrid);
    w->SetDirty();
  }
}

// Recolours the first data series of that name in each window, with a solid pen of width 2.
// Windows without such a series are marked dirty as well.
void mpWindow::SetLayerPenAll(const wxString& name, const wxColour& colour) {
  for (mpWindow* w : PlotWindows()) {
    if (mpLayer* layer = w->GetLayerByName(name)) layer->SetPen(wxPen(colour, 2, wxPENSTYLE_SOLID));
    w->SetDirty();
  }
}
