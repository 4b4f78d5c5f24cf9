#include "wx/controls/mpLayer.h"

#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpWindow.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

mpLayer::mpLayer()
    : pen_(*wxBLACK, 1, wxPENSTYLE_SOLID), brush_(*wxWHITE, wxBRUSHSTYLE_TRANSPARENT) {}

mpLayer::~mpLayer() = default;

mpInfoLayer::mpInfoLayer(wxRect rect) : rect_(rect) {
  kind_ = mpLAYER_INFO;
  brush_ = wxBrush(*wxWHITE, wxBRUSHSTYLE_SOLID);
}

bool mpInfoLayer::Inside(const wxPoint& point) { return rect_.Contains(point); }

void mpInfoLayer::SetPosition(const wxPoint& point) { rect_.SetPosition(point); }

void mpInfoLayer::ClampPosition(const mpWindow& w) {
  const PlotView& view = w.GetView();
  rect_.x = std::clamp(rect_.x, 0, std::max(0, view.GetClientWidth()));
  rect_.y = std::clamp(rect_.y, 0, std::max(0, view.GetClientHeight()));
}

void mpInfoLayer::Plot(wxDC& dc, mpWindow& w) {
  if (!visible_) return;
  ClampPosition(w);
  pen_.SetColour(w.GetForegroundColourTheme());
  brush_.SetColour(w.GetBackgroundColourTheme());
  dc.SetPen(pen_);
  dc.SetBrush(brush_);
  dc.DrawRectangle(w.WindowToDC(rect_.x), w.WindowToDC(rect_.y), rect_.width, rect_.height);
}

std::vector<mpLayer*> mpInfoLegend::ListedLayers(mpWindow& w) {
  std::vector<mpLayer*> listed;
  for (unsigned i = w.CountLayers(); i-- > 0;) {
    mpLayer* layer = w.GetLayer(i);
    if (layer && layer->GetLayerType() == mpLAYER_PLOT && !layer->GetName().empty())
      listed.push_back(layer);
  }
  return listed;
}

void mpInfoLegend::Plot(wxDC& dc, mpWindow& w) {
  if (!visible_) return;
  ClampPosition(w);
  const int g = w.DIPToDC(5);
  const int s = w.DIPToDC(10);
  const std::vector<mpLayer*> listed = ListedLayers(w);
  if (!listed.empty()) {
    int widest = 0;
    int height = g;
    for (mpLayer* layer : listed) {
      wxCoord tw = 0, th = 0;
      dc.GetTextExtent(layer->GetName(), &tw, &th);
      widest = std::max(widest, static_cast<int>(tw));
      height += th;
    }
    rect_.height = g + height;
    rect_.width = widest + 3 * g + s;
    pen_.SetColour(w.GetForegroundColourTheme());
    brush_.SetColour(w.GetBackgroundColourTheme());
  }
  const int x = w.WindowToDC(rect_.x);
  const int y = w.WindowToDC(rect_.y);
  // The box is drawn when an info layer carries a name (the legend itself,
  // when named).
  bool namedInfo = false;
  for (unsigned i = w.CountLayers(); i-- > 0 && !namedInfo;) {
    mpLayer* layer = w.GetLayer(i);
    namedInfo = layer && layer->GetLayerType() == mpLAYER_INFO && !layer->GetName().empty();
  }
  if (namedInfo) {
    dc.SetPen(pen_);
    dc.SetBrush(brush_);
    dc.DrawRectangle(x, y, rect_.width, rect_.height);
  }
  int row = 0;
  for (mpLayer* layer : listed) {
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(layer->GetName(), &tw, &th);
    const int lineY = y + row * th + th / 2 + g;
    dc.SetPen(layer->GetPen());
    dc.DrawLine(x + g, lineY, x + s + g, lineY);
    dc.SetTextForeground(layer->GetPen().GetColour());
    dc.DrawText(layer->GetName(), x + 2 * g + s, y + row * th + g);
    ++row;
  }
}

mpFXY::mpFXY(const wxString& name) {
  name_ = name;
  kind_ = mpLAYER_PLOT;
}

bool mpFXY::GetBounds(double&, double&, double&, double&) { return false; }

bool mpFXY::GetVisibleYBounds(double& min, double& max) const {
  min = visibleRange_.min;
  max = visibleRange_.max;
  return visibleRange_.valid;
}

void mpFXY::Plot(wxDC& dc, mpWindow& w) {
  const PlotView& view = w.GetView();
  PlotColumnFrame frame;
  frame.positionX = view.GetPosX();
  frame.scaleX = view.GetScaleX();
  frame.positionY = view.GetPosY();
  frame.scaleY = view.GetScaleY();
  frame.windowToDC = w.GetWindowToDCRatio();
  frame.marginLeft = view.GetMarginLeft();
  frame.rightLimit = w.WindowToDC(view.GetClientWidth() - view.GetMarginRight()) - w.DIPToDC(5);
  frame.height = w.WindowToDC(view.GetPlotHeight());

  vertices_.clear();
  if (!visible_ || frame.height <= 0 || frame.Left() >= frame.rightLimit) {
    hasVisiblePoints_ = false;
    return;
  }
  PlotVisibleRange walked;
  {
    mpFXYLocker locker(this);
    walked = Reduce(frame, visibleRange_, vertices_);
  }
  if (!walked.valid) {
    hasVisiblePoints_ = false;
    return;
  }
  const bool clip = !view.GetAutoScaleY();
  if (clip) {
    const int left = frame.Left();
    dc.SetClippingRegion(left, w.WindowToDC(view.GetMarginTop()), frame.rightLimit - left,
                         frame.height);
  }
  DrawVertices(dc);
  if (clip) dc.DestroyClippingRegion();
  hasVisiblePoints_ = !vertices_.empty();

  const double minRange = GetMinYRange() * (view.IsFitted() ? 3 : 1);
  visibleRange_ = SmoothVisibleRange(visibleRange_, walked.min, walked.max, minRange,
                                     view.GetSmoothedScaling(), w.GetRenderInterval());
}

PlotVisibleRange mpFXY::Reduce(const PlotColumnFrame& frame, PlotVisibleRange previous,
                               std::vector<PlotVertex>& vertices) {
  PlotColumnReducer reducer(frame, vertices, previous);
  const std::size_t count = GetSize();
  Rewind(frame.RewindX());
  double x = 0, y = 0;
  if (!reducer.HasArea() || !GetNextXY(x, y, count, false))
    return {false, previous.min, previous.max};
  reducer.Start(y);
  while (GetNextXY(x, y, count, true)) {
    if (!reducer.Add(x, y)) break;
  }
  reducer.Finish();
  return {true, reducer.GetMinY(), reducer.GetMaxY()};
}

void mpFXY::DrawVertices(wxDC& dc) {
  dc.SetPen(pen_);
  const std::vector<PlotRun> runs = CutPlotRuns(vertices_);
  // Where the context draws pixels without antialiasing (plain drawing, or
  // a renderer with antialiasing off), a solid pen of one pixel draws as
  // boxes, which cost the graphics library far less than a stroke of the
  // same pixels. Vector output (SVG: no graphics context) and antialiased
  // lines keep their strokes.
  const wxGraphicsContext* context = dc.GetGraphicsContext();
  const bool thin = context && context->GetAntialiasMode() == wxANTIALIAS_NONE &&
                    pen_.GetWidth() <= 1 && pen_.GetStyle() == wxPENSTYLE_SOLID;
  for (const PlotRun& run : runs) {
    if (run.count == 1) {
      // A lone point is a dot: a line of no length would not show.
      const wxBrush previous = dc.GetBrush();
      dc.SetBrush(wxBrush(pen_.GetColour(), wxBRUSHSTYLE_SOLID));
      const PlotVertex& v = vertices_[run.begin];
      dc.DrawCircle(v.x, v.y, std::max(pen_.GetWidth() / 2, 1));
      dc.SetBrush(previous);
      continue;
    }
    if (thin) {
      DrawStrokes(dc, run);
      continue;
    }
    points_.resize(run.count);
    for (std::size_t i = 0; i < run.count; ++i) {
      const PlotVertex& v = vertices_[run.begin + i];
      points_[i] = wxPoint(v.x, v.y);
    }
    dc.DrawLines(static_cast<int>(points_.size()), points_.data());
  }
}

void mpFXY::DrawStrokes(wxDC& dc, PlotRun run) {
  strokes_.clear();
  CutPlotStrokes(vertices_, run, strokes_);
  const wxBrush previousBrush = dc.GetBrush();
  const wxPen pen = dc.GetPen();
  dc.SetBrush(wxBrush(pen.GetColour(), wxBRUSHSTYLE_SOLID));
  dc.SetPen(*wxTRANSPARENT_PEN);
  std::size_t i = 0;
  while (i < strokes_.size()) {
    if (strokes_[i].span) {
      const PlotStroke& s = strokes_[i++];
      dc.DrawRectangle(s.a.x, s.a.y, 1, s.b.y - s.a.y + 1);
      continue;
    }
    // Lines that chain go out as one polyline; spans wait for the pen.
    points_.clear();
    points_.emplace_back(strokes_[i].a.x, strokes_[i].a.y);
    for (; i < strokes_.size() && !strokes_[i].span; ++i) {
      if (strokes_[i].a != PlotVertex{points_.back().x, points_.back().y}) break;
      points_.emplace_back(strokes_[i].b.x, strokes_[i].b.y);
    }
    dc.SetPen(pen);
    dc.DrawLines(static_cast<int>(points_.size()), points_.data());
    dc.SetPen(*wxTRANSPARENT_PEN);
  }
  dc.SetPen(pen);
  dc.SetBrush(previousBrush);
}
