// The plot data of the live plots, without a display: one 50 ms GUI tick of
// 10 nodes at 1 kHz into 16 plots (each plot one series per node), the
// 5-second trim of all 160 series, and one curve's reduction to pixel columns
// with 20 s visible, at 120,000 and 1.2 million points. Also the resident
// memory of the 160 series per point.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <memory>
#include <vector>

#include "wx/controls/mpFXYVector.h"
#include "wx/plot/PlotColumnReducer.h"

namespace {

constexpr int kNodes = 10;
constexpr int kPlots = 16;
constexpr int kSeries = kNodes * kPlots;
constexpr double kRateHz = 1000;
constexpr std::size_t kHistory = 120000;  // 1 kHz x plotHistorySeconds (120 s)
constexpr int kTickSamples = 50;          // one 50 ms tick at 1 kHz
constexpr std::size_t kTrimEvery = 5000;  // 5 s of samples

double Signal(std::size_t i, int series) {
  const double t = static_cast<double>(i) / kRateHz;
  return std::sin(t * (1.0 + series % 7)) + 0.01 * static_cast<double>((i * 7919) % 101);
}

// The 160 series, each holding the history of its node.
struct PlotSet {
  std::vector<std::unique_ptr<mpFXYVector>> series;
  std::size_t next = 0;  // index of the next sample of every node

  explicit PlotSet(std::size_t history) {
    for (int s = 0; s < kSeries; ++s) {
      series.push_back(std::make_unique<mpFXYVector>("node"));
      Append(*series.back(), s, 0, history);
    }
    next = history;
  }

  static void Append(mpFXYVector& v, int s, std::size_t from, std::size_t count) {
    mpFXYLocker lock(&v);
    for (std::size_t i = from; i < from + count; ++i)
      v.AddData(static_cast<double>(i) / kRateHz, Signal(i, s), false);
    v.UpdateBounds(false);
  }

  void Tick() {
    for (int s = 0; s < kSeries; ++s) Append(*series[s], s, next, kTickSamples);
    next += kTickSamples;
  }

  void Trim(std::size_t keep) {
    for (auto& v : series) {
      mpFXYLocker lock(v.get());
      v->KeepLast(keep);
    }
  }
};

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Resident memory of the 160 series over a minute of ticks and trims, per
// point held. Registered first: it measures the growth of a fresh process
// (run it alone, without repetitions: later runs reuse memory freed before).
void BM_PlotSeriesMemory(benchmark::State& state) {
  for (auto _ : state) {
    const long before = ResidentBytes();
    PlotSet plots(kHistory);
    for (int cycle = 0; cycle < 12; ++cycle) {
      for (std::size_t i = 0; i < kTrimEvery / kTickSamples; ++i) plots.Tick();
      plots.Trim(kHistory);
    }
    // Just before a trim: the most the series hold.
    for (std::size_t i = 0; i < kTrimEvery / kTickSamples - 1; ++i) plots.Tick();
    const long after = ResidentBytes();
    const double points = static_cast<double>(kSeries) * plots.series.front()->GetSize();
    state.counters["bytes_per_point"] = static_cast<double>(after - before) / points;
    state.counters["resident_MB"] = static_cast<double>(after - before) / 1e6;
  }
}
BENCHMARK(BM_PlotSeriesMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// AddData and UpdateBounds of one tick, under each series' lock. Every 100
// ticks (5 s) the series are trimmed back, outside the measurement, as the
// GUI does.
void BM_PlotTick(benchmark::State& state) {
  PlotSet plots(kHistory);
  std::size_t ticks = 0;
  for (auto _ : state) {
    plots.Tick();
    if (++ticks * kTickSamples % kTrimEvery == 0) {
      state.PauseTiming();
      plots.Trim(kHistory);
      state.ResumeTiming();
    }
  }
  state.counters["AddData_per_tick"] = kSeries * kTickSamples;
  state.SetItemsProcessed(state.iterations() * kSeries * kTickSamples);
}
BENCHMARK(BM_PlotTick)->Unit(benchmark::kMicrosecond);

// KeepLast of all 160 series after 5 s of samples.
void BM_PlotTrim(benchmark::State& state) {
  PlotSet plots(kHistory);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < kTrimEvery / kTickSamples; ++i) plots.Tick();
    state.ResumeTiming();
    plots.Trim(kHistory);
  }
}
BENCHMARK(BM_PlotTrim)->Unit(benchmark::kMicrosecond)->Iterations(30);

// One curve's drawing pass without the device: rewind to the left edge, walk
// the visible points, reduce them to columns. 20 s visible, the newest sample
// at the right edge.
void BM_PlotReduce(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const auto points = static_cast<std::size_t>(state.range(1));
  mpFXYVector series("curve");
  PlotSet::Append(series, 3, 0, points);
  const double end = static_cast<double>(points - 1) / kRateHz;
  const int marginLeft = 60;
  PlotColumnFrame frame;
  frame.scaleX = columns / 20.0;
  frame.positionX = end - 20.0 - marginLeft / frame.scaleX;
  frame.scaleY = 100;
  frame.positionY = 2;
  frame.marginLeft = marginLeft;
  frame.rightLimit = marginLeft + columns - 5;
  frame.height = 400;
  std::vector<PlotVertex> vertices;
  PlotVisibleRange range;
  mpFXY& curve = series;  // as the window's drawing pass calls it
  for (auto _ : state) {
    vertices.clear();
    mpFXYLocker lock(&curve);
    range = curve.Reduce(frame, range, vertices);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(vertices.size());
  state.counters["points_visible"] = 20 * kRateHz;
}
BENCHMARK(BM_PlotReduce)
    ->ArgsProduct({{300, 1000, 2000}, {120000, 1200000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
