#include "wx/Prompter.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"
#include "wx/plot/PlotRenderers.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::plot_render_test {

// A shown frame of 400 x 300 holding one plot with both scales and a red
// sine series.
class PlotRender : public testing::Test {
protected:
  void SetUp() override {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    frame_ = new wxFrame(nullptr, wxID_ANY, "render", wxDefaultPosition, wxSize(400, 300));
    plot_ = new mpWindow(frame_, "render plot");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(plot_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    frame_->Layout();
    plot_->UpdateSize();
    scaleX_ = new mpScaleX("Time (s)", true);
    plot_->AddLayer(scaleX_);
    scaleY_ = new mpScaleY("a/b", true);
    plot_->AddLayer(scaleY_);
    series_ = new mpFXYVector("sine");
    series_->SetPen(wxPen(*wxRED, 2, wxPENSTYLE_SOLID));
    Fill(0);
    plot_->AddLayer(series_);
    plot_->Fit();
    char folder[] = "/tmp/velmora-plot-export-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    Prompter::SetPathScript({});
    delete frame_;
    wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
  }

  // 200 points of a sine, lifted by offset.
  void Fill(double offset) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 200; ++i) {
      xs.push_back(i * 0.05);
      ys.push_back(offset + std::sin(i * 0.1));
    }
    mpFXYLocker lock(series_);
    series_->SetData(xs, ys);
  }

  static int CountColour(const wxImage& image, const wxColour& c) {
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        count += image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() &&
                 image.GetBlue(x, y) == c.Blue();
    return count;
  }

  // Pixels in which two images of one size differ.
  static int DifferingPixels(const wxImage& got, const wxImage& want) {
    int differing = 0;
    for (int y = 0; y < got.GetHeight(); ++y)
      for (int x = 0; x < got.GetWidth(); ++x)
        differing += got.GetRed(x, y) != want.GetRed(x, y) ||
                     got.GetGreen(x, y) != want.GetGreen(x, y) ||
                     got.GetBlue(x, y) != want.GetBlue(x, y);
    return differing;
  }

  wxString Path(const wxString& name) const { return wxString(folder_) + "/" + name; }

  static std::string ReadText(const wxString& path) {
    wxFFile file(path, "rb");
    if (!file.IsOpened()) return {};
    std::string text(static_cast<std::size_t>(file.Length()), '\0');
    text.resize(file.Read(text.data(), text.size()));
    return text;
  }

  wxFrame* frame_ = nullptr;
  mpWindow* plot_ = nullptr;
  mpScaleX* scaleX_ = nullptr;
  mpScaleY* scaleY_ = nullptr;
  mpFXYVector* series_ = nullptr;
  std::string folder_;
};

TEST_F(PlotRender, RenderersOfThisToolkit) {
  // GTK draws with Cairo, which reports its own micro version: no rendering
  // off the GUI thread.
  EXPECT_EQ(mpWindow::GetAvailableRenderers(), (std::vector<int>{0, 4}));
  EXPECT_EQ(mpWindow::GetRendererName(1), "Cairo");
  EXPECT_EQ(mpWindow::GetRendererName(7), "Disabled");
  EXPECT_EQ(mpWindow::GetRendererType("Core Graphics"), 1);
  EXPECT_FALSE(mpWindow::CanUseThread());
  plot_->UseThread(true);
  EXPECT_FALSE(plot_->IsThreaded());
  mpWindow::UseThreadAll(50, true);
  EXPECT_EQ(plot_->GetRenderInterval(), 50);
  EXPECT_FALSE(plot_->IsThreaded());
}

TEST_F(PlotRender, EveryRendererDrawsTheSeriesIntoTheBitmap) {
  mpWindow* other = new mpWindow(frame_, "second");
  const struct {
    int type;
    bool antialias;
    bool hasRenderer;
  } cases[] = {
      {0, false, false}, {4, false, true}, {4, true, true}, {1, false, true}, {9, true, false}};
  for (const auto& c : cases) {
    mpWindow::SetRendererAll(c.type, c.antialias);
    for (mpWindow* w : {plot_, other}) {
      EXPECT_EQ(w->GetRenderer() != nullptr, c.hasRenderer) << c.type;
      EXPECT_EQ(w->GetAntialias(), c.antialias) << c.type;
    }
    // SetRenderer renders at once.
    const wxBitmap& bitmap = plot_->GetRenderBitmap();
    ASSERT_TRUE(bitmap.IsOk()) << c.type;
    EXPECT_GE(bitmap.GetDIPSize().x, plot_->GetView().GetClientWidth());
    EXPECT_GE(bitmap.GetDIPSize().y, plot_->GetView().GetClientHeight());
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_GT(CountColour(image, *wxRED), 100) << c.type << " " << c.antialias;
    EXPECT_GT(CountColour(image, *wxWHITE), image.GetWidth() * image.GetHeight() / 2) << c.type;
  }
}

// A thin curve of many points per pixel column, drawn on plain pixels (as
// boxes) and by an antialiasing renderer (as a stroke): both leave an
// unbroken trace, every column between its ends holding one run of the
// pen's colour, and the plain drawing covers what the stroke covers within a
// pixel.
TEST_F(PlotRender, ADenseThinCurveLeavesAnUnbrokenTraceWithEitherDrawing) {
  series_->SetPen(wxPen(*wxRED, 1, wxPENSTYLE_SOLID));
  {
    std::vector<double> xs, ys;
    for (int i = 0; i < 20000; ++i) {
      xs.push_back(i * 0.0005);
      ys.push_back(std::sin(i * 0.002) + 0.3 * std::sin(i * 0.37));
    }
    mpFXYLocker lock(series_);
    series_->SetData(xs, ys);
  }
  // One fixed view for both drawings.
  plot_->SetAutoScaleY(false);
  plot_->Fit();
  // Per column: the first and last row of a red pixel, -1 when none.
  const auto trace = [&](int type, bool antialias) {
    plot_->SetRenderer(type, antialias);
    const wxImage image = plot_->GetRenderBitmap().ConvertToImage();
    std::vector<std::pair<int, int>> rows(static_cast<std::size_t>(image.GetWidth()), {-1, -1});
    for (int x = 0; x < image.GetWidth(); ++x) {
      int runs = 0;
      bool inside = false;
      for (int y = 0; y < image.GetHeight(); ++y) {
        const bool red =
            image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 120 && image.GetBlue(x, y) < 120;
        if (red && !inside) ++runs;
        inside = red;
        if (!red) continue;
        if (rows[x].first < 0) rows[x].first = y;
        rows[x].second = y;
      }
      EXPECT_LE(runs, 1) << "column " << x << (antialias ? " antialiased" : " plain");
    }
    return rows;
  };
  const auto plain = trace(0, false);
  const auto stroked = trace(4, true);
  const auto drawn = [](const std::vector<std::pair<int, int>>& rows) {
    int first = -1, last = -1;
    for (int x = 0; x < static_cast<int>(rows.size()); ++x) {
      if (rows[x].first < 0) continue;
      if (first < 0) first = x;
      last = x;
    }
    return std::pair{first, last};
  };
  const auto [first, last] = drawn(plain);
  ASSERT_GE(first, 0);
  EXPECT_GT(last - first, plot_->GetView().GetClientWidth() / 2);
  for (int x = first; x <= last; ++x) {
    ASSERT_GE(plain[x].first, 0) << "a hole at column " << x;
    // The band of the stroke, within a pixel, where it has strong red.
    if (stroked[x].first < 0) continue;
    EXPECT_NEAR(plain[x].first, stroked[x].first, 2) << "column " << x;
    EXPECT_NEAR(plain[x].second, stroked[x].second, 2) << "column " << x;
  }
}

// What the window shows on the screen, read back from the display.
wxImage ScreenImage(wxWindow& window) {
  const wxSize size = window.GetClientSize();
  wxBitmap shot(size);
  {
    wxClientDC screen(&window);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  return shot.ConvertToImage();
}

TEST_F(PlotRender, APaintStepShowsItsRenderOnTheScreenAtOnce) {
  // The virtual display is an X11 one: the paint step draws outside a paint
  // event there.
  ASSERT_TRUE(mpWindow::CanDrawOutsidePaint());
  // Until the toolkit painted the window once it may not be on the screen.
  bool painted = false;
  plot_->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
    painted = true;
    event.Skip();
  });
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  while (!painted) loop.DispatchTimeout(20000);
  ASSERT_TRUE(painted);
  // The size the window was shown at, taken up by a step of its own.
  plot_->Paint(8);
  plot_->SetAutoScaleY(false);
  plot_->RenderBitmap();
  const wxImage before = plot_->GetRenderBitmap().ConvertToImage();
  Fill(0.5);  // the curve moves up within the view
  plot_->SetDirty();
  const unsigned long renders = plot_->GetRenderCount();
  // The render interval's next step (every 8th at 200 ms): due, rendered and
  // shown, with no event run in between.
  plot_->Paint(16);
  EXPECT_EQ(plot_->GetRenderCount(), renders + 1);
  EXPECT_FALSE(plot_->IsDirty());
  const wxImage rendered = plot_->GetRenderBitmap().ConvertToImage();
  const wxImage shown = ScreenImage(*plot_);
  ASSERT_EQ(shown.GetSize(), rendered.GetSize());
  const auto same = [](const wxImage& a, const wxImage& b) {
    return std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
  };
  EXPECT_FALSE(same(before, rendered));
  EXPECT_TRUE(same(shown, rendered));
  // A step with nothing new neither renders nor draws.
  plot_->Paint(24);
  EXPECT_EQ(plot_->GetRenderCount(), renders + 1);
}

// Once a paint step has spent its budget, the windows whose turn it is wait
// for the next step, where they go before the others: with no budget at all
// one window renders a step, and a window made dirty again waits behind the
// ones already waiting, so each renders within as many steps as there are
// windows. With time enough all render in the one step.
TEST_F(PlotRender, APaintStepOverItsBudgetLeavesTheRestToTheNextStepFirst) {
  auto* sizer = frame_->GetSizer();
  std::vector<mpWindow*> plots{plot_};
  for (int i = 0; i < 2; ++i) {
    auto* plot = new mpWindow(frame_, wxString::Format("render plot %d", i));
    plot->AddLayer(new mpScaleX("Time (s)", true));
    plot->AddLayer(new mpScaleY("a/b", true));
    sizer->Add(plot, 1, wxEXPAND);
    plots.push_back(plot);
  }
  frame_->Layout();
  int unpainted = 3;
  for (mpWindow* plot : plots) {
    plot->SetAutoScaleY(false);
    plot->SetRenderInterval(25);  // every step a turn
    plot->Bind(wxEVT_PAINT, [&unpainted, painted = false](wxPaintEvent& event) mutable {
      if (!std::exchange(painted, true)) --unpainted;
      event.Skip();
    });
  }
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  while (unpainted > 0) loop.DispatchTimeout(20000);
  ASSERT_EQ(unpainted, 0);
  mpWindow::PaintAll();  // the sizes they were shown at
  const auto renders = [&] {
    std::vector<unsigned long> counts;
    for (mpWindow* plot : plots) counts.push_back(plot->GetRenderCount());
    return counts;
  };
  const auto rendersSince = [&](const std::vector<unsigned long>& before) {
    std::vector<unsigned long> counts = renders();
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] -= before[i];
    return counts;
  };
  using Counts = std::vector<unsigned long>;

  mpWindow::SetPaintStepBudget(std::chrono::microseconds(0));
  const Counts start = renders();
  for (mpWindow* plot : plots) plot->SetDirty();
  mpWindow::PaintAll();
  EXPECT_EQ(rendersSince(start), (Counts{1, 0, 0}));
  plots[0]->SetDirty();  // waits behind the two already waiting
  mpWindow::PaintAll();
  EXPECT_EQ(rendersSince(start), (Counts{1, 1, 0}));
  mpWindow::PaintAll();
  EXPECT_EQ(rendersSince(start), (Counts{1, 1, 1}));
  mpWindow::PaintAll();
  EXPECT_EQ(rendersSince(start), (Counts{2, 1, 1}));
  mpWindow::PaintAll();  // nothing left
  EXPECT_EQ(rendersSince(start), (Counts{2, 1, 1}));

  mpWindow::SetPaintStepBudget(std::chrono::seconds(10));
  const Counts again = renders();
  for (mpWindow* plot : plots) plot->SetDirty();
  mpWindow::PaintAll();
  mpWindow::SetPaintStepBudget(std::chrono::milliseconds(5));
  EXPECT_EQ(rendersSince(again), (Counts{1, 1, 1}));
}

// The owner's timer sleeps over the paint steps that would find no work: a
// dirty window has work only on its turns, and a window its last step found
// hidden keeps its work for when it is shown, without waking the timer.
TEST_F(PlotRender, TheLookAheadSeesTurnsOfShownWindowsOnly) {
  plot_->SetRenderInterval(50);  // a turn every second step
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  while (!plot_->IsShownOnScreen()) loop.DispatchTimeout(20000);
  plot_->SetAutoScaleY(false);
  unsigned step = 100;  // a turn: even
  // The size it was shown at, and the render that follows.
  for (int i = 0; i < 8 && (plot_->IsDirty() || plot_->IsSizeChanged()); ++i)
    mpWindow::PaintAll(step += 2);
  ASSERT_FALSE(plot_->IsDirty());
  EXPECT_FALSE(mpWindow::HasPaintWorkAt(step + 1));
  EXPECT_FALSE(mpWindow::HasPaintWorkAt(step + 2));

  plot_->SetDirty();
  EXPECT_FALSE(mpWindow::HasPaintWorkAt(step + 1));
  EXPECT_TRUE(mpWindow::HasPaintWorkAt(step + 2));
  const unsigned long shown = plot_->GetRenderCount();
  mpWindow::PaintAll(step += 2);
  EXPECT_EQ(plot_->GetRenderCount(), shown + 1);
  EXPECT_FALSE(mpWindow::HasPaintWorkAt(step + 2));

  plot_->Hide();
  plot_->SetDirty();
  EXPECT_TRUE(mpWindow::HasPaintWorkAt(step + 2));  // not yet found hidden
  mpWindow::PaintAll(step += 2);
  EXPECT_EQ(plot_->GetRenderCount(), shown + 1);
  EXPECT_TRUE(plot_->IsDirty());
  EXPECT_FALSE(mpWindow::HasPaintWorkAt(step + 2));

  plot_->Show();
  while (!plot_->IsShownOnScreen()) loop.DispatchTimeout(20000);
  mpWindow::PaintAll(step += 2);  // a step that runs anyway finds it
  EXPECT_EQ(plot_->GetRenderCount(), shown + 2);
  EXPECT_FALSE(plot_->IsDirty());
}

TEST_F(PlotRender, RenderingClearsDirtyUnlessTheAutomaticRangeMoved) {
  plot_->GetView().SetSmoothedScaling(false);  // the range jumps to the data at once
  for (const bool autoScale : {true, false}) {
    plot_->SetAutoScaleY(autoScale);
    Fill(0);
    plot_->Fit();
    plot_->RenderBitmap();
    plot_->RenderBitmap();  // the range found by the first is now shown
    EXPECT_FALSE(plot_->IsDirty()) << autoScale;
    Fill(50);  // the data moves up
    plot_->SetDirty();
    plot_->RenderBitmap();
    EXPECT_EQ(plot_->IsDirty(), autoScale);
    if (autoScale) {
      EXPECT_GT(plot_->GetView().GetKeptYMin(), 48);
      plot_->RenderBitmap();
      EXPECT_FALSE(plot_->IsDirty());
      // The view now shows the moved data.
      EXPECT_GT(plot_->GetView().ScreenToY(plot_->GetView().GetClientHeight() / 2), 48);
    }
  }
}

// The y scales are kept as a backdrop between renders: after each change a
// render shows what drawing every layer afresh shows, pixel for pixel, and
// the backdrop is drawn again exactly when the change touches the y scales.
TEST_F(PlotRender, ARenderOnTheKeptBackdropShowsWhatDrawingAfreshShows) {
  plot_->SetAutoScaleY(false);
  plot_->FitY(-2, 2);
  const struct {
    const char* name;
    std::function<void()> change;
    bool redraws;
  } cases[] = {
      {"nothing", [] {}, false},
      {"x scrolled", [this] { plot_->FitX(1.5, 8.5); }, false},
      {"new data", [this] { Fill(0.5); }, false},
      {"y range", [this] { plot_->FitY(-3, 5); }, true},
      {"y moved", [this] { plot_->FitY(-2, 6); }, true},
      {"y lock symbols", [this] { scaleY_->SetLockSymbols(true, false); }, true},
      {"y grid", [this] { scaleY_->SetGrid(false); }, true},
      {"y title", [this] { scaleY_->SetName("c/d"); }, true},
      {"y decibels", [this] { scaleY_->SetLabelMode(1); }, true},
      {"y hidden", [this] { scaleY_->SetVisible(false); }, true},
      {"colours", [this] { plot_->SetColourTheme(*wxBLACK, *wxWHITE, wxColour(90, 90, 90)); },
       true},
      {"resized",
       [this] {
         frame_->SetSize(wxSize(340, 260));
         frame_->Layout();
         plot_->UpdateSize();
       },
       true},
  };
  for (const int type : {0, 4}) {
    // Each renderer's cases start from the same plot.
    scaleY_->SetLockSymbols(false, false);
    scaleY_->SetGrid(true);
    scaleY_->SetName("a/b");
    scaleY_->SetLabelMode(0);
    scaleY_->SetVisible(true);
    plot_->SetColourTheme(*wxWHITE, *wxBLACK, wxColour(235, 235, 235));
    frame_->SetSize(wxSize(400, 300));
    frame_->Layout();
    plot_->UpdateSize();
    plot_->FitY(-2, 2);
    plot_->SetRenderer(type, false);
    for (const auto& c : cases) {
      c.change();
      const unsigned long before = plot_->GetBackdropCount();
      plot_->RenderBitmap();
      EXPECT_EQ(plot_->GetBackdropCount() > before, c.redraws) << type << " " << c.name;
      const wxBitmap& shown = plot_->GetRenderBitmap();
      wxBitmap afresh;
      ASSERT_TRUE(afresh.CreateWithDIPSize(shown.GetDIPSize(), shown.GetScaleFactor(),
                                           wxBITMAP_SCREEN_DEPTH));
      {
        wxMemoryDC memory(afresh);
        wxGraphicsContext* context =
            type == 0 ? nullptr : wxGraphicsRenderer::GetCairoRenderer()->CreateContext(memory);
        if (context) {
          context->SetAntialiasMode(wxANTIALIAS_NONE);
          wxGCDC gcdc(context);
          gcdc.SetFont(plot_->GetFont());
          plot_->DrawLayers(gcdc);
        } else {
          memory.GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_NONE);
          memory.SetFont(plot_->GetFont());
          plot_->DrawLayers(memory);
        }
      }
      const wxImage got = shown.ConvertToImage();
      const wxImage want = afresh.ConvertToImage();
      ASSERT_EQ(got.GetSize(), want.GetSize());
      EXPECT_EQ(DifferingPixels(got, want), 0) << type << " " << c.name;
    }
  }
  EXPECT_GT(plot_->GetBackdropCount(), 0u);
}

// The x scale keeps the labels it drew, with the window's measured texts and
// images of them, from render to render: once the window has dropped its
// texts (another renderer or antialiasing, a DPI change, an export), or the
// labels read otherwise (another label mode), what it draws is what a window
// drawing them for the first time draws.
TEST_F(PlotRender, XLabelsKeptFromTheLastRendersShowWhatAFreshWindowShows) {
  struct Plot {
    wxFrame* frame;
    mpWindow* plot;
    mpScaleX* scaleX;
  };
  const auto make = [](int type, bool antialias, int mode) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "labels", wxDefaultPosition, wxSize(400, 300));
    auto* plot = new mpWindow(frame, "labels plot");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(plot, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    plot->UpdateSize();
    auto* scaleX = new mpScaleX("Time (m:s)", true);
    scaleX->SetLabelMode(mode);
    plot->AddLayer(scaleX);
    plot->AddLayer(new mpScaleY("a/b", true));
    plot->SetAutoScaleY(false);
    plot->FitY(-2, 2);
    plot->SetRenderer(type, antialias);
    return Plot{frame, plot, scaleX};
  };
  // Where the fresh window's view ends; the kept one scrolls up to it.
  constexpr double kEnd = 3725.25;
  const auto show = [](const Plot& p, double end) {
    p.plot->SetXZoom(20);
    p.plot->SetXEnd(end);
    p.plot->RenderBitmap();
    return p.plot->GetRenderBitmap().ConvertToImage();
  };
  const struct {
    const char* name;
    int type = 4;
    bool antialias = false;
    int mode = 3;
    std::function<void(const Plot&)> change;
    bool exports = false;
  } cases[] = {
      {"antialiased", 4, true, 3, [](const Plot& p) { p.plot->SetRenderer(4, true); }},
      {"plain drawing", 0, false, 3, [](const Plot& p) { p.plot->SetRenderer(0, false); }},
      {"DPI changed", 4, false, 3,
       [](const Plot& p) {
         wxDPIChangedEvent changed(wxSize(96, 96), wxSize(96, 96));
         changed.SetEventObject(p.plot);
         p.plot->ProcessWindowEvent(changed);
       }},
      {"seconds", 4, false, 2, [](const Plot& p) { p.scaleX->SetLabelMode(2); }},
      {"clock time", 4, false, 5, [](const Plot& p) { p.scaleX->SetLabelMode(5); }},
      {"plain numbers", 4, false, 0, [](const Plot& p) { p.scaleX->SetLabelMode(0); }},
      // Far more labels than the window keeps texts of.
      {"zoomed through many spans", 4, false, 3,
       [&](const Plot& p) {
         for (int i = 1; i <= 120; ++i) {
           p.plot->SetXZoom(0.3 * i);
           p.plot->SetXEnd(kEnd + 17.125 * i);
           p.plot->RenderBitmap();
         }
       }},
      {"exported", 4, false, 3, [](const Plot&) {}, true},
  };
  for (const auto& c : cases) {
    const Plot kept = make(4, false, 3);
    for (int step = 20; step > 0; --step) show(kept, kEnd - step * 0.05);
    c.change(kept);
    const Plot fresh = make(c.type, c.antialias, c.mode);
    if (c.exports) {
      show(kept, kEnd);
      show(fresh, kEnd);
      ASSERT_TRUE(kept.plot->ExportTo(Path("kept.png"))) << c.name;
      ASSERT_TRUE(fresh.plot->ExportTo(Path("fresh.png"))) << c.name;
      wxImage got, want;
      ASSERT_TRUE(got.LoadFile(Path("kept.png"), wxBITMAP_TYPE_PNG)) << c.name;
      ASSERT_TRUE(want.LoadFile(Path("fresh.png"), wxBITMAP_TYPE_PNG)) << c.name;
      ASSERT_EQ(got.GetSize(), want.GetSize()) << c.name;
      EXPECT_EQ(DifferingPixels(got, want), 0) << c.name << ": the export";
    }
    const wxImage got = show(kept, kEnd);
    const wxImage want = show(fresh, kEnd);
    ASSERT_EQ(got.GetSize(), want.GetSize()) << c.name;
    EXPECT_EQ(DifferingPixels(got, want), 0) << c.name;
    delete kept.frame;
    delete fresh.frame;
  }
}

// Every curve of a plot shows in its own pen, render after render, with the
// y range locked (each curve is drawn under a clipping region) or automatic,
// and with x labels reaching past the plot's edges (the x scale clips them).
// The sine's columns are filled and the lines between them stroked with its
// pen; the cosine's dashed pen strokes it whole.
TEST_F(PlotRender, EveryCurveShowsInItsPenUnderALockedRangeAndClippedLabels) {
  auto* second = new mpFXYVector("cosine");
  second->SetPen(wxPen(*wxBLUE, 2, wxPENSTYLE_SHORT_DASH));
  {
    std::vector<double> xs, ys;
    for (int i = 0; i < 200; ++i) {
      xs.push_back(i * 0.05);
      ys.push_back(0.5 + std::cos(i * 0.1));
    }
    mpFXYLocker lock(second);
    second->SetData(xs, ys);
  }
  plot_->AddLayer(second);
  const struct {
    const char* name;
    bool autoY;
    int labelMode;
  } cases[] = {
      {"locked y", false, 0},
      {"automatic y", true, 0},
      {"locked y, clock labels", false, 5},
      {"automatic y, clock labels", true, 5},
  };
  for (const int type : {0, 4}) {
    plot_->SetRenderer(type, false);
    for (const auto& c : cases) {
      plot_->SetAutoScaleY(c.autoY);
      if (!c.autoY) plot_->FitY(-2, 2);
      scaleX_->SetLabelMode(c.labelMode);
      for (int render = 1; render <= 3; ++render) {
        plot_->FitX(0.3 * render, 9 + 0.3 * render);
        plot_->RenderBitmap();
        const wxImage got = plot_->GetRenderBitmap().ConvertToImage();
        EXPECT_GT(CountColour(got, *wxRED), 200) << type << " " << c.name << " render " << render;
        EXPECT_GT(CountColour(got, *wxBLUE), 100) << type << " " << c.name << " render " << render;
      }
    }
  }
}

// The declared width of an SVG document, in centimetres; NaN without one.
double SvgWidthCm(const std::string& text) {
  const auto svg = text.find("<svg");
  if (svg == std::string::npos) return std::nan("");
  const auto width = text.find("width=\"", svg);
  if (width == std::string::npos) return std::nan("");
  const char* start = text.c_str() + width + 7;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  return std::string(end, 2) == "cm" ? value : std::nan("");
}

TEST_F(PlotRender, ExportWritesSvgOrAnImageByTheExtension) {
  const wxSize size = plot_->GetClientSize();
  for (const char* name : {"plot.svg", "plot.SVG", "plot.Svg"}) {
    ASSERT_TRUE(plot_->ExportTo(Path(name))) << name;
    const std::string text = ReadText(Path(name));
    EXPECT_NEAR(SvgWidthCm(text), 25.0, 0.01) << name;
    EXPECT_NE(text.find("<title>a/b</title>"), std::string::npos) << name;
    // The scales' ticks and labels and the series are drawn as elements.
    EXPECT_GT(std::count(text.begin(), text.end(), '<'), 40) << name;
  }
  for (const char* name : {"plot.png", "plot.PNG"}) {
    ASSERT_TRUE(plot_->ExportTo(Path(name))) << name;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(Path(name), wxBITMAP_TYPE_PNG)) << name;
    EXPECT_EQ(image.GetSize(), size) << name;
    EXPECT_GT(CountColour(image, *wxRED), 100) << name;
  }
  wxLogNull quiet;  // the image library reports the unknown type itself
  EXPECT_FALSE(plot_->ExportTo(Path("plot.unknown")));
  EXPECT_FALSE(wxFileExists(Path("plot.unknown")));
}

TEST_F(PlotRender, SaveAsProposesTheYTitleAndWritesTheChosenPath) {
  std::vector<wxString> proposed;
  wxString answer = Path("chosen.SVG");
  Prompter::SetPathScript([&](const wxString&, const wxString& file, const wxString& wildcard) {
    proposed.push_back(file);
    EXPECT_EQ(wildcard, "SVG Image (*.svg)|*.svg;*.SVG|PNG Image (*.png)|*.png;*.PNG");
    return answer;
  });
  wxCommandEvent save(wxEVT_MENU, plot_->GetSaveAsMenuId());
  plot_->ProcessWindowEvent(save);
  EXPECT_EQ(proposed, std::vector<wxString>{"a_b"});
  EXPECT_NEAR(SvgWidthCm(ReadText(Path("chosen.SVG"))), 25.0, 0.01);

  answer = Path("chosen.png");
  plot_->ProcessWindowEvent(save);
  wxImage image;
  EXPECT_TRUE(image.LoadFile(Path("chosen.png"), wxBITMAP_TYPE_PNG));

  answer.clear();  // cancelled: nothing written
  const wxArrayString before = [&] {
    wxArrayString files;
    wxDir::GetAllFiles(folder_, &files);
    return files;
  }();
  plot_->ProcessWindowEvent(save);
  wxArrayString after;
  wxDir::GetAllFiles(folder_, &after);
  EXPECT_EQ(after.size(), before.size());
}

}  // namespace velmora::plot_render_test
