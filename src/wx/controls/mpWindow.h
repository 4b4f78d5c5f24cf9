// The plot widget: a window drawing an ordered list of layers (an x scale, a
// y scale, data series and info boxes) inside one view that maps data
// coordinates to pixels. The view arithmetic is PlotView's; this window feeds
// it the client size and the margins, keeps the layers and mirrors the axis
// locks into its menu and scales.
#pragma once

#include "wx/controls/PlotView.h"

#include <wx/colour.h>
#include <wx/window.h>

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

class mpLayer;
class mpInfoLayer;
class mpScaleX;
class mpScaleY;

class mpWindow : public wxWindow {
public:
  mpWindow(wxWindow* parent, const wxString& name);
  ~mpWindow() override;

  // Layers: the window owns them and keeps them in the order x scale, y
  // scale, data series, info boxes (each kind in insertion order).
  bool AddLayer(mpLayer* layer);
  bool DelLayer(mpLayer* layer);
  void DelAllLayers();
  unsigned CountLayers();
  mpLayer* GetLayer(unsigned index);
  mpScaleX* GetScaleX();
  mpScaleY* GetScaleY();
  mpLayer* GetLayerByName(const wxString& name);
  mpInfoLayer* GetInfoLayerAt(const wxPoint& point);
  bool HasInfoLayers() const { return hasInfoLayers_; }

  void SetDirty() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }
  // Whether the window needs drawing again, clearing the flag: the paint step
  // takes it before it renders.
  bool TakeDirty() { return std::exchange(dirty_, false); }
  void SetMinimized(bool minimized) { minimized_ = minimized; }

  // View.
  void FitX(double xmin, double xmax);
  void FitY(double ymin, double ymax);
  void Fit() override;
  void RefreshXView();
  void RefreshYView();
  void StoreViewRange(bool x, bool y) { view_.StoreViewRange(x, y); }
  bool GetDataBounds(double& xmin, double& xmax, double& ymin, double& ymax);
  void ZoomIn(const wxPoint& point = wxDefaultPosition);
  void ZoomOut(const wxPoint& point = wxDefaultPosition);
  void ZoomRect(const wxPoint& p1, const wxPoint& p2);
  void SetXEnd(double x);
  void SetXZoom(double width);
  void SetXPan(double fraction);
  void UpdateSize();
  void UpdateSizeAndView();

  // Axis-end locks; the lock values are set through GetView() before.
  void LockXMin(bool locked);
  void LockXMax(bool locked);
  void LockYMin(bool locked);
  void LockYMax(bool locked);
  void SetAutoScaleY(bool on);
  bool GetAutoScaleY() const { return view_.GetAutoScaleY(); }

  PlotView& GetView() { return view_; }
  const PlotView& GetView() const { return view_; }

  void SetColourTheme(const wxColour& background, const wxColour& foreground, const wxColour& grid);
  const wxColour& GetBackgroundColourTheme() const { return bgColour_; }
  const wxColour& GetForegroundColourTheme() const { return fgColour_; }
  const wxColour& GetGridColour() const { return gridColour_; }

  // The bottom and left margins from the window's font.
  void UpdateScaleFactors();
  bool IsSizeChanged() const { return sizeChanged_; }
  // Length conversions for the device context being drawn on.
  void SetDCRatios(double windowToDC, double dcToWindow, double dipToDC);
  double GetWindowToDCRatio() const { return windowToDC_; }
  int WindowToDC(int n) const { return static_cast<int>(n * windowToDC_); }
  int DCToWindow(int n) const { return static_cast<int>(n * dcToWindow_); }
  int DIPToDC(int n) const { return static_cast<int>(n * dipToDC_); }

  int GetRenderInterval() const { return renderInterval_; }
  void SetRenderInterval(int milliseconds) { renderInterval_ = milliseconds; }

  // Every live plot window, oldest first.
  static const std::vector<mpWindow*>& LiveWindows();
  static void SetColourThemeAll(const wxColour& background, const wxColour& foreground,
                                const wxColour& grid);
  static void SetGridAll(bool xGrid, bool yGrid);
  static void SetLayerPenAll(const wxString& name, const wxColour& colour);

private:
  void EnsureSize();
  std::vector<PlotDataBounds> CollectDataBounds();
  // Mirrors the lock flags into the menu's check marks and the scales' lock
  // symbols.
  void ShowLocks(bool x, bool y);
  void LockEnd(PlotView::AxisEnd end, bool locked);

  std::deque<mpLayer*> layers_;
  bool hasInfoLayers_ = false;
  PlotView view_;
  wxColour bgColour_{255, 255, 255};
  wxColour fgColour_{0, 0, 0};
  wxColour gridColour_{235, 235, 235};
  double windowToDC_ = 1.0;
  double dcToWindow_ = 1.0;
  double dipToDC_ = 1.0;
  bool minimized_ = false;
  int renderInterval_ = 200;
  bool sizeChanged_ = false;
  bool dirty_ = false;
  bool sizeKnown_ = false;
  // Every access to the layer list; re-entrant because the legend reads the
  // list while the window draws under it.
  std::recursive_mutex layerLock_;
};
