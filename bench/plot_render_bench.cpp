// Rendering the live plots, under a virtual display: the 4 x 4 grid of
// 320 x 240 plot windows, each with 10 curves of 120,000 points at 1 kHz and
// 20 s visible, automatic y scaling on, drawn into their off-screen bitmaps
// with plain drawing (renderer 0) and with Cairo with and without
// antialiasing, on a view that stands or one that follows 25 new samples a
// curve before each render; and one simulated GUI tick of 25 ms (appending
// 25 samples to each of the 160 curves, following the newest sample, the
// paint step on every window, and the renders the paint cadence asks for)
// with its 50th and 99th percentiles; and showing new renders on the screen
// in a frame laid out as the main window's (panes around a 3 x 3 grid).

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"

namespace {

constexpr int kPlots = 16;
constexpr int kCurves = 10;
constexpr double kRateHz = 1000;
constexpr std::size_t kHistory = 120000;
constexpr double kVisibleSeconds = 20;
constexpr int kTickMs = 25;
constexpr int kTickSamples = 25;  // 25 ms at 1 kHz

double RenderSignal(std::size_t i, int curve) {
  const double t = static_cast<double>(i) / kRateHz;
  return std::sin(t * (1.0 + curve % 7)) * (1 + curve) +
         0.01 * static_cast<double>((i * 7919) % 101);
}

// The toolkit, started once for the process (the display is the virtual one).
void StartToolkit() {
  static const bool started = [] {
    static int argc = 1;
    static char name[] = "bench_plot_render";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }();
  if (!started) std::abort();
}

// The grid: a hidden frame holding 16 plot windows with their curves.
struct RenderGrid {
  wxFrame* frame = nullptr;
  std::vector<mpWindow*> plots;
  std::vector<std::vector<mpFXYVector*>> curves;
  std::size_t next = kHistory;

  RenderGrid() {
    StartToolkit();
    // Shown, as the main window's grid is: the paint step skips a window
    // that is not.
    frame = new wxFrame(nullptr, wxID_ANY, "grid");
    auto* grid = new wxGridSizer(4, 4, 0, 0);
    frame->SetSizer(grid);
    for (int p = 0; p < kPlots; ++p) {
      auto* plot = new mpWindow(frame, wxString::Format("plot %d", p));
      plot->SetMinSize(wxSize(320, 240));
      grid->Add(plot, 1, wxEXPAND);
      plot->GetView().SetClientSize(320, 240);
      plot->AddLayer(new mpScaleX("Time (s)", false));
      plot->AddLayer(new mpScaleY("Value", true));
      curves.emplace_back();
      for (int c = 0; c < kCurves; ++c) {
        auto* curve = new mpFXYVector(wxString::Format("node %d", c));
        curve->SetPen(wxPen(wxColour(20 * c, 255 - 20 * c, 100), 1, wxPENSTYLE_SOLID));
        {
          mpFXYLocker lock(curve);
          for (std::size_t i = 0; i < kHistory; ++i)
            curve->AddData(static_cast<double>(i) / kRateHz, RenderSignal(i, c), false);
          curve->UpdateBounds(false);
        }
        plot->AddLayer(curve);
        curves.back().push_back(curve);
      }
      plots.push_back(plot);
    }
    frame->Fit();
    frame->Show();
    for (mpWindow* plot : plots) {
      plot->UpdateSize();
      plot->SetXZoom(kVisibleSeconds);
      plot->SetXEnd(static_cast<double>(kHistory - 1) / kRateHz);
    }
  }
  ~RenderGrid() { delete frame; }

  void Append() {
    for (auto& row : curves) {
      int c = 0;
      for (mpFXYVector* curve : row) {
        mpFXYLocker lock(curve);
        for (std::size_t i = next; i < next + kTickSamples; ++i)
          curve->AddData(static_cast<double>(i) / kRateHz, RenderSignal(i, c), false);
        curve->UpdateBounds(false);
        ++c;
      }
    }
    next += kTickSamples;
    for (mpWindow* plot : plots) plot->SetXEnd(static_cast<double>(next - 1) / kRateHz);
  }
};

// RenderBitmap of all 16 windows; args: renderer type, antialias, whether
// the view follows new samples (appended outside the timing).
void BM_RenderGrid(benchmark::State& state) {
  RenderGrid grid;
  const int type = static_cast<int>(state.range(0));
  const bool antialias = state.range(1) != 0;
  const bool moving = state.range(2) != 0;
  for (mpWindow* plot : grid.plots) plot->SetRenderer(type, antialias);
  double totalMs = 0;
  for (auto _ : state) {
    if (moving) grid.Append();
    const auto start = std::chrono::steady_clock::now();
    for (mpWindow* plot : grid.plots) plot->RenderBitmap();
    totalMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ms_per_grid"] = benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
  state.counters["ms_per_window"] =
      benchmark::Counter(totalMs / kPlots, benchmark::Counter::kAvgIterations);
  state.SetLabel(wxString::Format("%s%s%s", mpWindow::GetRendererName(type),
                                  antialias ? " antialiased" : "", moving ? ", following" : "")
                     .ToStdString());
}
BENCHMARK(BM_RenderGrid)
    ->Args({0, 0, 0})
    ->Args({4, 0, 0})
    ->Args({4, 1, 0})
    ->Args({0, 0, 1})
    ->Args({4, 0, 1})
    ->Args({4, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The parts of one window's render: one curve's Plot (reduction and
// drawing), the two scales, the clearing of the bitmap, the x scale alone
// (the y scales are drawn on the kept backdrop), on a view that stands and
// on one that follows the data a device pixel a render, as the live plots'
// views do. Plain drawing.
void BM_RenderParts(benchmark::State& state) {
  RenderGrid grid;
  mpWindow* plot = grid.plots.front();
  plot->SetRenderer(0, false);
  wxBitmap bitmap(320, 240);
  wxMemoryDC dc(bitmap);
  // As the window's plain drawing: no antialiasing.
  if (wxGraphicsContext* context = dc.GetGraphicsContext())
    context->SetAntialiasMode(wxANTIALIAS_NONE);
  dc.SetFont(plot->GetFont());
  plot->DrawLayers(dc);  // ratios and margins measured once
  const int part = static_cast<int>(state.range(0));
  const double pixel = 1 / plot->GetView().GetScaleX();
  double end = static_cast<double>(kHistory - 1) / kRateHz;
  for (auto _ : state) {
    if (part == 0) {
      grid.curves.front().front()->Plot(dc, *plot);
    } else if (part == 1) {
      plot->GetScaleX()->Plot(dc, *plot);
      plot->GetScaleY()->Plot(dc, *plot);
    } else if (part == 2) {
      dc.Clear();
    } else {
      if (part == 4) plot->SetXEnd(end += pixel);
      plot->GetScaleX()->Plot(dc, *plot);
    }
  }
  const char* const labels[] = {"one curve", "scales", "clear", "x scale", "x scale, following"};
  state.SetLabel(labels[part]);
}
BENCHMARK(BM_RenderParts)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Showing new renders: a frame laid out as the main window's (a managed pane
// of 3 x 3 plot windows, one curve of 100 samples a second each, over a
// split pane of two lists), every window rendered after 50 ms of new
// samples, then shown either through a refresh and the toolkit's paint pass
// (arg 0), or drawn at once through a client context as the paint step does
// on X11 (arg 1). CPU time per step.
void BM_PresentGrid(benchmark::State& state) {
  StartToolkit();
  constexpr int kSide = 3;
  constexpr double kSlowRateHz = 100;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "present", wxDefaultPosition, wxSize(1024, 768));
  wxAuiManager manager(frame);
  auto* container = new wxPanel(frame);
  auto* grid = new wxGridSizer(kSide, kSide, 2, 2);
  container->SetSizer(grid);
  std::vector<mpWindow*> plots;
  std::vector<mpFXYVector*> curves;
  std::size_t next = 2000;
  for (int p = 0; p < kSide * kSide; ++p) {
    auto* plot = new mpWindow(container, wxString::Format("plot %d", p));
    plot->SetColourTheme(*wxBLACK, *wxWHITE, wxColour(80, 80, 80));
    plot->SetRenderer(1, false);
    plot->AddLayer(new mpScaleX("Time (m:s)", false));
    plot->AddLayer(new mpScaleY("Value", true));
    auto* curve = new mpFXYVector("101");
    curve->SetPen(wxPen(*wxRED, 2, wxPENSTYLE_SOLID));
    {
      mpFXYLocker lock(curve);
      for (std::size_t i = 0; i < next; ++i)
        curve->AddData(static_cast<double>(i) / kSlowRateHz, RenderSignal(i, p), false);
      curve->UpdateBounds(false);
    }
    plot->AddLayer(curve);
    grid->Add(plot, 1, wxEXPAND);
    plots.push_back(plot);
    curves.push_back(curve);
  }
  auto* splitter = new wxSplitterWindow(frame);
  auto* messages =
      new wxListCtrl(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
  auto* legend = new wxListCtrl(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
  for (auto* list : {messages, legend}) {
    list->AppendColumn("Column");
    list->InsertItem(0, "row");
  }
  splitter->SplitVertically(messages, legend);
  manager.AddPane(container, wxAuiPaneInfo().CenterPane());
  manager.AddPane(splitter, wxAuiPaneInfo().Bottom().MinSize(-1, 160).CaptionVisible(false));
  manager.Update();
  frame->Show();
  for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
  for (mpWindow* plot : plots) {
    plot->UpdateSize();
    plot->SetXZoom(20);
    plot->RenderBitmap();
  }
  frame->Update();
  const bool atOnce = state.range(0) != 0;
  for (auto _ : state) {
    for (std::size_t c = 0; c < curves.size(); ++c) {
      mpFXYLocker lock(curves[c]);
      for (std::size_t i = next; i < next + 5; ++i)
        curves[c]->AddData(static_cast<double>(i) / kSlowRateHz, RenderSignal(i, int(c)), false);
      curves[c]->UpdateBounds(false);
    }
    next += 5;
    for (mpWindow* plot : plots) {
      plot->SetXEnd(static_cast<double>(next - 1) / kSlowRateHz);
      plot->RenderBitmap();
      if (atOnce) {
        wxClientDC dc(plot);
        dc.DrawBitmap(plot->GetRenderBitmap(), 0, 0, false);
      } else {
        plot->Refresh(false);
      }
    }
    if (!atOnce) frame->Update();
  }
  state.SetLabel(atOnce ? "drawn at once" : "refresh and paint pass");
  manager.UnInit();
  delete frame;
}
BENCHMARK(BM_PresentGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One GUI tick: append, follow the newest sample, queue and run the paint
// step of every window, which renders and shows a window when its paint
// cadence says so (or leaves the render to the paint event its refresh
// brings, where a window cannot draw outside one) (plain drawing; at
// 200 ms a window renders every 8th tick, the windows of the grid staggered).
// Reports p50 and p99 of the tick.
void BM_GuiTick(benchmark::State& state) {
  RenderGrid grid;
  const int intervalMs = static_cast<int>(state.range(0));
  for (mpWindow* plot : grid.plots) {
    plot->SetRenderer(0, false);
    plot->SetRenderInterval(intervalMs);
  }
  std::vector<double> ticks;
  const auto rendered = [&] {
    unsigned long count = 0;
    for (mpWindow* plot : grid.plots) count += plot->GetRenderCount();
    return count;
  };
  const unsigned long rendersBefore = rendered();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    grid.Append();
    mpWindow::PaintAll();
    wxTheApp->ProcessPendingEvents();
    // Where the paint step cannot show a render at once, the paint events
    // the refreshes bring, as the toolkit would run them (without their blit
    // to the screen).
    for (mpWindow* plot : grid.plots) plot->RenderIfDue();
    ticks.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(ticks.begin(), ticks.end());
  const auto at = [&](double q) {
    return ticks.empty() ? 0.0 : ticks[static_cast<std::size_t>(q * (ticks.size() - 1))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ticks.empty() ? 0.0 : ticks.back();
  state.counters["budget_ms"] = kTickMs;
  state.counters["renders_per_tick"] =
      ticks.empty()
          ? 0.0
          : static_cast<double>(rendered() - rendersBefore) / static_cast<double>(ticks.size());
}
BENCHMARK(BM_GuiTick)->Arg(200)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace
