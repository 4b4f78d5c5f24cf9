// Forward transforms at every size from 2^6 to 2^17, side by side with FFTW
// (FFTW_ESTIMATE and FFTW_MEASURE plans, same direction, no scaling) on the
// same input, and a table of the time ratios at the end. Each figure
// includes copying the input into the work vector (the transform works in
// place); BM_CopyOnly measures that copy, and the table's ratio is of the
// times without it. With --benchmark_repetitions the table takes each
// benchmark's fastest repetition.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calc/FFT.h"

#if VELMORA_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

constexpr int kMinExponent = 6;
constexpr int kMaxExponent = 17;

std::vector<double> Input(std::size_t n) {
  std::vector<double> input(2 * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    input[2 * i] = std::sin(0.37 * static_cast<double>(i));
    input[2 * i + 1] = 0.5 * std::cos(0.11 * static_cast<double>(i));
  }
  return input;
}

void BM_FFT(benchmark::State& state) {
  const auto exponent = static_cast<uint32_t>(state.range(0));
  const std::size_t n = std::size_t{1} << exponent;
  const std::vector<double> input = Input(n);
  std::vector<double> data(2 * n);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), data.begin());
    // As the spectrum code uses it: one transform object per computation.
    auto fft = velmora::TheFFTFactory().CreateObject(exponent);
    fft->Transform(data.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// The input copy that the other figures include.
void BM_CopyOnly(benchmark::State& state) {
  const std::size_t n = std::size_t{1} << state.range(0);
  const std::vector<double> input = Input(n);
  std::vector<double> data(2 * n);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), data.begin());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
}

#if VELMORA_BENCH_FFTW
// FFTW in place on the same interleaved layout (fftw_complex is two doubles).
void RunFftw(benchmark::State& state, unsigned flags) {
  const std::size_t n = std::size_t{1} << state.range(0);
  const std::vector<double> input = Input(n);
  auto* data = static_cast<double*>(fftw_malloc(sizeof(double) * 2 * n));
  auto* c = reinterpret_cast<fftw_complex*>(data);
  // Planning with FFTW_MEASURE overwrites the array: plan first, fill after.
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), c, c, FFTW_FORWARD, flags);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), data);
    fftw_execute(plan);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(data);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_FFTW_Estimate(benchmark::State& state) { RunFftw(state, FFTW_ESTIMATE); }
void BM_FFTW_Measure(benchmark::State& state) { RunFftw(state, FFTW_MEASURE); }
#endif

// Console output as usual, and each benchmark's CPU time per iteration (ns)
// kept by name ("BM_FFT/12") for the closing table: the fastest repetition
// (the least disturbed by other load), or the median when only aggregates
// are reported.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string key = run.run_name.function_name + "/" + run.run_name.args;
      const double ns =
          run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration) {
        auto [it, fresh] = fastest.emplace(key, ns);
        if (!fresh) it->second = std::min(it->second, ns);
      } else if (run.aggregate_name == "median") {
        median[key] = ns;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double Time(const std::string& key) const {
    if (const auto it = fastest.find(key); it != fastest.end()) return it->second;
    if (const auto it = median.find(key); it != median.end()) return it->second;
    return NAN;
  }

  // The time of a benchmark at one exponent less that of the input copy.
  double Net(const std::string& name, int exponent) const {
    const std::string arg = "/" + std::to_string(exponent);
    return Time(name + arg) - Time("BM_CopyOnly" + arg);
  }

private:
  std::map<std::string, double> fastest;
  std::map<std::string, double> median;
};

}  // namespace

int main(int argc, char** argv) {
  // Size by size, so that the figures compared with each other are taken
  // close together in time.
  for (int p = kMinExponent; p <= kMaxExponent; ++p) {
    benchmark::RegisterBenchmark("BM_CopyOnly", BM_CopyOnly)->Arg(p)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FFT", BM_FFT)->Arg(p)->Unit(benchmark::kMicrosecond);
#if VELMORA_BENCH_FFTW
    benchmark::RegisterBenchmark("BM_FFTW_Estimate", BM_FFTW_Estimate)
        ->Arg(p)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FFTW_Measure", BM_FFTW_Measure)
        ->Arg(p)
        ->Unit(benchmark::kMicrosecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nTransform time without the input copy (ns), and GFFT / FFTW:\n");
  std::printf("%4s %12s %12s %12s %10s %10s\n", "P", "GFFT", "ESTIMATE", "MEASURE", "/ESTIMATE",
              "/MEASURE");
  for (int p = kMinExponent; p <= kMaxExponent; ++p) {
    const double own = reporter.Net("BM_FFT", p);
    const double estimate = reporter.Net("BM_FFTW_Estimate", p);
    const double measure = reporter.Net("BM_FFTW_Measure", p);
    if (std::isnan(own)) continue;
    std::printf("%4d %12.0f %12.0f %12.0f %10.2f %10.2f\n", p, own, estimate, measure,
                own / estimate, own / measure);
  }
  return 0;
}
