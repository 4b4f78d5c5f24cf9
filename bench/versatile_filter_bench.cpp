// The versatile filter's core against its wrapper on the same samples: one
// core update plus its quaternion, and one VersatileFilter::update, without
// (6D) and with (9D) compass, a node in gentle motion at 200 Hz. The
// wrapper's overhead is the difference of the two figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "calc/orientation/VersatileFilter.h"
#include "calc/orientation/VqfCore.h"

namespace {

using velmora::ImuInput;
using velmora::VqfCore;

constexpr double kDt = 0.005;
constexpr std::size_t kSamples = 4096;  // a power of two: the index wraps by a mask

std::vector<ImuInput> Inputs(bool compass) {
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<ImuInput> inputs;
  for (std::size_t i = 0; i < kSamples; ++i) {
    const double t = kDt * static_cast<double>(i);
    const double a = 0.6 * std::sin(0.5 * t);
    ImuInput in(kDt, compass);
    in.setAcc(9.80665 * std::sin(a) + 0.05 * noise(rng), 0.3 * std::cos(t) + 0.05 * noise(rng),
              9.80665 * std::cos(a) + 0.05 * noise(rng));
    in.setGyro(0.3 * std::cos(0.5 * t) + 0.002 * noise(rng), 0.8 * std::sin(0.3 * t),
               0.5 + 0.002 * noise(rng));
    if (compass)
      in.setMag(0.2 * std::cos(0.5 * t), 0.2 * std::sin(0.5 * t), -0.35 + 0.002 * noise(rng));
    inputs.push_back(in);
  }
  return inputs;
}

void BM_Core(benchmark::State& state) {
  const bool compass = state.range(0) != 0;
  const std::vector<ImuInput> inputs = Inputs(compass);
  std::vector<VqfCore::Vec3> gyr, acc, mag;
  for (const ImuInput& in : inputs) {
    gyr.push_back({in.gyro[0], in.gyro[1], in.gyro[2]});
    acc.push_back({in.acc[0], in.acc[1], in.acc[2]});
    mag.push_back({in.mag[0], in.mag[1], in.mag[2]});
  }
  VqfCore core(kDt);
  std::size_t i = 0;
  for (auto _ : state) {
    core.update(gyr[i], acc[i], mag[i]);
    benchmark::DoNotOptimize(core.getQuaternion());
    i = (i + 1) & (kSamples - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_Filter(benchmark::State& state) {
  velmora::OrientationSettings s;
  s.algorithm = 3;
  s.useCompass = state.range(0) != 0;
  const std::vector<ImuInput> inputs = Inputs(s.useCompass);
  velmora::VersatileFilter f(s);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.update(inputs[i]));
    i = (i + 1) & (kSamples - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_Core)->ArgName("compass")->Arg(0)->Arg(1);
BENCHMARK(BM_Filter)->ArgName("compass")->Arg(0)->Arg(1);

}  // namespace
