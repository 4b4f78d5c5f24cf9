/*
 * Draws the horizontal axis of a plot in device pixels, converting the view's window-pixel margins
 * and sizes on the way. Plot draws the axis line, sets a clipping region, works out the data
 * values at the two margins and hands over to PlotFine or PlotCoarse. Both get their label texts
 * from Label and send their tick and grid lines through PlotTick into the one PlotAxisLines object
 * that Plot fills at the end. The title and the lock symbols follow once the clipping is gone.
 */
#include "wx/controls/mpScaleX.h"

#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotAxisLines.h"
#include "wx/plot/PlotTicks.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>

namespace {

int MpScaleXTextWidth(mpWindow& w, wxDC& dc, const wxString& text) {
  wxCoord tw = 0, th = 0;
  w.TextExtent(dc, text, tw, th);
  return tw;
}
}  // namespace

mpScaleX::mpScaleX(const wxString& title, bool grid)
    : mpScale(title, grid, mpLAYER_XSCALE, 3, PlotXLabelFormat, FormatPlotXLabel) {}

// On coarse minutes:seconds ticks the value is cut toward zero to whole milliseconds before it is
// formatted: 1.2345 becomes trunc(1234.5) / 1000 = 1.234.
wxString mpScaleX::Label(double value, int decimals, bool coarse) {
  // Minutes:seconds labels show whole milliseconds without decimals on
  // coarse ticks. A clock time follows the time zone of the moment: never
  // kept.
  if (coarse && labelMode_ == 3) return texts_.Text(3, std::trunc(value * 1000) / 1000, 0);
  if (labelMode_ == 5) return FormatPlotXLabel(labelMode_, value, decimals);
  return texts_.Text(labelMode_, value, decimals);
}

void mpScaleX::PlotTick(PlotAxisLines& lines, mpWindow& w, int column, int axisY, bool labelled) {
  lines.Draw(wxPen(w.GetForegroundColourTheme(), pen_.GetWidth(), wxPENSTYLE_SOLID), column, axisY,
             column, axisY + w.DIPToDC(labelled ? 7 : 4));
  // Only labelled ticks get a grid line; it runs from the axis up to the top margin.
  if (grid_ && labelled) {
    lines.Draw(wxPen(w.GetGridColour(), 1, wxPENSTYLE_SOLID), column, axisY, column,
               w.WindowToDC(w.GetView().GetMarginTop()));
  }
}

void mpScaleX::Plot(wxDC& dc, mpWindow& w) {
  if (!visible_) return;
  const PlotView& view = w.GetView();
  const int width = w.WindowToDC(view.GetClientWidth());
  const int height = w.WindowToDC(view.GetClientHeight());
  const int left = w.WindowToDC(view.GetMarginLeft());
  const int axisY = w.WindowToDC(view.GetClientHeight() - view.GetMarginBottom());
  const wxColour& fg = w.GetForegroundColourTheme();
  const wxPen axisPen(fg, pen_.GetWidth(), wxPENSTYLE_SOLID);
  dc.SetPen(axisPen);
  dc.SetTextForeground(fg);
  PlotAxisLines(dc).Draw(axisPen, 0, axisY, width, axisY);
  // The region starts a little left of the margin, so that a tick as wide as the pen at the margin
  // is not cut. The axis line is drawn before this because it spans the full width. The sizes are
  // kept at 1 or more for a window smaller than its margins.
  const int clipLeft = left - pen_.GetWidth() - 1;
  dc.SetClippingRegion(clipLeft, 0, std::max(width - clipLeft, 1), std::max(height, 1));
  PlotAxisLines ticks(dc);

  const int right = w.WindowToDC(view.GetClientWidth() - view.GetMarginRight()) - w.DIPToDC(5);
  // A window pixel maps to data as pixel / scale + position: with a left margin of 50, a scale of
  // 10 and a position of 2, lo is 50 / 10 + 2 = 7.
  const double lo = view.GetMarginLeft() / view.GetScaleX() + view.GetPosX();
  const double hi =
      (view.GetClientWidth() - view.GetMarginRight()) / view.GetScaleX() + view.GetPosX();
  if (right != left && hi - lo > 0) {
    if (UsesFinePlotXTicks(labelMode_, view.GetScaleX())) {
      PlotFine(dc, ticks, w, axisY, right, lo, hi);
    } else {
      PlotCoarse(dc, ticks, w, axisY, right, lo, hi);
    }
  }
  // Must come after the last tick and before the clipping region is destroyed, so that the lines
  // are cut to the same area as the labels.
  ticks.Fill();
  dc.DestroyClippingRegion();

  wxCoord tw = 0, th = 0;
  w.TextExtent(dc, name_, tw, th);
  const int textRow = height - th - w.DIPToDC(5);
  if (axisY < textRow) {
    // Centred between the margins, but moved left if it would pass the right end, and never
    // starting below 0. With left 50, right 450 and a text 100 wide, x is min(350, 200) = 200.
    const int x = std::max(0, std::min(right - static_cast<int>(tw), (left + right - tw) / 2));
    w.DrawText(dc, name_, x, textRow);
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

// Works from values to pixels: the layout picks round tick values and each is turned into a
// column, the reverse of PlotFine.
void mpScaleX::PlotCoarse(wxDC& dc, PlotAxisLines& lines, mpWindow& w, int axisY, int right,
                          double lo, double hi) {
  using End = PlotView::AxisEnd;
  const PlotView& view = w.GetView();
  const int left = w.WindowToDC(view.GetMarginLeft());
  const PlotXRange range =
      PlotXCoarseRange(labelMode_, lo, hi, view.IsLocked(End::XMin), view.GetLockValue(End::XMin),
                       view.IsLocked(End::XMax), view.GetLockValue(End::XMax));
  // Only the labels at the two ends of the range are measured, and the wider one sets the room for
  // all. At a DIP ratio of 1 and a width of 40, the layout is given 58 pixels for numbers and 76
  // for times.
  const int widest = std::max(MpScaleXTextWidth(w, dc, Label(range.first, range.decimals, true)),
                              MpScaleXTextWidth(w, dc, Label(range.last, range.decimals, true)));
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
    if (column >= left && column <= right) PlotTick(lines, w, column, axisY, labelled);
    // A labelled tick outside the margins draws no mark, yet its label still goes through the
    // placing below.
    if (!labelled) continue;
    const wxString text = Label(value, ticks.decimals, true);
    const int tw = MpScaleXTextWidth(w, dc, text);
    int x = column - tw / 2;
    if (!numbers) {
      if (x + tw < left || x > right) continue;
    } else if (x < left) {
      // Pulled right to start at the margin, but not onto the next label.
      const int next = PlotView::PixelOf(column + labelStepPixels);
      // When each tick is labelled, the next label is centred on its tick and starts half a width
      // before it. With left and column at 50, a step of 60 and labels 40 wide, the limit is 110 -
      // 20 = 90; the label would end at 90, so it moves to 49.
      const int limit = ticks.labelEvery == 1 ? next - widest / 2 : next;
      x = left;
      if (x + tw >= limit) x = limit - tw - 1;
    } else if (x + tw >= right) {
      const int previous = PlotView::PixelOf(column - labelStepPixels);
      const int limit = ticks.labelEvery == 1 ? previous + widest / 2 : previous;
      x = right - tw;
      // The mirror of the left end: clearing the previous label wins over ending at the right
      // edge.
      if (x <= limit) x = limit + 1;
    }
    w.DrawText(dc, text, x, textY);
  }
  // These two labels share the bottom row with the lock symbols, which is why Plot moves the
  // symbols inward by the label widths.
  if (labelMode_ == 1) {
    const wxString low = PlotFrequencyLabel(lo);
    const wxString high = PlotFrequencyLabel(hi);
    wxCoord tw = 0, th = 0;
    w.TextExtent(dc, high, tw, th);
    const int y = w.WindowToDC(view.GetClientHeight()) - th - w.DIPToDC(5);
    w.DrawText(dc, low, left, y);
    w.DrawText(dc, high, right - tw, y);
  }
}

void mpScaleX::PlotFine(wxDC& dc, PlotAxisLines& lines, mpWindow& w, int axisY, int right,
                        double lo, double hi) {
  const PlotView& view = w.GetView();
  const int left = w.WindowToDC(view.GetMarginLeft());
  const double scaleDC = view.GetScaleX() * w.GetWindowToDCRatio();
  const int decimals = PlotFineDecimals(hi - lo);
  // Columns count from the window's left edge, not from the margin, so the position is added
  // without a margin term: column 250 at 100 pixels per unit and position 1 gives 3.5.
  auto valueAt = [&](int column) {
    return TruncateToDecimals(column / scaleDC + view.GetPosX(), decimals);
  };
  const int widest = MpScaleXTextWidth(w, dc, Label(valueAt(right), decimals, false));
  const PlotFineTicks ticks = LayoutXFineTicks(left, right, w.DIPToDC(36) + widest);
  const int textY = axisY + w.DIPToDC(8);
  int firstLabelX = right;
  for (std::size_t i = 0; i < ticks.columns.size(); ++i) {
    const int column = ticks.columns[i];
    const bool labelled = i % ticks.labelEvery == 0;
    PlotTick(lines, w, column, axisY, labelled);
    if (!labelled) continue;
    const wxString text = Label(valueAt(column), decimals, false);
    const int tw = MpScaleXTextWidth(w, dc, text);
    int x = column - tw / 2;
    if (i == 0) {
      x = column + 1 - tw;  // ends one pixel after the right edge's tick
      firstLabelX = x;
    } else if (i == 1 && x + tw > firstLabelX - w.DIPToDC(18)) {
      // The first label hangs left of its tick and may crowd this one. If the first starts at 410
      // and this one would span 360 to 400, less than 18 pixels remain, so it moves left by 40 / 4
      // to 350.
      x -= tw / 4;
    }
    w.DrawText(dc, text, x, textY);
  }
}
