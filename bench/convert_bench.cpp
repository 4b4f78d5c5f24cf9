// Conversion of a generated native log of about 100 MB (four nodes' sample
// messages; VELMORA_BENCH_LOG_MB changes the size) into CSV and into MAT
// version 5, in MB of input per second, beside the same file read by
// `cat file > /dev/null` and compressed by `gzip -1 -c file > /dev/null` in
// the same run: what the disk and a fast stream compressor take for the
// bytes. The payload decoding is the tests' small sample format (four
// one-value samples per message, so every 26-byte record gives four rows),
// so the figure is the cost of reading, parsing, the converter and the
// writer, not of the sample decoding. cpu_MB_per_s divides by the process's
// CPU time instead of the wall time (the caller only waits meanwhile), which
// a loaded machine distorts less.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LogProcessingBenchLog.h"
#include "data/BinaryConverter.h"
#include "dll/DebugLog.h"

namespace {

using namespace velmora;

const std::wstring& input() {
  static const std::wstring path = bench::GeneratedLog("convert.vmlog", 0, true);
  return path;
}

uint64_t inputBytes() { return std::filesystem::file_size(utils::wstr2str(input())); }

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void report(benchmark::State& state, uint64_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["input_MB"] = static_cast<double>(bytes) / (1 << 20);
}

// range(0): the output type (2 CSV, 4 MAT version 5); range(1): MAT
// compression (the settings' default) on or off.
void BM_Convert(benchmark::State& state) {
  debug::SetLevel(-3);
  test::DecodingScope decoding(std::make_shared<test::TestDecoding>());
  const auto type = static_cast<LogFileType>(state.range(0));
  const std::wstring output =
      bench::benchDir().File(type == LogFileType::MAT ? "out.mat" : "out.csv");
  const uint64_t bytes = inputBytes();
  bench::EndWaiter waiter;
  double cpu = 0;
  for (auto _ : state) {
    const double before = processCpuSeconds();
    ConvertFileSettings settings;
    settings.logWriterSettings = test::VmlogSettings(output);
    settings.logWriterSettings.fileSettings.logFileType = type;
    settings.logWriterSettings.matSettings.matVersion = 5;
    settings.logWriterSettings.matSettings.matCompression = state.range(1) != 0;
    std::wstring name;
    BinaryConverter::GetConverter(input())->StartConvertFile(input(), settings, name);
    waiter.Wait(input());
    cpu += processCpuSeconds() - before;
  }
  BinaryConverter::RemoveAll();
  report(state, bytes);
  state.counters["cpu_MB_per_s"] =
      static_cast<double>(bytes * state.iterations()) / (1 << 20) / cpu;
  std::error_code missing;
  const auto written = std::filesystem::file_size(utils::wstr2str(output), missing);
  if (missing) {
    // A version 5 MAT variable holds at most 2 GiB: a larger log's matrices
    // are refused (VELMORA_BENCH_LOG_MB=50 stays below that).
    state.SkipWithError("no output file");
    return;
  }
  state.counters["output_MB"] = static_cast<double>(written) / (1 << 20);
  state.SetLabel(type != LogFileType::MAT ? "vmlog -> CSV"
                 : state.range(1) != 0    ? "vmlog -> MAT v5, compressed"
                                          : "vmlog -> MAT v5");
}
BENCHMARK(BM_Convert)
    ->ArgNames({"type", "compressed"})
    ->Args({static_cast<int>(LogFileType::CSV), 0})
    ->Args({static_cast<int>(LogFileType::MAT), 0})
    ->Args({static_cast<int>(LogFileType::MAT), 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The same file through a shell command, timed around the command.
void runCommand(benchmark::State& state, const std::string& command, const char* label) {
  const std::string line = command + " '" + utils::wstr2str(input()) + "' > /dev/null";
  const uint64_t bytes = inputBytes();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(line.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) state.SkipWithError(("failed: " + line).c_str());
    state.SetIterationTime(took.count());
  }
  report(state, bytes);
  state.SetLabel(label);
}

void BM_Cat(benchmark::State& state) { runCommand(state, "cat", "cat file > /dev/null"); }
BENCHMARK(BM_Cat)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_Gzip1(benchmark::State& state) {
  runCommand(state, "gzip -1 -c", "gzip -1 -c file > /dev/null");
}
BENCHMARK(BM_Gzip1)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace
