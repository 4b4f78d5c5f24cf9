// Live spectra and calibration.
//
// BM_LiveSpectra: 10 nodes, 6 spectrum channels each (accelerometer and
// gyroscope axes), 200 samples per second per node, exponent 12 (4096-point
// transforms), interval 500 ms, no window, mean removed. The channel buffers
// are filled first (4100 values each), then batches arrive at the pace of
// the nodes (every 50 ms, 10 samples per node) for `seconds` seconds of real
// time, through the FFT stream listener as a connection's listener thread
// delivers them. Reported: the process CPU time over the real time of the
// paced stretch (cpu_share, 1.0 = one core), the spectra computed, and the
// "Clearing FFT buffer" lines (0 when the workers keep up).
//
// BM_CalibrationResults: GetResults of one accelerometer (stationarity
// filter on) over 100 thousand rows of still poses on an ellipsoid.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "calc/Calibrate.h"
#include "calc/CalibrationLogSource.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/FFTHandler.h"

namespace {

using namespace velmora;

constexpr uint32_t kNodes = 10;
constexpr int kRate = 200;
constexpr int kBatch = 10;  // samples per node per 50 ms

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::shared_ptr<std::vector<Sample>> Batch(uint32_t node, int first, int count) {
  auto batch = std::make_shared<std::vector<Sample>>();
  for (int k = first; k < first + count; ++k) {
    const double t = static_cast<double>(k) / kRate;
    Sample s;
    s.hasAccelerometer = true;
    s.accelerometer = Vector3{std::sin(7 * t + node), std::cos(3 * t), 9.81 + 0.1 * std::sin(t)};
    s.hasGyroscope = true;
    s.gyroscope = Vector3{10 * std::sin(2 * t), 5 * std::cos(11 * t + node), 0.5};
    batch->push_back(s);
  }
  return batch;
}

void BM_LiveSpectra(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  std::atomic<int> clearing{0};
  std::atomic<int> computed{0};
  debug::SetLevel(-1);
  debug::SetDest(true, false, false);
  debug::SetSink([&clearing](debug::Destination, const std::string& line) {
    if (line.find("Clearing FFT buffer") != std::string::npos) ++clearing;
  });
  FFTHandler::SetResultObserver([&computed] { ++computed; });
  FFTInit(12, 500, FFTWindowNone, true);
  for (ValueType type : {ValueType::Acceleration, ValueType::Gyroscope}) {
    for (uint32_t axis = 0; axis < 3; ++axis) {
      FFTStart(ChannelSpec(type, axis, 0, GroupFunction::None, ValueFunction::FFT));
    }
  }
  const auto listener = FFTGetListener();
  const std::wstring port = L"com1";

  for (auto _ : state) {
    // Fill every channel's buffer to its full 4096 values.
    for (uint32_t node = 1; node <= kNodes; ++node) {
      listener->Received(port, node, nullptr, nullptr, Batch(node, 0, 4100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    computed = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    int sample = 4100;
    for (int tick = 0; tick < seconds * 20; ++tick) {
      for (uint32_t node = 1; node <= kNodes; ++node) {
        listener->Received(port, node, nullptr, nullptr, Batch(node, sample, kBatch));
      }
      sample += kBatch;
      std::this_thread::sleep_until(start + std::chrono::milliseconds(50 * (tick + 1)));
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_share"] = cpu / wall;
    state.counters["spectra"] = computed.load();
    state.counters["clearing_lines"] = clearing.load();
  }
  FFTStop();
  FFTHandler::SetResultObserver(nullptr);
  debug::SetSink(nullptr);
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
}
BENCHMARK(BM_LiveSpectra)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A log of still poses: each pose held for 20 rows with a little noise.
class PosesLog : public CalibrationLogSource {
public:
  explicit PosesLog(size_t rows) {
    const double pi = 3.141592653589793;
    for (size_t r = 0; r < rows; ++r) {
      const size_t pose = r / 20;
      const double theta = pi * static_cast<double>(pose % 13) / 12;
      const double phi = 2 * pi * static_cast<double>(pose % 29) / 29;
      const double noise = 0.01 * std::sin(static_cast<double>(r) * 1.7);
      Sample s;
      s.timestamp = static_cast<double>(r) / 200;
      s.hasAccelerometer = true;
      s.accelerometer = Vector3{0.3 + 9.9 * std::sin(theta) * std::cos(phi) + noise,
                                -0.2 + 9.7 * std::sin(theta) * std::sin(phi),
                                0.1 + 9.8 * std::cos(theta) - noise};
      samples_.push_back(s);
    }
  }
  bool IsReplayed(const std::wstring&) const override { return false; }
  bool Open(const std::wstring&) override {
    next_ = 0;
    return true;
  }
  std::map<uint32_t, std::vector<Sample>> GetSamples(const std::wstring&, uint32_t count) override {
    std::map<uint32_t, std::vector<Sample>> out;
    for (uint32_t i = 0; i < count && next_ < samples_.size(); ++i) {
      out[1].push_back(samples_[next_++]);
    }
    return out;
  }
  void Close(const std::wstring&) override {}
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t) const override { return {}; }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t) const override { return {}; }

private:
  std::vector<Sample> samples_;
  size_t next_ = 0;
};

void BM_CalibrationResults(benchmark::State& state) {
  debug::SetLevel(-1);
  Calibrate::SetLogSource(std::make_shared<PosesLog>(static_cast<size_t>(state.range(0))));
  CalibrationSettings settings(L"bench.vmlog", 10000, true, false, true, 2, 0.1, 50, 9.80665,
                               0.4905, 360);
  const auto calibration = Calibrate::Update(settings);
  calibration->ReadLogfile();
  double step = 0;
  for (auto _ : state) {
    const CalibrationResults r = calibration->GetResults(1, 0);
    step = r.squaredStep;
    benchmark::DoNotOptimize(r);
  }
  state.counters["squared_step"] = step;
  state.counters["rows"] = static_cast<double>(calibration->Data(1, 0)->size1());
  Calibrate::RemoveAll();
  Calibrate::SetLogSource(nullptr);
}
BENCHMARK(BM_CalibrationResults)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
