// One filter update per sample: Kalman and versatile filters, with and
// without compass, on a node turning at a constant rate at 200 Hz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "calc/orientation/KalmanFilter.h"
#include "calc/orientation/VersatileFilter.h"
#include "dll/OrientationSettings.h"

namespace {

using velmora::ImuInput;

// Builds 1024 samples, 5.12 s of motion; the angle a climbs from 0 to about 1.53 rad (0.3 * 1023 *
// 0.005).
std::vector<ImuInput> Inputs(bool compass) {
  std::vector<ImuInput> inputs;
  const double dt = 0.005;
  for (int i = 0; i < 1024; ++i) {
    const double a = 0.3 * i * dt;
    ImuInput in(dt, compass);
    in.setAcc(9.80665 * std::sin(a) * 0.1, 0.2, 9.80665);
    in.setGyro(0.3, -0.1, 0.5);
    if (compass) in.setMag(0.2 * std::cos(a), 0.2 * std::sin(a), -0.35);
    inputs.push_back(in);
  }
  return inputs;
}

template <typename Filter>
void BM_Update(benchmark::State& state) {
  velmora::OrientationSettings s;
  // One flag sets both the filter and its inputs, so compass samples reach only a filter
  // configured for them.
  s.useCompass = state.range(0) != 0;
  Filter f(s);
  // Built ahead of the timed loop, so the sine and cosine calls stay out of the result.
  const std::vector<ImuInput> inputs = Inputs(s.useCompass);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.update(inputs[i]));
    // The mask wraps 1023 to 0 and needs the input count to stay 1024; the filter keeps its state
    // across the wrap.
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_Update<velmora::KalmanFilter>)->ArgName("compass")->Arg(0)->Arg(1);
BENCHMARK(BM_Update<velmora::VersatileFilter>)->ArgName("compass")->Arg(0)->Arg(1);

}  // namespace
