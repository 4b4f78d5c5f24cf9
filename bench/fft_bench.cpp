// Forward transforms at the smallest, the GUI's default and the largest size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/FFT.h"

namespace {

void BM_FFT(benchmark::State& state) {
  const auto exponent = static_cast<uint32_t>(state.range(0));
  velmora::RegisterFFTTransforms();
  const std::size_t n = std::size_t{1} << exponent;
  std::vector<double> input(2 * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) input[2 * i] = std::sin(0.37 * static_cast<double>(i));
  std::vector<double> data(2 * n);
  for (auto _ : state) {
    // The transform works in place; BM_CopyOnly measures this copy.
    std::copy(input.begin(), input.end(), data.begin());
    // As the spectrum code uses it: one transform object per computation.
    auto fft = velmora::TheFFTFactory().CreateObject(exponent);
    fft->Transform(data.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// The input copy that BM_FFT includes, to subtract from its figures.
void BM_CopyOnly(benchmark::State& state) {
  const std::size_t n = std::size_t{1} << state.range(0);
  std::vector<double> input(2 * n, 1.0);
  std::vector<double> data(2 * n);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), data.begin());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_CopyOnly)->Arg(6)->Arg(12)->Arg(17)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFT)->Arg(6)->Arg(12)->Arg(17)->Unit(benchmark::kMicrosecond);

}  // namespace
