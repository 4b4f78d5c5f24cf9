// Conversion of a generated native log of about 100 MB (four nodes' sample
// messages; VELMORA_BENCH_LOG_MB changes the size) into CSV, in MB of input
// per second. The payload decoding is the tests' small sample format, so the
// figure is the cost of reading, parsing, the converter and the CSV writer,
// not of the sample decoding.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "LogProcessingBenchLog.h"
#include "data/BinaryConverter.h"
#include "dll/DebugLog.h"

namespace {

using namespace velmora;

void BM_ConvertVmlogToCsv(benchmark::State& state) {
  debug::SetLevel(-3);
  test::DecodingScope decoding(std::make_shared<test::TestDecoding>());
  const std::wstring input = bench::GeneratedLog("convert.vmlog", 0, true);
  const uint64_t bytes = std::filesystem::file_size(utils::wstr2str(input));
  bench::EndWaiter waiter;
  for (auto _ : state) {
    ConvertFileSettings settings;
    settings.logWriterSettings = test::VmlogSettings(bench::benchDir().File("out.csv"));
    settings.logWriterSettings.fileSettings.logFileType = LogFileType::CSV;
    std::wstring output;
    BinaryConverter::GetConverter(input)->StartConvertFile(input, settings, output);
    waiter.Wait(input);
  }
  BinaryConverter::RemoveAll();
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["input_MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_ConvertVmlogToCsv)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
