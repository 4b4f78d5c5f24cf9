/*
 * Tests plot windows on a bare frame: the order, lookup and removal of layers, the list of live
 * windows, calls that reach all windows, axis locks, the legend and the drawing itself. The frame
 * owns the plots and takes them down after each test. The drawing tests set the view's size and
 * ranges by hand, so that a data value maps to a known pixel, then paint the layers onto a bitmap
 * and compare single pixels. The last test needs no window: it feeds the same points to two kinds
 * of series and expects identical reduced output.
 */
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::plot_window_test {

// A frame holding plot windows; destroying it destroys them.
class PlotWindow : public testing::Test {
protected:
  void SetUp() override { frame_ = new wxFrame(nullptr, wxID_ANY, "plots"); }
  void TearDown() override { delete frame_; }
  mpWindow* NewPlot(const wxString& name = "plot") { return new mpWindow(frame_, name); }

  wxFrame* frame_ = nullptr;
};

std::vector<mpLayer*> LayersOf(mpWindow& w) {
  std::vector<mpLayer*> layers;
  for (unsigned i = 0; i < w.CountLayers(); ++i) layers.push_back(w.GetLayer(i));
  return layers;
}

// Compares pointers only and never follows w, so it can also be asked about a window that was just
// deleted.
bool IsLive(mpWindow* w) {
  const auto& live = mpWindow::LiveWindows();
  return std::find(live.begin(), live.end(), w) != live.end();
}

TEST_F(PlotWindow, LayersKeepTheirKindOrder) {
  mpWindow* w = NewPlot();
  auto* info = new mpInfoLayer();
  auto* a = new mpFXYVector("a");
  auto* x = new mpScaleX("Time (s)", false);
  auto* b = new mpFXYVector("b");
  auto* y = new mpScaleY("Value", false);
  // Added in mixed order on purpose: scales must come out first, then series, then the info layer,
  // with a still before b because it was added earlier.
  for (mpLayer* layer : std::vector<mpLayer*>{info, a, x, b, y}) ASSERT_TRUE(w->AddLayer(layer));
  EXPECT_EQ(LayersOf(*w), (std::vector<mpLayer*>{x, y, a, b, info}));
  EXPECT_TRUE(w->HasInfoLayers());
  EXPECT_EQ(w->GetScaleX(), x);
  EXPECT_EQ(w->GetScaleY(), y);
  EXPECT_EQ(w->GetLayerByName("b"), b);
  EXPECT_EQ(w->GetLayerByName("Value"), nullptr);  // only data layers are found by name
  EXPECT_EQ(w->GetLayer(5), nullptr);
  EXPECT_EQ(w->GetInfoLayerAt(wxPoint(30, 30)), info);
  EXPECT_EQ(w->GetInfoLayerAt(wxPoint(70, 30)), nullptr);

  // Takes the dirty mark away, so the check below shows that the two refused calls did not set it
  // again.
  w->TakeDirty();
  EXPECT_FALSE(w->AddLayer(nullptr));
  mpFXYVector stranger("stranger");
  EXPECT_FALSE(w->DelLayer(&stranger));
  EXPECT_FALSE(w->IsDirty());
  EXPECT_EQ(w->CountLayers(), 5u);

  EXPECT_TRUE(w->DelLayer(info));
  EXPECT_TRUE(w->IsDirty());
  EXPECT_FALSE(w->HasInfoLayers());
  EXPECT_EQ(LayersOf(*w), (std::vector<mpLayer*>{x, y, a, b}));
  w->DelAllLayers();
  EXPECT_EQ(w->CountLayers(), 0u);
}

TEST_F(PlotWindow, LiveListFollowsTheWindows) {
  mpWindow* first = NewPlot("first");
  mpWindow* second = NewPlot("second");
  const auto& live = mpWindow::LiveWindows();
  const auto at = std::find(live.begin(), live.end(), first);
  ASSERT_NE(at, live.end());
  ASSERT_NE(at + 1, live.end());
  EXPECT_EQ(*(at + 1), second);
  // The list changes here, so `at` is not used again; the checks below search it afresh.
  delete first;
  EXPECT_FALSE(IsLive(first));
  EXPECT_TRUE(IsLive(second));
}

TEST_F(PlotWindow, AllOperationsReachEveryWindow) {
  mpWindow* withScales = NewPlot();
  auto* x = new mpScaleX("X", false);
  auto* y = new mpScaleY("Y", true);
  auto* a = new mpFXYVector("a");
  auto* other = new mpFXYVector("other");
  withScales->AddLayer(x);
  withScales->AddLayer(y);
  withScales->AddLayer(a);
  withScales->AddLayer(other);
  mpWindow* bare = NewPlot();  // no scales, no series named "a"
  auto* b = new mpFXYVector("b");
  bare->AddLayer(b);

  const wxColour background(10, 20, 30), foreground(200, 210, 220), grid(60, 60, 60);
  for (mpWindow* w : {withScales, bare}) w->TakeDirty();
  mpWindow::SetColourThemeAll(background, foreground, grid);
  for (mpWindow* w : {withScales, bare}) {
    EXPECT_EQ(w->GetBackgroundColourTheme(), background);
    EXPECT_EQ(w->GetForegroundColourTheme(), foreground);
    EXPECT_EQ(w->GetGridColour(), grid);
    EXPECT_EQ(w->GetBackgroundColour(), background);
    EXPECT_TRUE(w->TakeDirty());
  }

  mpWindow::SetGridAll(true, false);
  EXPECT_TRUE(x->GetGrid());
  EXPECT_FALSE(y->GetGrid());
  // Taking the mark also clears it, so the next check on the bare window can only be answered by
  // the pen call.
  EXPECT_TRUE(bare->TakeDirty());

  const wxPen before = b->GetPen();
  // Only a colour is passed, yet the pen must come out two pixels wide. The bare window has no
  // series of that name: its pen stays, but it is still marked dirty.
  mpWindow::SetLayerPenAll("a", *wxRED);
  EXPECT_EQ(a->GetPen().GetColour(), *wxRED);
  EXPECT_EQ(a->GetPen().GetWidth(), 2);
  EXPECT_NE(other->GetPen().GetColour(), *wxRED);
  EXPECT_EQ(b->GetPen(), before);
  EXPECT_TRUE(withScales->TakeDirty());
  EXPECT_TRUE(bare->TakeDirty());
}

TEST_F(PlotWindow, LocksShowOnTheScales) {
  mpWindow* w = NewPlot();
  auto* x = new mpScaleX("X", false);
  auto* y = new mpScaleY("Y", false);
  w->AddLayer(x);
  w->AddLayer(y);
  // The value comes before the lock: turning the lock on must then hold the upper end at 50.
  w->GetView().SetLockValue(PlotView::AxisEnd::XMax, 50);
  w->LockXMax(true);
  w->LockYMin(true);
  EXPECT_FALSE(x->GetLockLower());
  EXPECT_TRUE(x->GetLockUpper());
  EXPECT_TRUE(y->GetLockLower());
  EXPECT_FALSE(y->GetLockUpper());
  EXPECT_NEAR(w->GetView().GetKeptXMax(), 50, 1e-9);
  // Zooming releases both locks, and the scales must drop their symbols with them.
  w->ZoomIn();
  EXPECT_FALSE(x->GetLockUpper());
  EXPECT_FALSE(y->GetLockLower());
}

TEST_F(PlotWindow, LegendListsTheNewestFirst) {
  mpWindow* w = NewPlot();
  auto* legend = new mpInfoLegend(wxRect(5, 5, 10, 10));
  w->AddLayer(legend);
  w->AddLayer(new mpScaleX("X", false));
  std::vector<mpLayer*> series;
  for (const char* name : {"a", "b", "", "c"}) {
    series.push_back(new mpFXYVector(name));
    w->AddLayer(series.back());
  }
  // The unnamed series[2] and the scale are left out, which leaves c, b, a.
  EXPECT_EQ(mpInfoLegend::ListedLayers(*w),
            (std::vector<mpLayer*>{series[3], series[1], series[0]}));

  // Drawing sizes the box to the three names.
  wxBitmap bitmap(200, 100);
  wxMemoryDC dc(bitmap);
  legend->Plot(dc, *w);
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent("c", &tw, &th);
  // The text is measured on the same dc the legend drew on, so the expectation follows its font: a
  // text height of 16 asks for 10 + 3 * 16 = 58.
  EXPECT_EQ(legend->GetRectangle().GetHeight(), 10 + 3 * th);
}

// Draws a window's layers onto a white bitmap of the view's size.
wxImage Render(mpWindow& w) {
  const PlotView& view = w.GetView();
  wxBitmap bitmap(view.GetClientWidth(), view.GetClientHeight());
  {
    // The inner block ends the memory DC, and so releases the bitmap, before it is converted
    // below.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Later layers paint over earlier ones, so the window's layer order decides which colour a
    // shared pixel keeps.
    for (unsigned i = 0; i < w.CountLayers(); ++i) w.GetLayer(i)->Plot(dc, w);
  }
  return bitmap.ConvertToImage();
}

bool IsColour(const wxImage& image, int x, int y, const wxColour& c) {
  return image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() &&
         image.GetBlue(x, y) == c.Blue();
}

TEST_F(PlotWindow, SeriesDrawDotsAndLines) {
  mpWindow* w = NewPlot();
  PlotView& view = w->GetView();
  view.SetClientSize(200, 100);
  view.SetAutoScaleY(false);
  w->FitX(0, 200);  // one pixel per unit
  w->FitY(0, 100);
  auto* dot = new mpFXYVector("dot");
  dot->SetPen(wxPen(*wxRED, 1, wxPENSTYLE_SOLID));
  auto* line = new mpFXYVector("line");
  line->SetPen(wxPen(*wxBLUE, 1, wxPENSTYLE_SOLID));
  w->AddLayer(dot);
  w->AddLayer(line);
  {
    mpFXYLocker lock(dot);
    // Half units aim at the middle of a pixel, away from rounding at its edges: 100 - 69.5 = 30.5
    // lies in row 30.
    dot->AddData(50.5, 69.5, false);  // column 50, row 30
    dot->UpdateBounds(false);
  }
  {
    mpFXYLocker lock(line);
    for (double x : {100.5, 120.5, 140.5}) line->AddData(x, 49.5, false);  // row 50
    line->UpdateBounds(false);
  }
  const wxImage image = Render(*w);
  EXPECT_TRUE(IsColour(image, 50, 30, *wxRED));
  // Columns 110 and 130 lie between the data points, so only the joining line can colour them;
  // column 90 is left of the first point and must stay white.
  EXPECT_TRUE(IsColour(image, 110, 50, *wxBLUE));
  EXPECT_TRUE(IsColour(image, 130, 50, *wxBLUE));
  EXPECT_TRUE(IsColour(image, 90, 50, *wxWHITE));
  EXPECT_TRUE(dot->HasVisiblePoints());
  double min = 0, max = 0;
  ASSERT_TRUE(line->GetVisibleYBounds(min, max));
  EXPECT_LE(min, 49.5);
  EXPECT_GE(max, 49.5);
}

TEST_F(PlotWindow, ScalesDrawAtExtremeViews) {
  // Near 1e17 neighbouring doubles are 16 apart, so adding a tick step below 8 leaves the value
  // unchanged, and a loop waiting for it to pass the end would never finish.
  const struct {
    int mode;
    double lo, hi;
  } cases[] = {
      {0, 1e17, 1e17 + 64},  // ticks that no longer advance
      {2, 0, 2},             // fine time ticks: 470 pixels per second
      {3, -100, 300},
      {1, 10, 30},
      {5, 1.7e9, 1.7e9 + 3600},
  };
  for (const auto& c : cases) {
    mpWindow* w = NewPlot();
    PlotView& view = w->GetView();
    view.SetClientSize(1000, 300);
    // The lower margin of 40 puts the x axis at row 300 - 40 = 260. The left one of 60 leaves 940
    // pixels, which over 2 seconds gives the 470 per second named above.
    view.SetMargins(0, 0, 40, 60);
    auto* x = new mpScaleX("Time", true);
    x->SetLabelMode(c.mode);
    auto* y = new mpScaleY("Value", true);
    w->AddLayer(x);
    w->AddLayer(y);
    w->FitX(c.lo, c.hi);
    w->FitY(c.lo, c.hi);
    const wxImage image = Render(*w);
    // The axes themselves are drawn in the foreground colour.
    EXPECT_TRUE(IsColour(image, 500, 260, *wxBLACK)) << c.mode;
    EXPECT_TRUE(IsColour(image, 58, 100, *wxBLACK)) << c.mode;
    delete w;
  }
}

// A series of another kind, read only through Rewind and GetNextXY: the
// window's drawing pass reduces it as it reduces the vector series.
class PointListSeries : public mpFXY {
public:
  // Both vectors must have the same length, since GetSize reports that of xs_ alone.
  PointListSeries(std::vector<double> xs, std::vector<double> ys)
      : mpFXY("list"), xs_(std::move(xs)), ys_(std::move(ys)) {}
  // Searches from the back for the last point left of x, so reading starts one point early and a
  // line entering the view keeps its beginning. With xs 0, 1, 2, 3, Rewind(2) stops at index 1. If
  // none is found, or the list is empty, the position is 0.
  void Rewind(double x) override {
    pos_ = 0;
    for (std::size_t i = xs_.size(); i-- > 1;) {
      if (xs_[i] < x) {
        pos_ = i;
        return;
      }
    }
  }
  // Without advance the same point is returned again next time. The caller's count is the only
  // bound, so it must not exceed GetSize.
  bool GetNextXY(double& x, double& y, std::size_t count, bool advance) override {
    if (pos_ >= count) return false;
    x = xs_[pos_];
    y = ys_[pos_];
    if (advance) ++pos_;
    return true;
  }
  std::size_t GetSize() override { return xs_.size(); }
  // Locking can be empty because the points are the series' own copies and do not change after
  // construction.
  void Lock() override {}
  void Unlock() override {}

private:
  std::vector<double> xs_, ys_;
  std::size_t pos_ = 0;
};

TEST(PlotSeriesKinds, ReduceAlike) {
  std::vector<double> xs, ys;
  for (int i = 0; i < 5000; ++i) {
    xs.push_back(i * 0.013);
    // Every 97th value, the first included, is NaN, so both series must also treat gaps alike.
    ys.push_back(i % 97 == 0 ? std::nan("") : std::sin(i * 0.01) * 40 + 50);
  }
  mpFXYVector vector("vector");
  vector.SetData(xs, ys);
  PointListSeries list(xs, ys);
  PlotColumnFrame frame;
  frame.positionX = 10;
  frame.scaleX = 20;
  frame.positionY = 100;
  frame.scaleY = 2;
  frame.marginLeft = 30;
  frame.rightLimit = 700;
  frame.height = 200;
  std::vector<PlotVertex> fromVector, fromList;
  const PlotVisibleRange a = vector.Reduce(frame, {}, fromVector);
  const PlotVisibleRange b = list.Reduce(frame, {}, fromList);
  // Guards against a hollow pass, as two empty results would compare equal too.
  EXPECT_GT(fromVector.size(), 100u);
  EXPECT_EQ(fromVector, fromList);
  EXPECT_EQ(a.valid, b.valid);
  EXPECT_EQ(a.min, b.min);
  EXPECT_EQ(a.max, b.max);
}

}  // namespace velmora::plot_window_test
