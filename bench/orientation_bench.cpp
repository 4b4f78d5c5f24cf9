// Cost of one sample on the orientation road: registry look-up of the node's
// entry plus the entry's update, per algorithm; single-threaded and with
// threads contending for the registry's one lock (each thread its own nodes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "dll/OrientationSettings.h"

namespace {

using namespace velmora;

void configure(uint32_t algorithm) {
  OrientationSettings s;
  s.algorithm = algorithm;
  s.useCompass = true;
  OrientationUpdateSettings(s);
}

void BM_LookupAndUpdate(benchmark::State& state) {
  const uint32_t algorithm = static_cast<uint32_t>(state.range(0));
  if (state.thread_index() == 0) {
    configure(algorithm);
    OrientationRemove(L"");
  }
  const std::wstring port = L"COM" + std::to_wstring(state.thread_index() + 1);
  constexpr uint32_t kNodes = 40;
  // A gently moving node at 1 kHz, readings made before timing starts; 40
  // nodes share the stream.
  std::vector<Sample> motion(1000);
  for (size_t i = 0; i < motion.size(); ++i) {
    const double t = 0.001 * static_cast<double>(i);
    const double a = 0.3 * std::sin(t);
    motion[i].SetAccelerometer(0, 9.80665 * std::sin(a), 9.80665 * std::cos(a));
    motion[i].SetGyroscope(17.0 * std::cos(t), 0.5, -0.3);
    motion[i].SetCompass(0.2, 0.05 * std::sin(a), -0.4);
  }
  double t = 0;
  size_t k = 0;
  uint32_t node = 0;
  for (auto _ : state) {
    if (node == 0) {
      t += 0.001;
      k = (k + 1) % motion.size();
    }
    Sample& s = motion[k];
    s.SetTimestamp(t, true);
    auto entry = getOrientationAlgorithm(port, node, false);
    Quaternion q = entry->update(s);
    benchmark::DoNotOptimize(q);
    node = (node + 1) % kNodes;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LookupAndUpdate)->ArgName("algorithm")->Arg(0)->Arg(1);
BENCHMARK(BM_LookupAndUpdate)->ArgName("algorithm")->Arg(0)->Arg(1)->Threads(4)->UseRealTime();

}  // namespace
