// How a plot window renders: the paint step, the off-screen bitmap, the
// renderers, the render thread and the export to SVG or an image.
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "wx/DipScaling.h"
#include "wx/Prompter.h"
#include "wx/controls/BitmapThread.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpLayer.h"
#include "wx/controls/mpScaleY.h"
#include "wx/plot/PlotAutoYRange.h"
#include "wx/plot/PlotExportPath.h"
#include "wx/plot/PlotRenderers.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/filedlg.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

PlotRenderers::Found FindMpWindowRenderers() {
  wxGraphicsRenderer* cairo = nullptr;
  wxGraphicsRenderer* gdiPlus = nullptr;
  wxGraphicsRenderer* direct2D = nullptr;
#if wxUSE_CAIRO
  cairo = wxGraphicsRenderer::GetCairoRenderer();
#endif
#ifdef __WXMSW__
  gdiPlus = wxGraphicsRenderer::GetGDIPlusRenderer();
#if wxUSE_GRAPHICS_DIRECT2D
  direct2D = wxGraphicsRenderer::GetDirect2DRenderer();
#endif
#endif
  wxGraphicsRenderer* standard = wxGraphicsRenderer::GetDefaultRenderer();
  PlotRenderers::Found found;
  found.cairo = cairo != nullptr;
  found.gdiPlus = gdiPlus != nullptr;
  found.direct2D = direct2D != nullptr;
  // An absent renderer compares as none, as the pointers do.
  if (standard == cairo)
    found.defaultIs = PlotRenderers::Cairo;
  else if (standard == gdiPlus)
    found.defaultIs = PlotRenderers::GdiPlus;
  else if (standard == direct2D)
    found.defaultIs = PlotRenderers::Direct2D;
  return found;
}

wxGraphicsRenderer* MpWindowRendererOf(int type) {
  switch (type) {
    case PlotRenderers::Default: return wxGraphicsRenderer::GetDefaultRenderer();
#ifdef __WXMSW__
    case PlotRenderers::GdiPlus: return wxGraphicsRenderer::GetGDIPlusRenderer();
#if wxUSE_GRAPHICS_DIRECT2D
    case PlotRenderers::Direct2D: return wxGraphicsRenderer::GetDirect2DRenderer();
#endif
#endif
#if wxUSE_CAIRO
    case PlotRenderers::Cairo: return wxGraphicsRenderer::GetCairoRenderer();
#endif
    default: return nullptr;
  }
}

// A ratio measured on the length 6912, rounded to three decimals.
double MpWindowRatio(int converted) { return std::round(converted / 6912.0 * 1000.0) / 1000.0; }

}  // namespace

bool mpWindow::CanUseThread() {
  wxGraphicsRenderer* standard = wxGraphicsRenderer::GetDefaultRenderer();
  int major = 0, minor = 0, micro = 0;
  if (standard) standard->GetVersion(&major, &minor, &micro);
  return PlotRenderers::CanUseThread(standard != nullptr, micro);
}

wxString mpWindow::GetRendererName(int type) {
  return PlotRenderers::Name(type, FindMpWindowRenderers());
}

int mpWindow::GetRendererType(const wxString& name) { return PlotRenderers::TypeOf(name); }

std::vector<int> mpWindow::GetAvailableRenderers() {
  return PlotRenderers::Available(FindMpWindowRenderers());
}

void mpWindow::UseThread(bool on) {
  if (!CanUseThread() || on == threaded_) return;
  threaded_ = on;
  surface_.Forget();
  if (thread_) {
    thread_->Delete(nullptr, wxTHREAD_WAIT_BLOCK);
    thread_.reset();
  }
  if (!on) return;
  auto thread = std::make_shared<BitmapThread>(this);
  const wxThreadError error = thread->Create();
  if (error != wxTHREAD_NO_ERROR) {
    threaded_ = false;
    VM_LOG(0, "mpWindow::UseThread Unable to create thread: error=" << static_cast<int>(error));
    return;
  }
  thread->SetPriority(0);
  velmora::utils::setThreadName(static_cast<uint32_t>(thread->GetId()), GetName().ToStdWstring());
  thread_ = std::move(thread);
}

void mpWindow::SetRenderer(int type, bool antialias) {
  antialias_ = antialias;
  renderer_ = MpWindowRendererOf(type);
  // Text images are drawn with the renderer's antialiasing.
  texts_.clear();
  RenderBitmap();
}

void mpWindow::Paint(unsigned stepNumber) {
  // Whether the window is shown walks its parents: asked last.
  if (!HasPaintWork(stepNumber)) return;
  foundHidden_ = !IsShownOnScreen();
  if (foundHidden_) return;
  if (threaded_ && !thread_->IsRunning()) {
    const wxThreadError error = thread_->Run();
    if (error != wxTHREAD_NO_ERROR) {
      VM_LOG(0, "mpWindow::Paint Unable to run thread: error=" << static_cast<int>(error));
      UseThread(false);
      return;
    }
  }
  const bool rendered = threaded_ && published_.exchange(false);
  const PlotPaintCadence::Step step = cadence_.Paint(stepNumber, threaded_, rendered);
  if (step.requestUpdate) thread_->RequestUpdate(step.resize);
  if (step.updateSizeAndView) {
    UpdateSizeAndView();
    // The size just read is the one this step handled.
    cadence_.TakeSizeChanged();
  }
  if (!step.refresh) return;
  // Where the display lets a window draw outside a paint event (X11), a new
  // render is shown at once: a refresh made the toolkit redraw the panes,
  // sashes and frames around the window as well (bench_plot_render,
  // BM_PresentGrid). A new size, and the zoom box of a drag, go the paint
  // event's way.
  if (!threaded_ && !leftDown_ && !step.updateSizeAndView && CanDrawOutsidePaint()) {
    RenderIfDue();
    if (surface_.Present(*this)) return;
    wxClientDC dc(this);
    ShowRender(dc);
    return;
  }
  Refresh(false);
}

bool mpWindow::HasPaintWork(unsigned step) const {
  return !minimized_ && cadence_.HasWork(step, threaded_, published_.load());
}

bool mpWindow::CanDrawOutsidePaint() {
  static const bool x11 = wxGetDisplayInfo().type == wxDisplayX11;
  return x11;
}

void mpWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (threaded_) {
    std::lock_guard lock(bitmapLock_);
    if (displayBitmap_.IsOk()) dc.DrawBitmap(displayBitmap_, 0, 0, false);
  } else {
    RenderIfDue();
    ShowRender(dc);
  }
  if (!leftDown_) return;
  if (grabbed_) {
    SetDirty();
    return;
  }
  const wxPoint pointer = ScreenToClient(wxGetMousePosition());
  if (!IsInside(pointer)) {
    SetCursorKind(wxCURSOR_NO_ENTRY);
    return;
  }
  SetCursorKind(wxCURSOR_MAGNIFIER);
  dc.SetPen(wxPen(fgColour_, 2, wxPENSTYLE_LONG_DASH));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(wxRect(mouseDown_, pointer));
}

void mpWindow::ShowRender(wxDC& dc) {
  if (surface_.IsOk() && surface_.Present(dc)) return;
  if (renderBitmap_.IsOk()) dc.DrawBitmap(renderBitmap_, 0, 0, false);
}

const wxBitmap& mpWindow::GetRenderBitmap() const {
  if (!surface_.IsOk()) return renderBitmap_;
  surfaceCopy_ = surface_.ToBitmap();
  return surfaceCopy_;
}

bool mpWindow::RenderIfDue() {
  if (!cadence_.OnPaint(renderBitmap_.IsOk() || surface_.IsOk())) return false;
  RenderBitmap();
  return true;
}

void mpWindow::RenderBitmap() {
  ++renders_;
  if (view_.GetAutoScaleY()) FitY(view_.GetKeptYMin(), view_.GetKeptYMax());
  const int w = std::max(view_.GetClientWidth(), 1);
  const int h = std::max(view_.GetClientHeight(), 1);
  const double scale = GetDPIScaleFactor();
  // Renders shown at once, outside a paint event, go to the surface the
  // screen's memory is shared from; the render thread's stay bitmaps.
  // (UseThread forgets the surface on the GUI thread before the render
  // thread starts.)
  if (!threaded_ && CanDrawOutsidePaint() && surface_.Make(*this, wxSize(w, h))) {
    renderBitmap_ = wxBitmap();
    layBackdrop_ = true;
    surface_.Draw(renderer_, antialias_, GetFont(), [this](wxDC& dc) { DrawLayers(dc); });
    layBackdrop_ = false;
    return;
  }
  if (!renderBitmap_.IsOk() || renderBitmap_.GetDIPSize().x < w ||
      renderBitmap_.GetDIPSize().y < h || renderBitmap_.GetScaleFactor() != scale)
    renderBitmap_.CreateWithDIPSize(wxSize(w, h), scale, wxBITMAP_SCREEN_DEPTH);
  if (!renderBitmap_.IsOk()) return;
  layBackdrop_ = true;
  DrawOnBitmap(renderBitmap_, [this](wxDC& dc) { DrawLayers(dc); });
  layBackdrop_ = false;
  if (threaded_) {
    // A copy: the next render draws into the render bitmap while the paint
    // handler may be blitting the display bitmap.
    const wxBitmap copy =
        renderBitmap_.GetSubBitmap(wxRect(wxPoint(0, 0), renderBitmap_.GetSize()));
    std::lock_guard lock(bitmapLock_);
    displayBitmap_ = copy;
    published_ = true;
  }
}

bool mpWindow::DrawOnBitmap(wxBitmap& bitmap, const std::function<void(wxDC&)>& draw) {
  wxMemoryDC memory(bitmap);
  if (!memory.IsOk()) return false;
  wxGraphicsContext* context = renderer_ ? renderer_->CreateContext(memory) : nullptr;
  if (context) {
    context->SetAntialiasMode(antialias_ ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
    wxGCDC gcdc(context);  // owns the context
    // A graphics context starts without a font; the layers measure text.
    gcdc.SetFont(GetFont());
    draw(gcdc);
  } else {
    // Where the plain context is itself a graphics context (GTK draws it
    // with Cairo), plain drawing means no antialiasing, as elsewhere.
    if (wxGraphicsContext* own = memory.GetGraphicsContext())
      own->SetAntialiasMode(wxANTIALIAS_NONE);
    memory.SetFont(GetFont());
    draw(memory);
  }
  return true;
}

PlotBackdrop::Key mpWindow::BackdropKey() const {
  PlotBackdrop::Key key;
  key.dipSize = surface_.IsOk() ? surface_.GetSize() : renderBitmap_.GetDIPSize();
  key.scaleFactor = surface_.IsOk() ? 1.0 : renderBitmap_.GetScaleFactor();
  key.clientWidth = view_.GetClientWidth();
  key.clientHeight = view_.GetClientHeight();
  key.marginTop = view_.GetMarginTop();
  key.marginBottom = view_.GetMarginBottom();
  key.marginLeft = view_.GetMarginLeft();
  key.marginRight = view_.GetMarginRight();
  key.posY = view_.GetPosY();
  key.scaleY = view_.GetScaleY();
  key.windowToDC = windowToDC_;
  key.dcToWindow = dcToWindow_;
  key.dipToDC = dipToDC_;
  key.background = bgColour_.GetRGBA();
  key.foreground = fgColour_.GetRGBA();
  key.gridColour = gridColour_.GetRGBA();
  key.font = GetFont();
  key.renderer = renderer_;
  key.antialias = antialias_;
  for (const mpLayer* layer : layers_) {
    if (layer->GetLayerType() != mpLAYER_YSCALE) continue;
    const auto* scale = static_cast<const mpScaleY*>(layer);
    key.scales.push_back({scale->IsVisible(), scale->GetName(), scale->GetPen().GetWidth(),
                          scale->GetGrid(), scale->GetLockLower(), scale->GetLockUpper(),
                          scale->GetIntegerTicks(), scale->GetLabelMode()});
  }
  return key;
}

void mpWindow::TextExtent(wxDC& dc, const wxString& text, wxCoord& width, wxCoord& height) {
  const wxSize extent = KeptTextOf(dc, text).extent;
  width = extent.x;
  height = extent.y;
}

void mpWindow::DrawText(wxDC& dc, const wxString& text, int x, int y, bool upward) {
  if (PlotTextImage::CanDraw(dc.GetGraphicsContext())) {
    DrawText(dc, text, KeptTextOf(dc, text), x, y, upward);
  } else if (upward) {
    dc.DrawRotatedText(text, x, y, 90);
  } else {
    dc.DrawText(text, x, y);
  }
}

void mpWindow::DrawText(wxDC& dc, const wxString& text, KeptText& kept, int x, int y, bool upward,
                        const wxRect* clip) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  if (PlotTextImage::CanDraw(context)) {
    PlotTextImage& image = upward ? kept.upward : kept.flat;
    if (!image.IsOk())
      image = PlotTextImage(*context, dc.GetFont(), text, kept.extent.x, kept.extent.y, upward);
    if (image.IsOk()) {
      image.Draw(*context, x, y, dc.GetTextForeground(), clip);
      return;
    }
  }
  const auto draw = [&] {
    if (upward) {
      dc.DrawRotatedText(text, x, y, 90);
    } else {
      dc.DrawText(text, x, y);
    }
  };
  if (clip) {
    wxDCClipper clipper(dc, *clip);
    draw();
  } else {
    draw();
  }
}

void mpWindow::UpdateScaleFactors(wxDC& dc) {
  if (!scaleStale_) return;
  scaleStale_ = false;
  texts_.clear();
  const wxSize length(6912, 6912);
  windowToDC_ = MpWindowRatio(dc.FromDIP(ToDIP(length)).x);
  dcToWindow_ = MpWindowRatio(FromDIP(dc.ToDIP(length)).x);
  dipToDC_ = MpWindowRatio(dc.FromDIP(length).x);
  wxCoord w = 0, h = 0;
  GetTextExtent("m.dpbq", &w, &h);
  view_.SetMargins(0, 0, static_cast<int>(2.6 * h), w + static_cast<int>(1.4 * h));
}

void mpWindow::DrawLayers(wxDC& dc) {
  UpdateScaleFactors(dc);
  renderedPosX_ = view_.GetPosX();
  renderedScaleX_ = view_.GetScaleX();
  const double keptMin = view_.GetKeptYMin();
  const double keptMax = view_.GetKeptYMax();
  PlotAutoYRange range(keptMin, keptMax);
  const bool autoY = view_.GetAutoScaleY();
  {
    std::lock_guard lock(layerLock_);
    const auto clearAndDrawYScales = [this](wxDC& on) {
      on.SetBackground(wxBrush(bgColour_, wxBRUSHSTYLE_SOLID));
      on.Clear();
      for (mpLayer* layer : layers_)
        if (layer->GetLayerType() == mpLAYER_YSCALE) layer->Plot(on, *this);
    };
    // The screen's renders start from the kept backdrop (PlotBackdrop).
    const bool laid = layBackdrop_ && PlotBackdrop::CanLay(dc) &&
                      backdrop_.Lay(dc, BackdropKey(), [&](wxBitmap& bitmap) {
                        return DrawOnBitmap(bitmap, clearAndDrawYScales);
                      });
    if (!laid) {
      dc.SetBackground(wxBrush(bgColour_, wxBRUSHSTYLE_SOLID));
      dc.Clear();
    }
    for (mpLayer* layer : layers_) {
      if (laid && layer->GetLayerType() == mpLAYER_YSCALE) continue;
      layer->Plot(dc, *this);
      if (!autoY || layer->GetLayerType() != mpLAYER_PLOT) continue;
      auto* series = static_cast<mpFXY*>(layer);
      double lo = 0, hi = 0;
      if (series->HasVisiblePoints() && series->GetVisibleYBounds(lo, hi))
        range.Add(lo, hi, series->GetMinYRange(), view_.IsFitted());
    }
  }
  view_.SetMinYSpan(range.MinSpan());
  const bool moved = range.Differs(keptMin, keptMax);
  // The new range is kept, but drawn again only once it moves a row of the
  // plot by a device pixel, as SetXEnd does for x: the automatic range of
  // live data creeps on every render, and rendering for each creep kept the
  // plots at the full frame rate (scripts/measure-cpu.sh; bench_plot_render
  // BM_GuiTick, renders_per_tick).
  const bool shown = moved && view_.YFitShift(range.Min(), range.Max()) * windowToDC_ >= 1;
  if (moved) view_.SetKeptYRange(range.Min(), range.Max());
  cadence_.RenderDone(shown);
}

bool mpWindow::ExportTo(const wxString& path) {
  const wxSize size = ScaleSizeToDIP(this, GetClientSize());
  wxFont font = GetFont();
  // A face the system lacks would leave no font at all: the window's stays.
  wxFont helvetica = font;
  if (helvetica.SetFaceName("Helvetica")) font = helvetica;
  if (PlotExportPath::IsSvg(path)) {
    const mpScaleY* scaleY = GetScaleY();
    bool written = false;
    {
      wxSVGFileDC dc(path, size.x, size.y, PlotExportPath::SvgResolution(size.x),
                     scaleY ? scaleY->GetName() : wxString());
      written = dc.IsOk();
      scaleStale_ = true;
      dc.SetFont(font);
      DrawLayers(dc);
    }
    // The next screen render measures its own context again.
    scaleStale_ = true;
    return written && wxFileExists(path);
  }
  wxBitmap bitmap;
  if (!bitmap.CreateWithDIPSize(size, GetDPIScaleFactor(), wxBITMAP_SCREEN_DEPTH)) return false;
  {
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    // Texts are measured and drawn in the export's font, then in the
    // screen's again.
    texts_.clear();
    DrawLayers(dc);
    texts_.clear();
  }
  // The image library reports a failed save or an unknown extension itself.
  return bitmap.ConvertToImage().SaveFile(path);
}

void mpWindow::OnSaveAs(wxCommandEvent&) {
  const mpScaleY* scaleY = GetScaleY();
  const wxString name = PlotExportPath::ProposedName(scaleY ? scaleY->GetName() : wxString());
  const wxString path =
      Prompter::AskSavePath(this, "Save as...", wxEmptyString, name, PlotExportPath::kWildcard,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (!path.empty()) ExportTo(path);
}

void mpWindow::OnSize(wxSizeEvent&) {
  cadence_.SetSizeChanged();
  SetDirty();
}

void mpWindow::OnDPIChanged(wxDPIChangedEvent& event) {
  scaleStale_ = true;
  zoomCursor_ = wxCursor();
  event.Skip();
}

namespace {
std::chrono::microseconds gPaintStepBudget{5000};
unsigned gPaintStep = 0;  // the last step run
}  // namespace

void mpWindow::SetPaintStepBudget(std::chrono::microseconds budget) { gPaintStepBudget = budget; }

void mpWindow::PaintAll() { PaintAll(gPaintStep + 1); }

bool mpWindow::HasPaintWorkAt(unsigned step) {
  const auto& windows = LiveWindows();
  return std::any_of(windows.begin(), windows.end(), [step](const mpWindow* w) {
    return !w->foundHidden_ && w->HasPaintWork(step);
  });
}

void mpWindow::PaintAll(unsigned step) {
  // At once, in the owner's timer event: a deferred call per step cost the
  // toolkit a wake-up and a pass over its pending events each time
  // (scripts/measure-cpu.sh --perf).
  gPaintStep = step;
  // The longest waiting first, then the others as they were made.
  static std::vector<mpWindow*> order;
  order.clear();
  for (mpWindow* w : LiveWindows())
    if (w->cadence_.IsPostponed()) order.push_back(w);
  std::stable_sort(order.begin(), order.end(), [](const mpWindow* a, const mpWindow* b) {
    return a->cadence_.PostponedAt() < b->cadence_.PostponedAt();
  });
  for (mpWindow* w : LiveWindows())
    if (!w->cadence_.IsPostponed()) order.push_back(w);
  const auto start = std::chrono::steady_clock::now();
  bool painted = false;
  for (mpWindow* w : order) {
    if (!w->HasPaintWork(step)) continue;
    if (painted && std::chrono::steady_clock::now() - start >= gPaintStepBudget) {
      w->cadence_.Postpone(step);
      continue;
    }
    w->Paint(step);
    painted = true;
  }
}

void mpWindow::SetRendererAll(int type, bool antialias) {
  for (mpWindow* w : LiveWindows()) w->SetRenderer(type, antialias);
}

void mpWindow::UseThreadAll(int interval, bool threaded) {
  for (mpWindow* w : LiveWindows()) {
    w->SetRenderInterval(interval);
    w->UseThread(threaded);
  }
}
