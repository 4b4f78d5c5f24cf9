// CSV rows per second: samples of 50 nodes written by the CSV writer to a
// plain and a gzip file, with the default columns and with a wide selection
// (16 ADC, 16 IMA, 8 I/O and 16 custom columns, status, both orientation
// forms). A live source needs 50 nodes x 200 Hz = 10 000 rows per second.
//
// Every row needs the node's identity. The context here stands in for a
// connection's transformer: a lock, two map lookups and a copy of the
// identity per question, and a change count that tells the writer when to
// ask again (it never moves here). BM_DeviceInfoLookup measures one question
// alone, BM_FormatRow the row text alone as a single text, BM_PutRow as the
// writer makes it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/LogContext.h"
#include "io/logger/TextBlock.h"

namespace {

using namespace velmora;

constexpr uint32_t kNodes = 50;
constexpr int kRowsPerFile = 10000;
const std::wstring kPort = L"COM3";

// Identities and custom layouts of one port's nodes, behind one lock as a
// transformer keeps them.
class RegistryLookup : public LogContext {
public:
  RegistryLookup() {
    for (uint32_t node = 1; node <= kNodes; ++node) {
      DeviceInfo info;
      info.hardwareID = ServiceHardwareTypeID::TarsynMini;
      info.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynMini, node);
      info.version = ServiceVersionNumbers{2, 4, 17};
      ports_[kPort][node] = info;
      custom_[info.serialNr] = {{1, Channel(16, 8)}, {2, Channel(16, 8)}};
    }
  }
  std::vector<uint32_t> NodeIDs() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> ids;
    for (const auto& [id, info] : ports_.at(kPort)) ids.push_back(id);
    return ids;
  }
  VelmoraConfig Configuration(uint32_t) const override { return {}; }
  DeviceInfo Device(uint32_t node) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto p = ports_.find(kPort);
    if (p == ports_.end()) return {};
    const auto it = p->second.find(node);
    return it == p->second.end() ? DeviceInfo() : it->second;
  }
  std::map<uint32_t, Channel> CustomChannels(uint64_t serialNr) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = custom_.find(serialNr);
    return it == custom_.end() ? std::map<uint32_t, Channel>{} : it->second;
  }

  std::optional<uint64_t> Generation() const override { return 1; }

private:
  mutable std::mutex mutex_;
  std::map<std::wstring, std::map<uint32_t, DeviceInfo>> ports_;
  std::map<uint64_t, std::map<uint32_t, Channel>> custom_;
};

LogColumns columnsFor(bool wide) {
  LogColumns c;  // default: node, loss, three triples, rssi, rtc, quaternion, 4 ADC
  if (wide) {
    c.SetAllDefaults();
    c.adc = 16;
    c.ima = 16;
    c.io = 8;
    c.custom = 16;
    c.gps = false;
  }
  return c;
}

// Measurement noise: a fixed pseudo-random sequence, so the compressor sees
// values as varied as real sensor data and every run writes the same bytes.
class Noise {
public:
  double operator()(double scale) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return scale * (static_cast<double>(state_ >> 11) / 9007199254740992.0 - 0.5);
  }

private:
  uint64_t state_ = 42;
};

// A motion sample with noisy values; the wide one also fills every
// multi-channel group.
Sample sampleFor(int i, bool wide) {
  static Noise noise;
  const auto v = [&] { return noise(0.01); };
  Sample s;
  s.SetTimestamp(i / 200.0, true);
  s.SetSeqNrSlotIndex(static_cast<uint32_t>(i), 1, static_cast<uint32_t>(i % 64));
  s.SetAccelerometer(0.1 + v(), -9.81 + v(), 0.02 + v());
  s.SetCompass(20.5 + 100 * v(), -5.25 + 100 * v(), 40.125 + 100 * v());
  s.SetGyroscope(1000 * v(), 1000 * v(), 1.5 + 1000 * v());
  s.SetRssi(-61.0 + 100 * v());
  s.SetQuaternion(Quaternion(0.9, 0.1 + v(), 0.2 + v(), 0.3 + v()));
  s.SetAdcValue(1, 1.25 + v());
  s.SetAdcValue(2, 3.3 + v());
  if (wide) {
    for (uint32_t k = 3; k <= 16; ++k) s.SetAdcValue(k, k * 0.1 + v());
    std::vector<double> ima;
    for (int k = 0; k < 16; ++k) ima.push_back(k + 100 * v());
    s.SetIma(ima);
    for (uint32_t k = 0; k < 8; ++k) s.SetIoValue(k, (i >> k) & 1);
    std::vector<double> custom;
    for (int k = 0; k < 8; ++k) custom.push_back(12.5 + 1000 * v());
    s.SetCustomValues(1, custom);
    for (double& c : custom) c = -0.75 + v();
    s.SetCustomValues(2, custom);
    s.SetStatusValue(0, StatusValue{1, 3.9 + v(), 780});
    s.SetStatusValue(2, StatusValue{1, 31.0 + 10 * v(), 488});
    s.SetAccelerometerHighG(150 + 100 * v(), 100 * v(), -3 + 100 * v());
    s.SetPressure(1013.25 + 10 * v());
    s.SetTemperature(21.5 + v());
  }
  return s;
}

std::wstring pathFor(const char* name) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmora-" + std::to_string(::getpid()) + "-" + name);
  return utils::str2wstr(path.string());
}

// range(0): 0 plain, 1 gzip; range(1): 0 default, 1 wide columns.
void BM_WriteRows(benchmark::State& state) {
  const bool gzip = state.range(0) == 1;
  const bool wide = state.range(1) == 1;
  const auto lookup = std::make_shared<RegistryLookup>();
  LogWriterSettings settings;
  settings.fileSettings.enableLogging = true;
  settings.fileSettings.logfile = pathFor(gzip ? "bench.csv.gz" : "bench.csv");
  settings.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  settings.csvSettings.includeInfo = 0;
  settings.csvSettings.columns = columnsFor(wide);
  std::vector<Sample> samples;
  for (int i = 0; i < 1000; ++i) samples.push_back(sampleFor(i, wide));
  for (auto _ : state) {
    CSVLogWriter writer(settings, kPort, lookup);
    for (int i = 0; i < kRowsPerFile; ++i) {
      writer.ReceivedSample(1 + static_cast<uint32_t>(i) % kNodes, samples[i % 1000]);
    }
    writer.Close();
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerFile);
  state.SetLabel(std::string(gzip ? "gzip" : "plain") + (wide ? ", wide" : ", default"));
  std::filesystem::remove(utils::wstr2str(settings.fileSettings.logfile));
}
BENCHMARK(BM_WriteRows)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The identity lookup every row makes.
void BM_DeviceInfoLookup(benchmark::State& state) {
  RegistryLookup lookup;
  uint32_t node = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup.Device(1 + node++ % kNodes));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceInfoLookup);

// The row text alone (no file, no lookup).
void BM_FormatRow(benchmark::State& state) {
  const bool wide = state.range(0) == 1;
  const LogColumns columns = columnsFor(wide);
  const DeviceInfo identity = RegistryLookup().Device(7);
  const std::map<uint32_t, Channel> custom = {{1, Channel(16, 8)}, {2, Channel(16, 8)}};
  std::vector<Sample> samples;
  for (int i = 0; i < 1000; ++i) samples.push_back(sampleFor(i, wide));
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        CSVLogWriter::SampleToString(identity, samples[i++ % 1000], columns, custom));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(wide ? "wide" : "default");
}
BENCHMARK(BM_FormatRow)->Arg(0)->Arg(1);

// The row as the writer makes it: straight into its block, with the file's
// column set built once. range(0): 0 default, 1 wide columns, 2 the default
// columns of a sample holding one small whole reading and its time (what the
// conversion benchmark's tiny log gives).
void BM_PutRow(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const ColumnSet columns(columnsFor(kind == 1));
  const std::map<uint32_t, Channel> custom = {{1, Channel(16, 8)}, {2, Channel(16, 8)}};
  std::vector<Sample> samples;
  for (int i = 0; i < 1000; ++i) {
    if (kind == 2) {
      Sample s;
      s.SetAccelerometer(i % 256, 0.0, 0.0);
      s.SetTimestamp((i % 256) / 100.0, true);
      samples.push_back(s);
    } else {
      samples.push_back(sampleFor(i, kind == 1));
    }
  }
  TextBlock block;
  const size_t room = CSVLogWriter::RowRoom(columns);
  int i = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    if (block.Size() > (1 << 16)) {
      bytes += block.Size();
      block.Clear();
    }
    char* end =
        CSVLogWriter::PutSampleRow(block.Room(room), 7, samples[i++ % 1000], columns, &custom);
    *end++ = '\n';
    block.EndAt(end);
  }
  bytes += block.Size();
  benchmark::DoNotOptimize(block.Data());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  const char* const labels[] = {"default", "wide", "tiny log's rows"};
  state.SetLabel(labels[kind]);
}
BENCHMARK(BM_PutRow)->DenseRange(0, 2);

}  // namespace
