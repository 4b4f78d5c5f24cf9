// Merging four generated native logs of about 100 MB each (the same four
// nodes, each input missing a different fifth of the sequence numbers;
// VELMORA_BENCH_LOG_MB changes the size), with and without configuration
// records at their heads: the time and the largest number of bytes queued
// at once (peak_pending_MB), which the periodic writing keeps bounded.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "LogProcessingBenchLog.h"
#include "data/BinaryMerge.h"
#include "dll/DebugLog.h"

namespace {

using namespace velmora;

void BM_MergeFourLogs(benchmark::State& state) {
  debug::SetLevel(-3);
  test::DecodingScope decoding(std::make_shared<test::TestDecoding>());
  const bool withConfig = state.range(0) != 0;
  std::vector<std::wstring> inputs;
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    inputs.push_back(bench::GeneratedLog(
        (withConfig ? "cfg-" : "plain-") + std::to_string(i) + ".vmlog", i, withConfig));
    bytes += std::filesystem::file_size(utils::wstr2str(inputs.back()));
  }
  bench::EndWaiter waiter;
  const std::wstring out = bench::benchDir().File("merged.vmlog");
  for (auto _ : state) {
    BinaryMerge::ResetPeakPendingBytes();
    std::wstring written;
    BinaryMerge::Start(test::VmlogSettings(out), inputs, written);
    waiter.Wait(out);
  }
  BinaryMerge::RemoveAll();
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["input_MB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["output_MB"] =
      static_cast<double>(std::filesystem::file_size(utils::wstr2str(out))) / (1 << 20);
  state.counters["peak_pending_MB"] =
      static_cast<double>(BinaryMerge::PeakPendingBytes()) / (1 << 20);
  for (const auto& input : inputs) std::filesystem::remove(utils::wstr2str(input));
}
BENCHMARK(BM_MergeFourLogs)
    ->ArgName("config_records")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
