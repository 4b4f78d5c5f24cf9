// Cost of one sample of dead reckoning: Integrator::AddSample at 200 samples
// per second with default settings, samples carrying compass and pressure,
// the node's orientation engine present in the registry (looked up and its
// gains steered as in use). Two streams: a walk (a stride every second, so
// steps are built and the compass gain switches with every movement) and
// quiet standing (the gravity, pressure and compass statistics every sample).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/Integrator.h"

namespace {

using namespace velmora;

constexpr double kRate = 200;
constexpr double kGravity = 9.80665;

// One second of samples: a 0.6 s stride forward (raised-cosine velocity,
// the leg's swing on the gyroscope), then 0.4 s at rest; or all at rest.
std::vector<Sample> cycle(bool walking) {
  std::vector<Sample> samples(static_cast<size_t>(kRate));
  for (size_t k = 0; k < samples.size(); ++k) {
    const double tau = static_cast<double>(k) / kRate;
    const bool swing = walking && tau < 0.6;
    const double w = 2 * std::numbers::pi / 0.6;
    const double ax = swing ? 0.7 * w / 0.6 * std::sin(w * tau) : 0.0;
    const double gy = swing ? 400 * std::sin(std::numbers::pi * tau / 0.6) : 0.0;
    Sample& s = samples[k];
    s.SetAccelerometer(ax, 0.01 * std::sin(7 * tau), kGravity);
    s.SetGyroscope(0.1, gy, -0.05);
    s.SetCompass(0.3 + 0.001 * std::sin(13 * tau), 0.02, -0.4);
    s.SetPressure(1000.0 + 0.01 * std::cos(3 * tau));
    s.SetQuaternion(Quaternion(std::cos(0.1), 0, 0, std::sin(0.1)));
  }
  return samples;
}

void BM_IntegratorAddSample(benchmark::State& state) {
  OrientationEnable(true);
  OrientationRemove(L"");
  std::vector<Sample> samples = cycle(state.range(0) != 0);
  pdr::Integrator integrator(L"COM1", 1, pdr::PDRSettings(), static_cast<uint32_t>(kRate));
  double t = 1.0;
  // Six seconds at rest first: steps count only after a still period.
  std::vector<Sample> rest = cycle(false);
  for (int second = 0; second < 6; ++second) {
    for (Sample& s : rest) {
      s.SetTimestamp(t, true);
      integrator.AddSample(s);
      t += 1.0 / kRate;
    }
  }
  size_t k = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    Sample& s = samples[k];
    s.SetTimestamp(t, true);
    steps += integrator.AddSample(s) ? 1 : 0;
    t += 1.0 / kRate;
    k = (k + 1) % samples.size();
  }
  benchmark::DoNotOptimize(steps);
  state.SetItemsProcessed(state.iterations());
  // Steps per second of samples: 1 while walking.
  state.counters["steps_per_s"] =
      static_cast<double>(steps) * kRate / static_cast<double>(state.iterations());
}

BENCHMARK(BM_IntegratorAddSample)->ArgName("walking")->Arg(1)->Arg(0);

}  // namespace
