// The plot widget: a window drawing an ordered list of layers (an x scale, a
// y scale, data series and info boxes) inside one view that maps data
// coordinates to pixels. The view arithmetic is PlotView's; this window feeds
// it the client size and the margins, keeps the layers and mirrors the axis
// locks into its menu and scales. It renders off screen on the owner's paint
// step (MathPlotRender.cpp) and answers the mouse and its context menu
// (MathPlotMouse.cpp).
#pragma once

#include "wx/controls/PlotBackdrop.h"
#include "wx/controls/PlotKeptTexts.h"
#include "wx/controls/PlotRenderSurface.h"
#include "wx/controls/PlotView.h"
#include "wx/plot/PlotPaintCadence.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class wxDC;
class wxGraphicsRenderer;
class BitmapThread;
class MinMaxPopup;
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

  void SetDirty() { cadence_.SetDirty(); }
  bool IsDirty() const { return cadence_.IsDirty(); }
  // Whether the window needs drawing again, clearing the flag.
  bool TakeDirty() { return cadence_.TakeDirty(); }
  void SetMinimized(bool minimized) { minimized_ = minimized; }
  bool IsMinimized() const { return minimized_; }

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
  // The same within a data range given (the grid's, shared by its windows).
  void SetXPan(double fraction, double xmin, double xmax);
  // The wheel: x zoomed by 1.25 a notch about the pointer's column, the x
  // locks cleared.
  void ZoomXAt(int column, double notches);
  // Told after the user changed the window's x view (dragging, the wheel,
  // a zoom box, the menu's Fit and zooms), so that its owner can show the
  // same span in the windows beside it. Not told of the operations above
  // the owner itself calls.
  using XViewListener = std::function<void(mpWindow& window)>;
  void SetXViewListener(XViewListener listener) { xViewListener_ = std::move(listener); }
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

  // When the length ratios are stale (at first, after a DPI change, around
  // an export): the ratios for the device context and the bottom and left
  // margins from the window's font.
  void UpdateScaleFactors(wxDC& dc);
  bool IsSizeChanged() const { return cadence_.IsSizeChanged(); }
  // Length conversions for the device context being drawn on.
  double GetWindowToDCRatio() const { return windowToDC_; }
  int WindowToDC(int n) const { return static_cast<int>(n * windowToDC_); }
  int DCToWindow(int n) const { return static_cast<int>(n * dcToWindow_); }
  int DIPToDC(int n) const { return static_cast<int>(n * dipToDC_); }

  // A text's extent on the context being drawn on, in the window's font:
  // measured once per text while the ratios stand (measuring through the
  // text layout library took a tenth of a render, bench_plot_render).
  void TextExtent(wxDC& dc, const wxString& text, wxCoord& width, wxCoord& height);
  // Draws a text as dc.DrawText would (upward: DrawRotatedText at 90
  // degrees), in the context's text colour: from an image of it kept while
  // the ratios stand, where the context allows (PlotTextImage).
  void DrawText(wxDC& dc, const wxString& text, int x, int y, bool upward = false);
  // The same through a text's kept entry, for a caller that keeps the entry
  // across renders (the x scale's labels, drawn on every render): valid
  // while GetTextsGeneration() stays what it was when KeptTextOf gave it.
  // With a clip, only inside it, as under that clipping region: laid from
  // the image, the clip costs the context nothing.
  using KeptText = PlotKeptTexts::Text;
  KeptText& KeptTextOf(wxDC& dc, const wxString& text) { return texts_.Of(dc, text); }
  uint64_t GetTextsGeneration() const { return texts_.Generation(); }
  void DrawText(wxDC& dc, const wxString& text, KeptText& kept, int x, int y, bool upward = false,
                const wxRect* clip = nullptr);

  int GetRenderInterval() const { return cadence_.GetRenderInterval(); }
  void SetRenderInterval(int milliseconds) { cadence_.SetRenderInterval(milliseconds); }

  // Rendering. Renderer types: 0 plain drawing, 1 the toolkit's default,
  // 2 GDI+, 3 Direct2D, 4 Cairo (PlotRenderers).
  static bool CanUseThread();
  static wxString GetRendererName(int type);
  static int GetRendererType(const wxString& name);
  static std::vector<int> GetAvailableRenderers();
  // Threaded rendering; nothing where CanUseThread is false.
  void UseThread(bool on);
  bool IsThreaded() const { return threaded_; }
  // Stores the renderer and the antialias flag and renders at once.
  void SetRenderer(int type, bool antialias);
  wxGraphicsRenderer* GetRenderer() const { return renderer_; }
  bool GetAntialias() const { return antialias_; }
  // The periodic paint step the owner runs through PaintAll, number
  // `step` of them. It renders and shows the window at once where the
  // display allows drawing outside a paint event, else refreshes it.
  void Paint(unsigned step);
  // Whether that step would ask anything of the window (PlotPaintCadence).
  bool HasPaintWork(unsigned step) const;
  // Whether a window may draw on the screen outside its paint event (X11;
  // not Wayland).
  static bool CanDrawOutsidePaint();
  // Renders since the window was made, and the backdrops they drew.
  unsigned long GetRenderCount() const { return renders_; }
  unsigned long GetBackdropCount() const { return backdrop_.GetPaintCount(); }
  // Draws the layers into the off-screen bitmap.
  void RenderBitmap();
  // What a paint event does before it shows the bitmap in unthreaded mode:
  // renders when the paint step made a render due and something changed,
  // or when nothing was drawn yet. True when it rendered.
  bool RenderIfDue();
  // The last render's pixels (a copy where it went to the screen's surface).
  const wxBitmap& GetRenderBitmap() const;
  // Clears the context and draws every layer; gathers the automatic y range.
  void DrawLayers(wxDC& dc);
  // Writes the plot to the path: SVG for an ".svg" path in any case, else an
  // image of the extension's type. False when the file was not written.
  bool ExportTo(const wxString& path);

  // Mouse and menu.
  int GetCursorKind() const { return cursorKind_; }
  void SetCursorKind(int id);
  const wxCursor& GetZoomCursor() const { return zoomCursor_; }
  wxMenu& GetContextMenu() { return contextMenu_; }
  int GetLockXMenuId() const { return lockXId_; }
  int GetLockYMenuId() const { return lockYId_; }
  int GetAutoScaleMenuId() const { return autoScaleId_; }
  int GetSaveAsMenuId() const { return saveAsId_; }
  // How the context menu is shown: the toolkit's pop-up unless replaced
  // (tests record it instead of waiting on a menu they cannot click).
  using MenuPopup = std::function<void(wxMenu& menu, const wxPoint& at)>;
  void SetMenuPopup(MenuPopup popup) { menuPopup_ = std::move(popup); }
  // The axis range dialog, once a lock item opened it.
  MinMaxPopup* GetMinMaxPopup() const { return minMaxPopup_.get(); }

  // Every live plot window, oldest first.
  static const std::vector<mpWindow*>& LiveWindows();
  static void SetColourThemeAll(const wxColour& background, const wxColour& foreground,
                                const wxColour& grid);
  static void SetGridAll(bool xGrid, bool yGrid);
  static void SetLayerPenAll(const wxString& name, const wxColour& colour);
  // Runs the paint step on every live window, at once, the windows
  // postponed by the last step first. Once the step's renders have taken
  // the paint step budget, the windows whose turn it is are postponed to
  // the next step: a step that rendered a whole grid of busy windows took
  // longer than the timer's tick (bench_plot_render, BM_GuiTick p99).
  static void PaintAll();
  // The same as the owner's step number `step` (its timer counts the steps
  // it sleeps over, so that the windows keep their turns), and whether that
  // step would find work as things stand. Windows found hidden by their last
  // step with work are left out of the look-ahead: their work waits until
  // they are shown, and a step that runs anyway finds them.
  static void PaintAll(unsigned step);
  static bool HasPaintWorkAt(unsigned step);
  // The budget; 5 ms unless set (tests set it to see the order).
  static void SetPaintStepBudget(std::chrono::microseconds budget);
  static void SetRendererAll(int type, bool antialias);
  static void UseThreadAll(int interval, bool threaded);

private:
  void BuildContextMenu();
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnDPIChanged(wxDPIChangedEvent& event);
  void OnMouseLeftDown(wxMouseEvent& event);
  void OnMouseLeftUp(wxMouseEvent& event);
  void OnMouseRightDown(wxMouseEvent& event);
  void OnMouseRightUp(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void TellXView() {
    if (xViewListener_) xViewListener_(*this);
  }
  void OnFit(wxCommandEvent& event);
  void OnZoomIn(wxCommandEvent& event);
  void OnZoomOut(wxCommandEvent& event);
  void OnLockX(wxCommandEvent& event);
  void OnLockY(wxCommandEvent& event);
  void OnAutoScale(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OpenAxisRange(bool x);
  void CreateZoomCursor();
  bool IsInside(const wxPoint& point) const;

  void EnsureSize();
  // Draws on a bitmap through the window's renderer, as its renders do.
  bool DrawOnBitmap(wxBitmap& bitmap, const std::function<void(wxDC&)>& draw);
  // Shows the last render on dc (the window's own, or its paint event's).
  void ShowRender(wxDC& dc);
  PlotBackdrop::Key BackdropKey() const;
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
  bool scaleStale_ = true;
  double renderedPosX_ = 0;  // the view of the last render
  double renderedScaleX_ = 0;
  // The texts' extents and images, dropped with the ratios.
  PlotKeptTexts texts_;
  bool minimized_ = false;
  // The last paint step with work found the window hidden (PaintAll).
  bool foundHidden_ = false;
  bool sizeKnown_ = false;
  PlotPaintCadence cadence_;

  wxGraphicsRenderer* renderer_ = nullptr;
  bool antialias_ = false;
  bool threaded_ = false;
  wxBitmap renderBitmap_;
  PlotRenderSurface surface_;     // instead of the bitmap where it can be
  mutable wxBitmap surfaceCopy_;  // what GetRenderBitmap last returned of it
  PlotBackdrop backdrop_;
  bool layBackdrop_ = false;  // while RenderBitmap draws the layers
  unsigned long renders_ = 0;
  wxBitmap displayBitmap_;
  std::mutex bitmapLock_;               // the display bitmap, shared with the render thread
  std::atomic<bool> published_{false};  // a display bitmap not refreshed yet
  std::shared_ptr<BitmapThread> thread_;

  wxMenu contextMenu_;
  int lockXId_ = -1;
  int lockYId_ = -1;
  int autoScaleId_ = -1;
  int saveAsId_ = -1;
  MenuPopup menuPopup_;
  XViewListener xViewListener_;
  int cursorKind_ = wxCURSOR_ARROW;
  wxCursor zoomCursor_;
  std::shared_ptr<MinMaxPopup> minMaxPopup_;
  bool leftDown_ = false;
  bool viewDragged_ = false;
  wxPoint mouseDown_;
  wxPoint rightClick_;
  mpInfoLayer* grabbed_ = nullptr;
  wxPoint grabbedStart_;
  // Every access to the layer list; re-entrant because the legend reads the
  // list while the window draws under it.
  std::recursive_mutex layerLock_;
};
