#include "wx/controls/mpLayer.h"

#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotClip.h"
#include "wx/controls/PlotSpanPainter.h"
#include "wx/controls/mpFXYVector.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <optional>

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
      w.TextExtent(dc, layer->GetName(), tw, th);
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
    w.TextExtent(dc, layer->GetName(), tw, th);
    const int lineY = y + row * th + th / 2 + g;
    dc.SetPen(layer->GetPen());
    dc.DrawLine(x + g, lineY, x + s + g, lineY);
    dc.SetTextForeground(layer->GetPen().GetColour());
    w.DrawText(dc, layer->GetName(), x + 2 * g + s, y + row * th + g);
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
  {
    std::optional<PlotClip> clip;
    if (!view.GetAutoScaleY()) {
      const int left = frame.Left();
      clip.emplace(dc, wxRect(left, w.WindowToDC(view.GetMarginTop()), frame.rightLimit - left,
                              frame.height));
    }
    DrawVertices(dc);
  }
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
  const std::vector<PlotRun> runs = CutPlotRuns(vertices_);
  // The context's pen is made only where the context strokes with it.
  bool penSet = false;
  const auto usePen = [&] {
    if (!penSet) dc.SetPen(pen_);
    penSet = true;
  };
  // Where the context is a graphics context (plain drawing and every
  // renderer; not SVG output), a solid pen's columns are filled as boxes in
  // one path and the lines that join distant columns stroked in one more:
  // stroking a polyline of four vertices a column costs the graphics
  // library over ten times as much for the same pixels (bench_plot_render,
  // BM_RenderGrid). Other pens, and vector output, keep their strokes.
  wxGraphicsContext* context = dc.GetGraphicsContext();
  const bool spans = context && pen_.GetStyle() == wxPENSTYLE_SOLID;
  if (spans) strokes_.clear();
  for (const PlotRun& run : runs) {
    if (run.count == 1) {
      // A lone point is a dot: a line of no length would not show.
      usePen();
      const wxBrush previous = dc.GetBrush();
      dc.SetBrush(wxBrush(pen_.GetColour(), wxBRUSHSTYLE_SOLID));
      const PlotVertex& v = vertices_[run.begin];
      dc.DrawCircle(v.x, v.y, std::max(pen_.GetWidth() / 2, 1));
      dc.SetBrush(previous);
      continue;
    }
    if (spans) {
      CutPlotStrokes(vertices_, run, strokes_);
      continue;
    }
    usePen();
    points_.resize(run.count);
    for (std::size_t i = 0; i < run.count; ++i) {
      const PlotVertex& v = vertices_[run.begin + i];
      points_[i] = wxPoint(v.x, v.y);
    }
    dc.DrawLines(static_cast<int>(points_.size()), points_.data());
  }
  if (spans && !strokes_.empty()) DrawStrokes(*context);
}

void mpFXY::DrawStrokes(wxGraphicsContext& context) {
  // A pen of w pixels covers w columns about its own, as the stroke of a
  // vertical line of that width does: w / 2 to the left, the rest right of
  // it, and as far beyond its ends.
  const int width = std::max(pen_.GetWidth(), 1);
  const int before = width / 2;
  wxGraphicsPath boxes = context.CreatePath();
  wxGraphicsPath lines = context.CreatePath();
  bool anyBox = false;
  bool anyLine = false;
  PlotVertex lineEnd{-2, 0};
  {
    // Written before the context draws anything more.
    PlotSpanPainter painter(context);
    painter.SetColour(pen_.GetColour());
    for (const PlotStroke& s : strokes_) {
      if (s.span) {
        const int h = s.b.y - s.a.y + width;
        if (painter.Ok()) {
          painter.Fill(s.a.x - before, s.a.y - before, width, h);
        } else {
          boxes.AddRectangle(s.a.x - before, s.a.y - before, width, h);
          anyBox = true;
        }
        continue;
      }
      if (!anyLine || s.a != lineEnd) lines.MoveToPoint(s.a.x, s.a.y);
      lines.AddLineToPoint(s.b.x, s.b.y);
      lineEnd = s.b;
      anyLine = true;
    }
  }
  if (anyBox) FillBoxes(context, boxes);
  if (anyLine) {
    context.SetPen(pen_);
    context.StrokePath(lines);
  }
}

void mpFXY::FillBoxes(wxGraphicsContext& context, const wxGraphicsPath& boxes) {
  context.SetBrush(context.CreateBrush(wxBrush(pen_.GetColour(), wxBRUSHSTYLE_SOLID)));
  // The context moves a path half a pixel for a pen of odd width, so that a
  // line lies on pixel centres; boxes on pixel edges must stay where they are.
  context.SetPen(wxNullGraphicsPen);
  const bool offset = context.ShouldOffset();
  if (offset) {
    context.PushState();
    context.Translate(-0.5, -0.5);
  }
  context.FillPath(boxes, wxWINDING_RULE);  // neighbouring boxes overlap
  if (offset) context.PopState();
}
