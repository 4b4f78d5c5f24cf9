// Native-log records per second: appended through a log output stream (plain,
// gzip, bzip2) and read back by the native log reader, which also measures the
// decompressed size on opening. Records are received data messages of 40
// bytes, the common size of a motion node's sample message.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/BinaryReader.h"
#include "data/Utils.h"
#include "io/logger/CompressedWriter.h"

namespace {

using velmora::BinaryReader;
using velmora::CompressedWriter;

constexpr uint32_t kRecordSize = 40;
constexpr int kRecordsPerFile = 100000;

const char* const kNames[] = {"bench.vmlog", "bench.vmlog.gz", "bench.vmlog.bz2"};

std::wstring pathFor(int64_t kind) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmora-" + std::to_string(::getpid()) + "-" + kNames[kind]);
  return velmora::utils::str2wstr(path.string());
}

// A type-2 record with a changing body, so the compressors see real data.
std::vector<uint8_t> recordFor(int i) {
  std::vector<uint8_t> r(kRecordSize);
  r[3] = kRecordSize;
  r[4] = 2;
  for (uint32_t k = 5; k < kRecordSize; ++k) r[k] = static_cast<uint8_t>(i * 7 + k * (i & 3));
  return r;
}

void writeFile(const std::wstring& name, int records) {
  CompressedWriter out(name, std::ios_base::out | std::ios_base::binary);
  out.write("VMLOG", 5);
  for (int i = 0; i < records; ++i) {
    const auto r = recordFor(i);
    out.write(reinterpret_cast<const char*>(r.data()), kRecordSize);
  }
  out.Close();
}

void BM_WriteRecords(benchmark::State& state) {
  const std::wstring name = pathFor(state.range(0));
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 1000; ++i) records.push_back(recordFor(i));
  for (auto _ : state) {
    CompressedWriter out(name, std::ios_base::out | std::ios_base::binary);
    out.write("VMLOG", 5);
    for (int i = 0; i < kRecordsPerFile; ++i) {
      out.write(reinterpret_cast<const char*>(records[i % 1000].data()), kRecordSize);
    }
    out.Close();
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerFile);
  state.SetLabel(kNames[state.range(0)]);
  std::filesystem::remove(std::filesystem::path(velmora::utils::wstr2str(name)));
}
BENCHMARK(BM_WriteRecords)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ReadRecords(benchmark::State& state) {
  const std::wstring name = pathFor(state.range(0));
  writeFile(name, kRecordsPerFile);
  std::vector<uint8_t> record;
  for (auto _ : state) {
    BinaryReader reader(name, true);
    uint64_t skipped = 0;
    int count = 0;
    while (reader.ReadSegment(record, true, skipped)) ++count;
    if (count != kRecordsPerFile) state.SkipWithError("records lost");
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerFile);
  state.SetLabel(kNames[state.range(0)]);
  std::filesystem::remove(std::filesystem::path(velmora::utils::wstr2str(name)));
}
BENCHMARK(BM_ReadRecords)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
