// Cost per sample of the process-wide sample store: a data source handing
// samples in, and a polling consumer taking them out, with 1, 10 and 100 nodes
// on one source (plus a second source, so lookups have something to skip).

#include <benchmark/benchmark.h>

#include <string>

#include "data/DataBuffer.h"

namespace {

using velmora::DataBuffer;
using velmora::Sample;

const std::wstring kSource = L"COM3";

// A typical motion-node sample: three triples, temperature, signal strength,
// two status values.
Sample typicalSample() {
  Sample s;
  s.SetSeqNrSlotIndex(1, 2, 3);
  s.SetTimestamp(12.5, true);
  s.SetAccelerometer(0.1, 0.2, 9.81);
  s.SetGyroscope(0.01, 0.02, 0.03);
  s.SetCompass(20.0, -5.0, 40.0);
  s.SetTemperature(23.5);
  s.SetRssi(-61.0);
  s.SetStatusValue(0, velmora::StatusValue{1, 3.9, 780});
  s.SetStatusValue(2, velmora::StatusValue{1, 31.0, 488});
  return s;
}

// Buffers are kept at a capacity of 1000 samples so that the measured loop
// reaches the steady state (fill, cut, fill) instead of measuring page faults
// of fresh memory: 100 nodes at the default capacity hold about 400 MB.
constexpr uint32_t kCapacity = 1000;

void setUp(uint32_t nodes) {
  DataBuffer::Remove(L"");
  DataBuffer::SetBufferSize(kSource, kCapacity);
  for (uint32_t n = 0; n < nodes; ++n) DataBuffer::Receive(L"COM9", n, typicalSample());
}

void BM_Receive(benchmark::State& state) {
  const auto nodes = static_cast<uint32_t>(state.range(0));
  setUp(nodes);
  const Sample sample = typicalSample();
  uint32_t node = 0;
  for (auto _ : state) {
    DataBuffer::Receive(kSource, node, sample);
    if (++node == nodes) node = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  DataBuffer::Remove(L"");
}

// Each round every node receives kBatch samples (untimed) and the consumer
// takes them: all at once (the GUI's usual call) or half with the newest flag.
constexpr uint32_t kBatch = 100;

void BM_GetSamples(benchmark::State& state) {
  const auto nodes = static_cast<uint32_t>(state.range(0));
  const bool all = state.range(1) != 0;
  setUp(nodes);
  const Sample sample = typicalSample();
  int64_t taken = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (uint32_t n = 0; n < nodes; ++n) {
      for (uint32_t i = 0; i < kBatch; ++i) DataBuffer::Receive(kSource, n, sample);
    }
    state.ResumeTiming();
    for (uint32_t n = 0; n < nodes; ++n) {
      auto samples = DataBuffer::GetSamples(kSource, n, all ? kBatch : kBatch / 2, !all);
      taken += static_cast<int64_t>(samples.size());
      benchmark::DoNotOptimize(samples.data());
    }
  }
  state.SetItemsProcessed(taken);
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(taken), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  DataBuffer::Remove(L"");
}

BENCHMARK(BM_Receive)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_GetSamples)->ArgsProduct({{1, 10, 100}, {1, 0}})->ArgNames({"nodes", "all"});

}  // namespace
