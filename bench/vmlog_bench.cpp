// Native log records per second through the native log writer (plain, gzip,
// bzip2; and plain with a size limit, which flushes and measures the file at
// every write) and back through the native log reader and the record parser.
// Records are received data messages of 40 bytes, the common size of a
// motion node's sample message, from a source of two nodes. The parser's
// payload decoding is a stand-in that consumes the payload: the figure is
// the cost of reading and framing, not of sample decoding.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/BinaryReader.h"
#include "data/DeviceInfo.h"
#include "data/FlashFile.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/logger/LogContext.h"
#include "io/logger/VmlogWriter.h"

namespace {

using namespace velmora;

constexpr int kRecordsPerFile = 100000;
constexpr size_t kRecordSize = 40;

struct Kind {
  const char* name;
  int32_t maxFileSize;
};
const Kind kKinds[] = {
    {"bench.vmlog", 0}, {"bench.vmlog.gz", 0}, {"bench.vmlog.bz2", 0}, {"bench.vmlog", 1 << 30}};

std::wstring pathFor(const char* name) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmora-" + std::to_string(::getpid()) + "-" + name);
  return utils::str2wstr(path.string());
}

class TwoNodes : public LogContext {
public:
  std::vector<uint32_t> NodeIDs() const override { return {1, 2}; }
  VelmoraConfig Configuration(uint32_t) const override {
    VelmoraConfig config;
    config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    return config;
  }
  DeviceInfo Device(uint32_t) const override { return DeviceInfo(); }
};

// Consumes every payload; learns nothing.
class Consume : public FlashFileTransform {
public:
  std::wstring getName() const override { return L"log:bench"; }
  void setFrameCounter(uint32_t, bool) override {}
  std::wstring getGyroBiasTable(uint32_t) const override { return L""; }
  void setGyroBiasTable(uint32_t, const std::wstring&) override {}
  std::shared_ptr<const StreamListener> getListener() const override { return nullptr; }
  size_t parseData(std::span<const uint8_t>, size_t, size_t end, const MessageOrigin&,
                   std::vector<Sample>&, std::vector<VelmoraConfig>&,
                   std::vector<VelmoraCommands>&) override {
    return end;
  }
};

LogWriterSettings settingsFor(const std::wstring& path, int32_t maxFileSize) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = path;
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  s.fileSettings.maxFileSize = maxFileSize;
  return s;
}

std::vector<std::vector<uint8_t>> records() {
  std::vector<std::vector<uint8_t>> out;
  for (uint32_t i = 0; i < 1000; ++i) {
    std::vector<uint8_t> payload(kRecordSize - 18);
    for (size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<uint8_t>(i * 7 + k);
    out.push_back(VmlogWriter::CreateMessageRecord(1 + i % 2, i, false, payload));
  }
  return out;
}

void writeLog(const std::wstring& path, int32_t maxFileSize,
              const std::vector<std::vector<uint8_t>>& rs) {
  VmlogWriter writer(settingsFor(path, maxFileSize), L"COM1", 0, FlashFileItem(), DeviceInfo(),
                     true, std::make_shared<TwoNodes>());
  for (int i = 0; i < kRecordsPerFile; ++i) writer.WriteToFile(rs[i % rs.size()], -1);
}

void BM_VmlogWrite(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  const std::wstring path = pathFor(kind.name);
  const auto rs = records();
  for (auto _ : state) writeLog(path, kind.maxFileSize, rs);
  state.SetItemsProcessed(state.iterations() * kRecordsPerFile);
  state.SetLabel(std::string(kind.name) + (kind.maxFileSize ? " size-limited" : ""));
  std::filesystem::remove(std::filesystem::path(utils::wstr2str(path)));
}
// Wall time: the writes and reads are file I/O.
BENCHMARK(BM_VmlogWrite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VmlogRead(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  const std::wstring path = pathFor(kind.name);
  writeLog(path, 0, records());
  std::vector<uint8_t> record;
  Consume transform;
  for (auto _ : state) {
    BinaryReader reader(path, true);
    uint64_t skipped = 0;
    uint32_t node = 0;
    int count = 0;
    while (reader.ReadSegment(record, true, skipped)) {
      const FlashFile parsed(record, reader.GetLengthBytes(), transform, node);
      node = parsed.nodeID;
      ++count;
    }
    // The source information and the configurations of two nodes come first.
    if (count != kRecordsPerFile + 3) state.SkipWithError("records lost");
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerFile);
  state.SetLabel(kind.name);
  std::filesystem::remove(std::filesystem::path(utils::wstr2str(path)));
}
BENCHMARK(BM_VmlogRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
