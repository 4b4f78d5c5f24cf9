#include "wx/controls/PlotView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmora::plot_view_test {

using End = PlotView::AxisEnd;

// A 1000 x 500 window with a left margin of 60 and a bottom margin of 40:
// plot area 940 x 460.
PlotView MakeView() {
  PlotView view;
  view.SetClientSize(1000, 500);
  view.SetMargins(0, 0, 40, 60);
  return view;
}

TEST(PlotView, LockedEndsShapeTheXView) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double lockMin, lockMax;  // NaN: that end is free
    double lo, hi;
    double shownLo, shownHi;
  } cases[] = {
      {5, nan, 2, 3, 5, 5.05},    // locked low end above the range: a sliver above it
      {nan, 1, 2, 3, 0.99, 1},    // locked high end below the range: a sliver below it
      {-4, nan, 2, 3, -4, 3},     // locked low end below: the range reaches down to it
      {4, 6, 2, 3, 4, 6},         // both locked: the lock values
      {nan, nan, 2, 3, 2, 3},     // free
      {nan, nan, 7, 7, 7, 7.01},  // a span below 0.01 counts as 0.01
      {0, nan, 2, -3, 0, 0.01},   // a sliver of nothing at 0 still has width
  };
  for (const auto& c : cases) {
    PlotView view = MakeView();
    if (!std::isnan(c.lockMin)) {
      view.SetLockValue(End::XMin, c.lockMin);
      view.SetLocked(End::XMin, true);
    }
    if (!std::isnan(c.lockMax)) {
      view.SetLockValue(End::XMax, c.lockMax);
      view.SetLocked(End::XMax, true);
    }
    view.FitX(c.lo, c.hi);
    EXPECT_NEAR(view.GetKeptXMin(), c.shownLo, 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(view.GetKeptXMax(), c.shownHi, 1e-9) << c.lo << " " << c.hi;
  }
}

TEST(PlotView, XZoomKeepsTheRightEdge) {
  PlotView view;
  view.SetClientSize(1050, 500);
  view.SetMargins(0, 0, 40, 60);  // plot area 990 pixels wide
  view.FitX(0, 100);
  view.ZoomIn(-1, -1);
  ASSERT_FALSE(view.IsFitted());
  const double right = view.GetKeptXMax();
  view.SetXZoom(10);
  EXPECT_DOUBLE_EQ(view.GetScaleX(), 98.01);
  EXPECT_NEAR(view.GetKeptXMax(), right, 1e-9);
  EXPECT_NEAR(view.GetKeptXMax() - view.GetKeptXMin(), 990 / 98.01, 1e-9);
  EXPECT_TRUE(view.IsFitted());
  view.SetXZoom(0);  // no width counts as one unit
  EXPECT_DOUBLE_EQ(view.GetScaleX(), 990 - 9.9);
  EXPECT_NEAR(view.GetKeptXMax(), right, 1e-9);
}

TEST(PlotView, XPanMovesBetweenTheDataEnds) {
  const std::vector<PlotDataBounds> series = {{20, 50, 0, 1, 0.1}, {10, 100, -1, 2, 0.1}};
  PlotView view = MakeView();
  view.FitX(0, 10);
  const struct {
    double fraction;
    double shownLo;
    double shownHi;
  } cases[] = {{0, 10, 20}, {1, 90, 100}, {0.5, 50, 60}};
  for (const auto& c : cases) {
    view.SetXPan(c.fraction, series);
    EXPECT_NEAR(view.GetKeptXMin(), c.shownLo, 1e-9) << c.fraction;
    EXPECT_NEAR(view.GetKeptXMax(), c.shownHi, 1e-9) << c.fraction;
  }
}

TEST(PlotView, ZoomAboutAPointClearsTheLocks) {
  const struct {
    int px, py;  // (-1, -1): the centre of the plot area
    bool in;
    int keptX, keptY;
  } cases[] = {
      {-1, -1, true, 60 + 470, 230},
      {-1, -1, false, 530, 230},
      {100, 400, true, 100, 400},
      {900, 10, false, 900, 10},
  };
  for (const auto& c : cases) {
    PlotView view = MakeView();
    view.SetAutoScaleY(false);
    view.FitX(0, 100);
    view.FitY(-50, 50);
    for (End end : {End::XMin, End::XMax, End::YMin, End::YMax}) view.SetLocked(end, true);
    const double x = view.ScreenToX(c.keptX), y = view.ScreenToY(c.keptY);
    const double sx = view.GetScaleX(), sy = view.GetScaleY();
    if (c.in) {
      view.ZoomIn(c.px, c.py);
    } else {
      view.ZoomOut(c.px, c.py);
    }
    const double factor = c.in ? 1.5 : 1 / 1.5;
    EXPECT_NEAR(view.GetScaleX(), sx * factor, 1e-9);
    EXPECT_NEAR(view.GetScaleY(), sy * factor, 1e-9);
    EXPECT_NEAR(view.ScreenToX(c.keptX), x, 1e-9) << c.px;
    EXPECT_NEAR(view.ScreenToY(c.keptY), y, 1e-9) << c.py;
    for (End end : {End::XMin, End::XMax, End::YMin, End::YMax}) EXPECT_FALSE(view.IsLocked(end));
    EXPECT_FALSE(view.IsFitted());
  }
}

TEST(PlotView, AutomaticYCentresAConstantSignal) {
  PlotView view = MakeView();
  const std::vector<PlotDataBounds> constant = {{0, 10, 3, 3, 0.1}};
  view.Fit(constant);
  const double lo = view.GetKeptYMin(), hi = view.GetKeptYMax();
  EXPECT_NEAR((lo + hi) / 2, 3, 1e-9);
  EXPECT_NEAR(hi - lo, 0.3, 1e-9);  // three times the series' minimum range while fitted
  EXPECT_NEAR(view.GetMinYSpan(), 0.3, 1e-12);

  // A flat range requested directly is widened to the minimum span about itself.
  view.FitY(-7, -7);
  EXPECT_NEAR(view.GetKeptYMin(), -7.15, 1e-9);
  EXPECT_NEAR(view.GetKeptYMax(), -6.85, 1e-9);
  // Without automatic scaling only a zero span is widened.
  view.SetAutoScaleY(false);
  view.FitY(1, 1.01);
  EXPECT_NEAR(view.ScreenToY(0) - view.ScreenToY(460), 0.01, 1e-9);
}

TEST(PlotView, YFitShiftIsTheLargestRowMove) {
  // The plot area is 460 rows high; the view shows 0..46, ten rows a unit.
  struct Case {
    double ymin, ymax, shift;
  } const cases[] = {
      {0, 46, 0},                        // the same range
      {0.05, 46.05, 0.5},                // half a row up, every row alike
      {0, 46.2, 460 - 46 / 46.2 * 460},  // the bottom row stays, the top one moves
      {-1, 47, 460 - 460 / 48.0 * 47},
      {std::nan(""), 46, std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    PlotView view = MakeView();
    view.SetAutoScaleY(false);
    view.FitY(0, 46);
    const double posY = view.GetPosY(), scaleY = view.GetScaleY();
    const double shift = view.YFitShift(c.ymin, c.ymax);
    if (std::isinf(c.shift)) {
      EXPECT_EQ(shift, c.shift) << c.ymin << ".." << c.ymax;
    } else {
      EXPECT_NEAR(shift, c.shift, 1e-9) << c.ymin << ".." << c.ymax;
    }
    // Only asked: the view stays.
    EXPECT_EQ(view.GetPosY(), posY);
    EXPECT_EQ(view.GetScaleY(), scaleY);
  }
}

TEST(PlotView, FitWithoutDataShowsADefaultRange) {
  PlotView view = MakeView();
  EXPECT_TRUE(view.Fit({}));
  EXPECT_NEAR(view.GetKeptXMin(), 0, 1e-12);
  EXPECT_NEAR(view.GetKeptXMax(), 0.01, 1e-12);
  EXPECT_NEAR(view.GetKeptYMin(), -0.05, 1e-12);
  EXPECT_NEAR(view.GetKeptYMax(), 0.05, 1e-12);
}

TEST(PlotView, DataBoundsUniteTheSeries) {
  PlotView view = MakeView();
  const std::vector<PlotDataBounds> series = {{5, 10, 1, 1.1, 0.2}, {-2, 8, 4, 9, 0.05}};
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  ASSERT_TRUE(view.GetDataBounds(series, xmin, xmax, ymin, ymax));
  // Fitted: ranges count three times, so the first widens to 0.6 about 1.05.
  EXPECT_DOUBLE_EQ(xmin, -2);
  EXPECT_DOUBLE_EQ(xmax, 10);
  EXPECT_NEAR(ymin, 0.75, 1e-12);
  EXPECT_DOUBLE_EQ(ymax, 9);
  EXPECT_NEAR(view.GetMinYSpan(), 0.15, 1e-12);
  view.SetLockValue(End::YMax, 20);
  view.SetLocked(End::YMax, true);
  view.GetDataBounds(series, xmin, xmax, ymin, ymax);
  EXPECT_DOUBLE_EQ(ymax, 20);
  // No series: the outputs stay, the minimum span goes back to 0.1.
  xmin = 3;
  EXPECT_FALSE(view.GetDataBounds({}, xmin, xmax, ymin, ymax));
  EXPECT_DOUBLE_EQ(xmin, 3);
  EXPECT_DOUBLE_EQ(view.GetMinYSpan(), 0.1);
}

TEST(PlotView, ScalesStayFinite) {
  const struct {
    int width, height;
    int marginBottom, marginLeft;
    double lo, hi;
  } cases[] = {
      {1000, 500, 40, 60, 1, 1},          // zero spans
      {1000, 500, 40, 60, 1, 1 + 1e-12},  // spans far below 0.01
      {0, 0, 40, 60, 0, 1},               // an empty window
      {50, 30, 40, 60, 0, 1},             // margins wider than the window
      {-5, -5, 0, 0, 0, 1},               // a window of no size at all
      {1000, 500, 40, 60, 5, -5},         // an inverted range
  };
  for (const auto& c : cases) {
    PlotView view;
    view.SetClientSize(c.width, c.height);
    view.SetMargins(0, 0, c.marginBottom, c.marginLeft);
    for (bool autoY : {true, false}) {
      view.SetAutoScaleY(autoY);
      view.FitX(c.lo, c.hi);
      view.FitY(c.lo, c.hi);
      EXPECT_TRUE(std::isfinite(view.GetScaleX()) && view.GetScaleX() > 0) << c.width;
      EXPECT_TRUE(std::isfinite(view.GetScaleY()) && view.GetScaleY() != 0) << c.width;
      EXPECT_TRUE(std::isfinite(view.GetPosX()) && std::isfinite(view.GetPosY())) << c.width;
    }
  }
}

TEST(PlotView, MarginsGiveWayToSmallWindows) {
  const struct {
    int width, height;
    int top, right, bottom, left;
    int readTop, readRight, readBottom, readLeft;
  } cases[] = {
      {1000, 500, 0, 0, 40, 60, 0, 0, 40, 60},
      {90, 500, 0, 0, 40, 60, 0, 0, 40, 0},    // 60 / 30 > 0.5
      {180, 500, 0, 0, 40, 60, 0, 0, 40, 60},  // 60 / 120 = 0.5
      {1000, 70, 0, 0, 40, 60, 0, 0, 0, 60},   // 40 / 30 > 0.8
      {1000, 90, 10, 20, 30, 40, 10, 20, 30, 40},
      {60, 40, 0, 0, 40, 60, 0, 0, 0, 0},  // nothing left
  };
  for (const auto& c : cases) {
    PlotView view;
    view.SetClientSize(c.width, c.height);
    view.SetMargins(c.top, c.right, c.bottom, c.left);
    EXPECT_EQ(view.GetMarginTop(), c.readTop) << c.width << "x" << c.height;
    EXPECT_EQ(view.GetMarginRight(), c.readRight) << c.width << "x" << c.height;
    EXPECT_EQ(view.GetMarginBottom(), c.readBottom) << c.width << "x" << c.height;
    EXPECT_EQ(view.GetMarginLeft(), c.readLeft) << c.width << "x" << c.height;
  }
}

TEST(PlotView, PixelsAreClampedBeforeConversion) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double position;
    int pixel;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {1e300, 1000000},
      {-1e300, -1000000},
      {inf, 1000000},
      {-inf, -1000000},
      {std::nan(""), -1000000},
      {3e9, 1000000},
      {-999999.5, -999999},
  };
  for (const auto& c : cases) EXPECT_EQ(PlotView::PixelOf(c.position), c.pixel) << c.position;

  // Zooming in forty times pushes the edges of the data to 1e9 pixels and more.
  PlotView view = MakeView();
  view.SetAutoScaleY(false);  // automatic scaling would keep the y span at its minimum
  view.FitX(0, 100);
  view.FitY(-1, 1);
  for (int i = 0; i < 40; ++i) view.ZoomIn(-1, -1);
  EXPECT_EQ(view.XToScreen(0), -1000000);
  EXPECT_EQ(view.XToScreen(100), 1000000);
  EXPECT_EQ(view.YToScreen(-1), 1000000);
  EXPECT_EQ(view.YToScreen(1), -1000000);
}

TEST(PlotView, XEndFollowsTheNewestSample) {
  PlotView view = MakeView();
  view.FitX(0, 9.4);  // 100 pixels per unit
  EXPECT_TRUE(view.SetXEnd(20));
  EXPECT_NEAR(view.ScreenToX(1000), 20, 1e-9);
  EXPECT_NEAR(view.GetKeptXMax(), 20, 1e-9);
  EXPECT_DOUBLE_EQ(view.GetScaleX(), 100);
  EXPECT_FALSE(view.SetXEnd(20));  // nothing moved, nothing to draw
}

TEST(PlotView, ZoomRectShowsTheDraggedBox) {
  PlotView view = MakeView();
  view.SetAutoScaleY(false);
  view.FitX(0, 94);
  view.FitY(0, 46);  // 10 pixels per unit both ways
  view.SetLocked(End::XMin, true);
  view.ZoomRect(260, 60, 160, 160);
  EXPECT_NEAR(view.GetKeptXMin(), 10, 1e-9);
  EXPECT_NEAR(view.GetKeptXMax(), 20, 1e-9);
  // Without automatic y scaling the kept y range stays; the view shows the box.
  EXPECT_NEAR(view.ScreenToY(460), 30, 1e-9);
  EXPECT_NEAR(view.ScreenToY(0), 40, 1e-9);
  EXPECT_FALSE(view.IsLocked(End::XMin));
}

TEST(PlotView, PanKeepsTheDraggedPointUnderThePointer) {
  const struct {
    int dx, dy;
  } drags[] = {{30, 0}, {0, -20}, {-55, 17}, {0, 0}};
  for (const auto& d : drags) {
    PlotView view = MakeView();
    view.FitX(0, 94);
    view.FitY(0, 46);  // 10 pixels per unit both ways
    const double x = view.ScreenToX(500);
    const double y = view.ScreenToY(200);
    const double keptWidth = view.GetKeptXMax() - view.GetKeptXMin();
    const double keptHeight = view.GetKeptYMax() - view.GetKeptYMin();
    view.Pan(d.dx, d.dy);
    EXPECT_NEAR(view.ScreenToX(500 + d.dx), x, 1e-9) << d.dx;
    EXPECT_NEAR(view.ScreenToY(200 + d.dy), y, 1e-9) << d.dy;
    // The kept ranges move with the view, so a resize shows the panned view.
    EXPECT_NEAR(view.GetKeptXMin(), view.ScreenToX(60), 1e-9);
    EXPECT_NEAR(view.GetKeptYMax(), view.ScreenToY(0), 1e-9);
    EXPECT_NEAR(view.GetKeptXMax() - view.GetKeptXMin(), keptWidth, 1e-9);
    EXPECT_NEAR(view.GetKeptYMax() - view.GetKeptYMin(), keptHeight, 1e-9);
  }
}

}  // namespace velmora::plot_view_test
