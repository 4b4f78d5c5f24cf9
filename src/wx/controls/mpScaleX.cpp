#include "wx/controls/mpScaleX.h"

#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotAxisLines.h"
#include "wx/controls/PlotClip.h"
#include "wx/controls/PlotTextImage.h"
#include "wx/plot/PlotTicks.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

int MpScaleXTextWidth(mpWindow& w, wxDC& dc, const wxString& text) {
  wxCoord tw = 0, th = 0;
  w.TextExtent(dc, text, tw, th);
  return tw;
}
}  // namespace

// The clipping region the ticks and labels are drawn under: the plot right of
// the y axis, as far as the bitmap goes. Where the texts are laid from images
// nothing is drawn beyond a label's extent and the images' pad, so the region
// is set only once a line is about to reach outside it, and a label reaching
// outside it (a clock time's at the left edge) is clipped as its image is laid:
// setting and dropping the region on the graphics context on every render
// cost a sixth of drawing the x scale (scripts/measure-cpu.sh --perf;
// bench_plot_render BM_RenderParts "x scale"). Elsewhere (SVG output) the
// region is set at once.
class mpScaleX::Clip {
public:
  Clip(wxDC& dc, int left, int width, int height)
      : dc_(dc), box_(left, 0, std::max(width - left, 1), std::max(height, 1)) {
    if (!PlotTextImage::CanDraw(dc.GetGraphicsContext())) Set();
  }
  // Before anything is drawn into the w x h box at (x, y).
  void Cover(int x, int y, int w, int h) {
    if (!region_ && !box_.Contains(wxRect(x, y, w, h))) Set();
  }
  // The clip a text drawn into the w x h box at (x, y) needs of its own.
  const wxRect* For(int x, int y, int w, int h) const {
    return region_ || box_.Contains(wxRect(x, y, w, h)) ? nullptr : &box_;
  }
  // What lines.Draw(pen, ...) draws, under the region where it reaches out.
  void Line(PlotAxisLines& lines, const wxPen& pen, int x1, int y1, int x2, int y2) {
    const int width = std::max(pen.GetWidth(), 1);
    const int before = width / 2;
    Cover(std::min(x1, x2) - before, std::min(y1, y2) - before, std::abs(x2 - x1) + width,
          std::abs(y2 - y1) + width);
    lines.Draw(pen, x1, y1, x2, y2);
  }
  void End() { region_.reset(); }

private:
  void Set() { region_.emplace(dc_, box_); }
  wxDC& dc_;
  const wxRect box_;
  std::optional<PlotClip> region_;  // while set
};

mpScaleX::mpScaleX(const wxString& title, bool grid)
    : mpScale(title, grid, mpLAYER_XSCALE, 3, PlotXLabelFormat, FormatPlotXLabel) {}

PlotDrawnLabels::Label& mpScaleX::Label(double value, int decimals, bool coarse) {
  // Minutes:seconds labels show whole milliseconds without decimals on
  // coarse ticks.
  if (coarse && labelMode_ == 3) {
    value = std::trunc(value * 1000) / 1000;
    decimals = 0;
  }
  if (PlotDrawnLabels::Label* drawn = labels_.Find(labelMode_, value, decimals)) return *drawn;
  // A clock time follows the time zone of the moment: kept for one render.
  if (labelMode_ == 5)
    return labels_.Add(5, value, decimals, FormatPlotXLabel(5, value, decimals), false);
  return labels_.Add(labelMode_, value, decimals, texts_.Text(labelMode_, value, decimals), true);
}

int mpScaleX::Width(PlotDrawnLabels::Label& label, mpWindow& w, wxDC& dc) {
  return PlotDrawnLabels::Kept(label, w, dc).extent.x;
}

void mpScaleX::Draw(PlotDrawnLabels::Label& label, Clip& clip, mpWindow& w, wxDC& dc, int x,
                    int y) {
  mpWindow::KeptText& kept = PlotDrawnLabels::Kept(label, w, dc);
  constexpr int pad = PlotTextImage::kPad;
  const wxRect* around =
      clip.For(x - pad, y - pad, kept.extent.x + 2 * pad, kept.extent.y + 2 * pad);
  w.DrawText(dc, label.text, kept, x, y, false, around);
}

void mpScaleX::PlotTick(PlotAxisLines& lines, Clip& clip, const TickPens& pens, int column,
                        int axisY, bool labelled) {
  clip.Line(lines, pens.tick, column, axisY, column,
            axisY + (labelled ? pens.longLength : pens.shortLength));
  if (grid_ && labelled) clip.Line(lines, pens.grid, column, axisY, column, pens.top);
}

void mpScaleX::Plot(wxDC& dc, mpWindow& w) {
  if (!visible_) return;
  labels_.Begin();
  const PlotView& view = w.GetView();
  const int width = w.WindowToDC(view.GetClientWidth());
  const int height = w.WindowToDC(view.GetClientHeight());
  const int left = w.WindowToDC(view.GetMarginLeft());
  const int axisY = w.WindowToDC(view.GetClientHeight() - view.GetMarginBottom());
  const wxColour& fg = w.GetForegroundColourTheme();
  const wxPen axisPen(fg, pen_.GetWidth(), wxPENSTYLE_SOLID);
  dc.SetPen(axisPen);
  // A graphics context makes its font again on every new text colour.
  if (dc.GetTextForeground() != fg) dc.SetTextForeground(fg);
  PlotAxisLines(dc).Draw(axisPen, 0, axisY, width, axisY);
  Clip clip(dc, left - pen_.GetWidth() - 1, width, height);
  PlotAxisLines ticks(dc);
  const TickPens pens{axisPen, wxPen(w.GetGridColour(), 1, wxPENSTYLE_SOLID), w.DIPToDC(4),
                      w.DIPToDC(7), w.WindowToDC(view.GetMarginTop())};

  const int right = w.WindowToDC(view.GetClientWidth() - view.GetMarginRight()) - w.DIPToDC(5);
  const double lo = view.GetMarginLeft() / view.GetScaleX() + view.GetPosX();
  const double hi =
      (view.GetClientWidth() - view.GetMarginRight()) / view.GetScaleX() + view.GetPosX();
  if (right != left && hi - lo > 0) {
    if (UsesFinePlotXTicks(labelMode_, view.GetScaleX())) {
      PlotFine(dc, ticks, clip, pens, w, axisY, right, lo, hi);
    } else {
      PlotCoarse(dc, ticks, clip, pens, w, axisY, right, lo, hi);
    }
  }
  ticks.Fill();
  clip.End();

  if (title_.text != name_) {
    title_.text = name_;
    title_.kept = nullptr;
  }
  mpWindow::KeptText& title = PlotDrawnLabels::Kept(title_, w, dc);
  const int tw = title.extent.x, th = title.extent.y;
  const int textRow = height - th - w.DIPToDC(5);
  if (axisY < textRow) {
    const int x = std::max(0, std::min(right - tw, (left + right - tw) / 2));
    w.DrawText(dc, name_, title, x, textRow);
  }
  if (lockLower_ || lockUpper_) {
    const wxString symbol = PlotLockSymbol();
    wxCoord sw = 0, sh = 0;
    w.TextExtent(dc, symbol, sw, sh);
    const int row = height - sh - w.DIPToDC(5);
    int lowerX = left;
    int upperX = right - sw;
    if (labelMode_ == 1) {
      // Beside the frequency labels at both ends.
      lowerX += MpScaleXTextWidth(w, dc, PlotFrequencyLabel(lo)) + w.DIPToDC(5);
      upperX -= MpScaleXTextWidth(w, dc, PlotFrequencyLabel(hi)) + w.DIPToDC(5);
    }
    if (lockLower_) w.DrawText(dc, symbol, lowerX, row);
    if (lockUpper_) w.DrawText(dc, symbol, upperX, row);
  }
}

void mpScaleX::PlotCoarse(wxDC& dc, PlotAxisLines& lines, Clip& clip, const TickPens& pens,
                          mpWindow& w, int axisY, int right, double lo, double hi) {
  using End = PlotView::AxisEnd;
  const PlotView& view = w.GetView();
  const int left = w.WindowToDC(view.GetMarginLeft());
  const PlotXRange range =
      PlotXCoarseRange(labelMode_, lo, hi, view.IsLocked(End::XMin), view.GetLockValue(End::XMin),
                       view.IsLocked(End::XMax), view.GetLockValue(End::XMax));
  const int firstWidth = Width(Label(range.first, range.decimals, true), w, dc);
  const int widest = std::max(firstWidth, Width(Label(range.last, range.decimals, true), w, dc));
  const bool numbers = labelMode_ == 0 || labelMode_ == 1;
  const double scaleDC = view.GetScaleX() * w.GetWindowToDCRatio();
  const PlotTickLayout ticks =
      LayoutXCoarseTicks(range, scaleDC, w.DIPToDC(15), widest + w.DIPToDC(numbers ? 18 : 36));
  const double labelStepPixels = ticks.spacing * ticks.labelEvery * scaleDC;
  const int textY = axisY + w.DIPToDC(8);
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    const double value = ticks.values[i];
    const int column = PlotView::PixelOf(std::round((value - view.GetPosX()) * scaleDC));
    const bool labelled = ticks.IsLabelled(i);
    if (column >= left && column <= right) PlotTick(lines, clip, pens, column, axisY, labelled);
    if (!labelled) continue;
    PlotDrawnLabels::Label& label = Label(value, ticks.decimals, true);
    const int tw = Width(label, w, dc);
    int x = column - tw / 2;
    if (!numbers) {
      if (x + tw < left || x > right) continue;
    } else if (x < left) {
      // Pulled right to start at the margin, but not onto the next label.
      const int next = PlotView::PixelOf(column + labelStepPixels);
      const int limit = ticks.labelEvery == 1 ? next - widest / 2 : next;
      x = left;
      if (x + tw >= limit) x = limit - tw - 1;
    } else if (x + tw >= right) {
      const int previous = PlotView::PixelOf(column - labelStepPixels);
      const int limit = ticks.labelEvery == 1 ? previous + widest / 2 : previous;
      x = right - tw;
      if (x <= limit) x = limit + 1;
    }
    Draw(label, clip, w, dc, x, textY);
  }
  if (labelMode_ == 1) {
    const wxString low = PlotFrequencyLabel(lo);
    const wxString high = PlotFrequencyLabel(hi);
    wxCoord tw = 0, th = 0;
    w.TextExtent(dc, high, tw, th);
    const int y = w.WindowToDC(view.GetClientHeight()) - th - w.DIPToDC(5);
    constexpr int pad = PlotTextImage::kPad;
    wxCoord lw = 0, lh = 0;
    w.TextExtent(dc, low, lw, lh);
    clip.Cover(left - pad, y - pad, lw + 2 * pad, lh + 2 * pad);
    w.DrawText(dc, low, left, y);
    clip.Cover(right - tw - pad, y - pad, tw + 2 * pad, th + 2 * pad);
    w.DrawText(dc, high, right - tw, y);
  }
}

void mpScaleX::PlotFine(wxDC& dc, PlotAxisLines& lines, Clip& clip, const TickPens& pens,
                        mpWindow& w, int axisY, int right, double lo, double hi) {
  const PlotView& view = w.GetView();
  const int left = w.WindowToDC(view.GetMarginLeft());
  const double scaleDC = view.GetScaleX() * w.GetWindowToDCRatio();
  const int decimals = PlotFineDecimals(hi - lo);
  auto valueAt = [&](int column) {
    return TruncateToDecimals(column / scaleDC + view.GetPosX(), decimals);
  };
  const int widest = Width(Label(valueAt(right), decimals, false), w, dc);
  const PlotFineTicks ticks = LayoutXFineTicks(left, right, w.DIPToDC(36) + widest);
  const int textY = axisY + w.DIPToDC(8);
  int firstLabelX = right;
  for (std::size_t i = 0; i < ticks.columns.size(); ++i) {
    const int column = ticks.columns[i];
    const bool labelled = i % ticks.labelEvery == 0;
    PlotTick(lines, clip, pens, column, axisY, labelled);
    if (!labelled) continue;
    PlotDrawnLabels::Label& label = Label(valueAt(column), decimals, false);
    const int tw = Width(label, w, dc);
    int x = column - tw / 2;
    if (i == 0) {
      x = column + 1 - tw;  // ends one pixel after the right edge's tick
      firstLabelX = x;
    } else if (i == 1 && x + tw > firstLabelX - w.DIPToDC(18)) {
      x -= tw / 4;
    }
    Draw(label, clip, w, dc, x, textY);
  }
}
