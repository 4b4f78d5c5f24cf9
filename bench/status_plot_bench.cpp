// The node status window's curves without a display. A replay analysis of
// 4 nodes at 1 kHz for an hour through the window's feed (every sample's
// values into the twelve plots at one point a second per curve, and each
// second's statistics): its time per sample and the points each curve ends
// with. And the memory of 12 plots x 10 nodes x 24 hours of live status at
// one point a second, which nothing trims.
//
// The hour is fed a minute at a time (a whole hour of samples would not fit
// beside the other builds of a shared machine); a minute ends on a whole
// second, so each call's last second is the second the next call would have
// closed, and the curves come out as from one call.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "data/SensorInfo.h"
#include "wx/plot/PlotSeries.h"
#include "wx/shell/PlotPointRules.h"
#include "wx/status/StatusPlotFeed.h"
#include "wx/status/StatusPlotRules.h"

namespace {

constexpr double kStart = 1'700'000'000;

// One series per node column and plot, behind the window's point rule.
class BenchCurves : public StatusCurves {
public:
  BenchCurves(int columns, unsigned plots) : columns_(columns) {
    for (int i = 0; i < columns * static_cast<int>(plots); ++i)
      series_.push_back(std::make_unique<PlotSeries>());
  }
  int Column(uint32_t node) override {
    return node < static_cast<uint32_t>(columns_) ? static_cast<int>(node) : -1;
  }
  void AddPoint(unsigned plot, int column, int64_t time, double value) override {
    PlotSeries& series = *series_[plot * static_cast<unsigned>(columns_) + column];
    series.Lock();
    PlotPointListOf<PlotSeries> points(series);
    if (status_plots::AddPoint(points, time, value)) series.UpdateBounds(false);
    series.Unlock();
  }
  const std::vector<std::unique_ptr<PlotSeries>>& Series() const { return series_; }

private:
  int columns_;
  std::vector<std::unique_ptr<PlotSeries>> series_;
};

// A minute of one node's samples at 1 kHz: signal strength on each, a lost
// sample now and then, status values (battery, temperatures) every 100th.
std::vector<velmora::Sample> Minute(uint32_t node, int minute) {
  constexpr int kPerMinute = 60 * 1000;
  std::vector<velmora::Sample> samples(kPerMinute);
  for (int i = 0; i < kPerMinute; ++i) {
    velmora::Sample& s = samples[static_cast<size_t>(i)];
    const double t = kStart + minute * 60.0 + i / 1000.0;
    s.SetTimestamp(t, true);
    s.SetAccelerometer(std::sin(t), std::cos(t), 9.81);
    s.hasRssi = true;
    s.rssi = -60.0 - node - (i % 17);
    s.lostSamples = i % 997 == 0 ? 2 : 0;
    if (i % 100 == 0) {
      s.status[0] = velmora::StatusValue(1, 3.9 - 1e-5 * i, 780);
      s.status[2] = velmora::StatusValue(1, 31.5, 496);
      s.status[3] = velmora::StatusValue(1, 24.0, 378);
    }
  }
  return samples;
}

void BM_StatusReplayAnalysis(benchmark::State& state) {
  constexpr int kNodes = 4;
  constexpr int kMinutes = 60;
  for (auto _ : state) {
    BenchCurves curves(kNodes, status_plots::kPlotCount);
    StatusPlotFeed feed(curves);
    double samples = 0;
    std::chrono::steady_clock::duration fed{};
    for (int minute = 0; minute < kMinutes; ++minute) {
      state.PauseTiming();
      std::map<uint32_t, std::vector<velmora::Sample>> chunk;
      for (uint32_t node = 0; node < kNodes; ++node) chunk[node] = Minute(node, minute);
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      feed.AddSamples(chunk, false);
      fed += std::chrono::steady_clock::now() - start;
      samples += kNodes * 60.0 * 1000;
    }
    size_t most = 0;
    size_t total = 0;
    size_t filled = 0;
    for (const auto& series : curves.Series()) {
      most = std::max(most, series->GetSize());
      total += series->GetSize();
      filled += series->GetSize() > 0;
    }
    state.counters["samples"] = samples;
    state.counters["ns_per_sample"] =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(fed).count()) /
        samples;
    state.counters["curves_with_points"] = static_cast<double>(filled);
    state.counters["points_per_curve_max"] = static_cast<double>(most);
    state.counters["points_per_curve_mean"] =
        filled ? static_cast<double>(total) / static_cast<double>(filled) : 0;
  }
}
BENCHMARK(BM_StatusReplayAnalysis)->Unit(benchmark::kMillisecond)->Iterations(1);

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// A day of live status: every plot's curve of every node takes one point a
// second (what the window's feed keeps at most). Registered after the
// replay, whose freed memory the allocator may hand out again: run it alone
// (--benchmark_filter=Live) for the growth of a fresh process.
void BM_StatusLiveDayMemory(benchmark::State& state) {
  constexpr int kNodes = 10;
  constexpr int kSeconds = 24 * 3600;
  for (auto _ : state) {
    const long before = ResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    BenchCurves curves(kNodes, status_plots::kPlotCount);
    for (int second = 0; second < kSeconds; ++second) {
      const auto t = static_cast<int64_t>(kStart) + second;
      for (unsigned plot = 0; plot < status_plots::kPlotCount; ++plot)
        for (int node = 0; node < kNodes; ++node)
          curves.AddPoint(plot, node, t, 3.5 + 0.001 * (second % 500) + node);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const long after = ResidentBytes();
    double points = 0;
    for (const auto& series : curves.Series()) points += static_cast<double>(series->GetSize());
    state.counters["points"] = points;
    state.counters["resident_MB"] = static_cast<double>(after - before) / 1e6;
    state.counters["bytes_per_point"] = static_cast<double>(after - before) / points;
    state.counters["ns_per_point"] =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()) /
        points;
  }
}
BENCHMARK(BM_StatusLiveDayMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
