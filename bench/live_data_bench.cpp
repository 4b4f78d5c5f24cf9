// The main window's live data without a display. One plot-data run of the
// GUI timer: each node's pull of one 50 ms plot period at 100 Hz or 1 kHz,
// every sample's value read for 16 graphs and appended to the node's curve
// in each, the curves held at their steady size (plotUpdateBuffer points,
// trimmed as the timer does every 5 s); for 1, 4 and 10 nodes, and with the
// buffer size of the 10240 Hz rate the plot area assumes while no node's
// configuration is known. Counters: the points the curves hold in steady
// state and their memory. And the spectrum curve of one node and plot for
// transform sizes 2^10 to 2^16, averaging 4, logarithmic frequency and
// decibels on, copied into the node's curve.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/ChannelSelection.h"
#include "wx/plot/PlotSeries.h"
#include "wx/shell/PlotFetchRules.h"
#include "wx/shell/PlotPointRules.h"
#include "wx/shell/SpectrumPoints.h"

namespace {

constexpr int kGraphs = 16;
constexpr int32_t kHistorySeconds = 120;  // plotHistorySeconds
constexpr double kPlotPeriod = 0.05;      // plotUpdateInterval

// The 16 graphs: the three triples and a temperature, pressure and status.
std::vector<velmora::ChannelSpec> Graphs() {
  using velmora::ValueType;
  std::vector<velmora::ChannelSpec> graphs;
  for (ValueType type : {ValueType::Acceleration, ValueType::Gyroscope, ValueType::Compass,
                         ValueType::AccelerationHighG}) {
    for (uint32_t axis = 0; axis < 3; ++axis)
      graphs.emplace_back(type, axis, 0, velmora::GroupFunction::None,
                          velmora::ValueFunction::None);
  }
  graphs.emplace_back(ValueType::Temperature, 0, 0, velmora::GroupFunction::None,
                      velmora::ValueFunction::None);
  graphs.emplace_back(ValueType::Pressure, 0, 0, velmora::GroupFunction::None,
                      velmora::ValueFunction::None);
  graphs.emplace_back(ValueType::Status, 3, 0, velmora::GroupFunction::None,
                      velmora::ValueFunction::None);
  graphs.emplace_back(ValueType::Acceleration, 0, 0, velmora::GroupFunction::Norm,
                      velmora::ValueFunction::None);
  return graphs;
}

velmora::Sample MakeSample(std::size_t i, double rate) {
  velmora::Sample s;
  const double t = static_cast<double>(i) / rate;
  s.SetTimestamp(t, true);
  s.SetAccelerometer(std::sin(t), std::cos(t), 9.81);
  s.SetGyroscope(0.1 * std::sin(3 * t), 0.2, -0.1);
  s.SetCompass(0.3, -0.2, std::cos(2 * t));
  s.SetAccelerometerHighG(1, 2, 3);
  s.SetTemperature(21.5);
  s.SetPressure(1013.2);
  s.SetRssi(-60);
  return s;
}

struct Node {
  std::vector<std::unique_ptr<PlotSeries>> curves;
  std::size_t next = 0;
};

// The curves of `nodes` nodes filled to `points` each, sampled at `rate`.
std::vector<Node> SteadyCurves(int nodes, double rate, std::size_t points) {
  std::vector<Node> all(static_cast<std::size_t>(nodes));
  for (Node& node : all) {
    for (int g = 0; g < kGraphs; ++g) {
      auto curve = std::make_unique<PlotSeries>();
      for (std::size_t i = 0; i < points; ++i)
        curve->AddData(static_cast<double>(i) / rate, std::sin(static_cast<double>(i)), false);
      curve->UpdateBounds(true);
      node.curves.push_back(std::move(curve));
    }
    node.next = points;
  }
  return all;
}

// Args: nodes, rate in Hz, the rate the buffer size follows.
void BM_PlotDataRun(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  const auto sizes =
      plot_fetch_rules::ForRate(static_cast<uint32_t>(state.range(2)), kHistorySeconds);
  const std::vector<velmora::ChannelSpec> graphs = Graphs();
  std::vector<Node> all = SteadyCurves(nodes, rate, sizes.buffer);
  const std::size_t perRun = static_cast<std::size_t>(rate * kPlotPeriod);
  // The pulls: the samples of one plot period per node.
  std::vector<velmora::Sample> pull;
  for (std::size_t i = 0; i < perRun; ++i) pull.push_back(MakeSample(i, rate));
  const std::size_t trimEvery = static_cast<std::size_t>(5 / kPlotPeriod);
  std::size_t runs = 0;
  for (auto _ : state) {
    for (Node& node : all) {
      const std::size_t first = plot_fetch_rules::FirstPlotted(pull.size(), sizes.buffer);
      for (std::size_t i = first; i < pull.size(); ++i) {
        const double t = static_cast<double>(node.next + i) / rate;
        for (int g = 0; g < kGraphs; ++g) {
          PlotSeries& curve = *node.curves[static_cast<std::size_t>(g)];
          curve.Lock();
          double value = 0;
          if (velmora::DataGetValue(pull[i], graphs[static_cast<std::size_t>(g)], value))
            curve.AddData(t, value, false);
          curve.Unlock();
        }
      }
      node.next += pull.size();
    }
    if (++runs % trimEvery == 0) {
      for (Node& node : all) {
        for (auto& curve : node.curves) {
          curve->Lock();
          curve->KeepLast(sizes.buffer);
          curve->Unlock();
        }
      }
    }
  }
  const double points = static_cast<double>(sizes.buffer) * kGraphs * nodes;
  state.counters["steady_points"] = points;
  state.counters["steady_MB"] = points * sizeof(PlotPoint) / 1e6;
  state.counters["samples_per_run"] = static_cast<double>(perRun * static_cast<std::size_t>(nodes));
}
BENCHMARK(BM_PlotDataRun)
    ->ArgNames({"nodes", "Hz", "bufferHz"})
    ->Args({1, 100, 100})
    ->Args({4, 100, 100})
    ->Args({10, 100, 100})
    ->Args({1, 1000, 1000})
    ->Args({4, 1000, 1000})
    ->Args({10, 1000, 1000})
    ->Args({1, 100, 10240})
    ->Args({10, 100, 10240})
    ->Args({10, 1000, 10240})
    ->Unit(benchmark::kMicrosecond);

// Arg: the transform size's exponent; the spectrum has 2^n complex values.
void BM_PlotSpectrum(benchmark::State& state) {
  const std::size_t m = std::size_t{1} << state.range(0);
  std::vector<double> spectrum(2 * m);
  for (std::size_t k = 0; k < m; ++k) {
    spectrum[2 * k] = std::cos(0.01 * static_cast<double>(k)) + 1.5;
    spectrum[2 * k + 1] = std::sin(0.02 * static_cast<double>(k));
  }
  SpectrumCurve curve;
  PlotSeries layer;
  const SpectrumOptions options{true, true, 4};
  for (auto _ : state) {
    curve.Add(spectrum, 1000, options);
    // The node's curve takes copies, under its lock.
    layer.Lock();
    layer.SetData(curve.Frequencies(), curve.Amplitudes());
    layer.Unlock();
  }
  state.counters["points"] = static_cast<double>(m / 2 + 1);
}
BENCHMARK(BM_PlotSpectrum)->DenseRange(10, 16)->Unit(benchmark::kMicrosecond);

}  // namespace
