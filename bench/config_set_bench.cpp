// Cost of a node's configuration set on the receive path: parsing a full
// configuration message as a node reports it, writing it back, and the deep
// copy every read of a node's configuration makes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "dll/DebugLog.h"

namespace {

using namespace velmora;

// Radio, global sampling, motion sensors, I/O, time and power reporting.
std::vector<uint8_t> FullMessage() {
  VelmoraConfig set;
  set.AddConfig(std::make_shared<RadioConfig>());
  set.AddConfig(std::make_shared<GlobalSamplingConfig>());
  set.AddConfig(std::make_shared<AccelConfig>());
  set.AddConfig(std::make_shared<CompassConfig>());
  set.AddConfig(std::make_shared<GyroConfig>());
  auto ext = std::make_shared<AccelConfigExt>();
  ext->samplingChannel = 2;
  set.AddConfig(ext);
  set.AddConfig(std::make_shared<ADCConfig>());
  auto status = std::make_shared<StatusConfig>();
  set.AddConfig(status);
  set.AddConfig(std::make_shared<LoggingConfig>());
  auto ima = std::make_shared<IMAConfig>();
  ima->imaVersion = 1;
  ima->samplingChannel = 4;
  set.AddConfig(ima);
  auto rtc = std::make_shared<RTCConfig>();
  rtc->rtcVersion = 1;
  rtc->samplingChannel = 6;
  set.AddConfig(rtc);
  return set.GetBytes();
}

void Quiet() { debug::SetLevel(-10); }

void BM_ParseAndEncode(benchmark::State& state) {
  Quiet();
  const std::vector<uint8_t> message = FullMessage();
  std::vector<uint8_t> out(VelmoraConfig::kMessageRoom);
  for (auto _ : state) {
    const VelmoraConfig set(message.data(), static_cast<uint32_t>(message.size()), 5);
    const uint32_t n = set.GetBytes(out.data());
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
  state.counters["messageBytes"] = static_cast<double>(message.size());
}
BENCHMARK(BM_ParseAndEncode);

void BM_DeepCopyWithChannelMap(benchmark::State& state) {
  Quiet();
  const std::vector<uint8_t> message = FullMessage();
  const VelmoraConfig set(message.data(), static_cast<uint32_t>(message.size()), 5);
  for (auto _ : state) {
    const VelmoraConfig copy = set.GetDeepCopy();
    benchmark::DoNotOptimize(copy.GetLowestModulo());
  }
}
BENCHMARK(BM_DeepCopyWithChannelMap);

}  // namespace
