// Cost of a node's configuration set on the receive path: parsing a full
// configuration message as a node reports it, writing it back, and the deep
// copy every read of a node's configuration makes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"

namespace {

using namespace velmora;

// Radio, global sampling, motion sensors (legacy blocks and axis descriptors),
// GPS, data acquisition with its board stack, I/O, time and power reporting.
std::vector<uint8_t> FullMessage() {
  VelmoraConfig set;
  auto motion = std::make_shared<GenericSensorConfig>(ConfigType::TripleAxisConfig);
  for (int id : {1, 2, 4}) {
    auto d = std::make_shared<TripleAxisConfig>(
        L"TripleAxisConfig --headerRevision=1 --descriptorType=0 --instanceMask=1 "
        L"--samplingChannel=" +
        std::to_wstring(7 + id) + L" --sensorID=" + std::to_wstring(id));
    motion->axisConfigs.push_back(d);
  }
  set.AddConfig(motion);
  auto other = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  auto gpsAxis = std::make_shared<OtherAxisConfig>(2, 1, 0);
  auto gps = std::make_shared<GPSConfiguration>();
  gps->samplingChannel = 12;
  gps->instanceMask = 1;
  gpsAxis->specificSensorSettings = gps;
  other->axisConfigs.push_back(gpsAxis);
  set.AddConfig(other);
  auto adc2 = std::make_shared<ADC2Config>();
  ADCGroupDescriptor group;
  group.samplingChannel = 13;
  adc2->groups.push_back(group);
  for (uint8_t i = 0; i < 8; ++i) {
    ADCInputDescriptor input;
    input.samplingChannel = 13;
    input.channelPosition = i;
    input.inputADCIndex = i;
    adc2->inputs.push_back(input);
  }
  set.AddConfig(adc2);
  auto boards = std::make_shared<KrynBoardConfig>();
  boards->nonDiffBoard.resize(2);
  boards->nonDiffBoard[0].stackPosition = 1;
  boards->nonDiffBoard[1].stackPosition = 2;
  set.AddConfig(boards);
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
