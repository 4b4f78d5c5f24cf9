// Received traffic of a node connection: data messages of one node, each
// carrying `samples` accelerometer samples, read by an external byte pipe
// link (one Read per frame, as a host hands its bytes over) and handed by
// the Listen thread to one listener. `paced` 0 reads 2,000 frames back to
// back (the latency includes the wait behind earlier messages); 1 reads the
// next frame once the listener has the last one (the latency of one message
// through the road and the thread hand-over). Figures:
//   samples_per_s  samples carried by the messages that reached the listener
//                  (their received-message record), per second of wall time
//                  from the first Read to the last listener call
//   p50_us, p99_us latency of a message from the start of its Read to the
//                  listener's record call, in microseconds
// Real threads: the caller reads, the Listen thread runs the listener.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "data/ByteCodec.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialHeader.h"
#include "support/ConnectionInput.h"

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr size_t kMessages = 2000;

Bytes SampleFrame(uint32_t sn, uint32_t count) {
  Bytes payload;
  ByteWriter w(payload, "connection_bench");
  w.U8(static_cast<uint8_t>(2 + 6 * count));
  w.U8(0x02);
  for (uint32_t i = 0; i < count; ++i) {
    w.U16(static_cast<uint16_t>(sn & 0x7FFF));
    w.U16(static_cast<uint16_t>(i));
    w.U16(0);
  }
  auto headers = std::make_shared<HeaderMap>();
  (*headers)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(5, 0, false);
  (*headers)[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn);
  (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return SerialHeader::Create(headers, payload, 0, 4);
}

// Notes when each record arrives; records arrive in the order read.
class TimingListener : public StreamListener {
public:
  explicit TimingListener(size_t n) : arrived(n) {}
  void Received(const std::wstring&, const std::vector<uint8_t>&) const override {
    const size_t i = count.load(std::memory_order_relaxed);
    if (i < arrived.size()) arrived[i] = Clock::now();
    count.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex);
    done.notify_all();
  }
  void Wait(size_t n) const {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return count.load() >= n; });
  }
  mutable std::vector<Clock::time_point> arrived;
  mutable std::atomic<size_t> count{0};
  mutable std::mutex mutex;
  mutable std::condition_variable done;
};

void BM_ReceivedSamplesToListener(benchmark::State& state) {
  const auto samples = static_cast<uint32_t>(state.range(0));
  const bool paced = state.range(1) != 0;
  debug::SetLevel(-2);
  std::vector<Bytes> frames;
  for (uint32_t sn = 0; sn < kMessages; ++sn) frames.push_back(SampleFrame(sn + 1, samples));
  auto link = test::MakeInputLink(L"bench", std::make_shared<test::DroppingWriter>());
  const auto reader = link->LinkAs<ExternalConnHandler>()->GetReader();

  std::vector<double> latencies;
  double seconds = 0;
  for (auto _ : state) {
    auto listener = std::make_shared<TimingListener>(kMessages);
    link->AddListener(listener);
    std::vector<Clock::time_point> read(kMessages);
    const auto start = Clock::now();
    for (size_t i = 0; i < kMessages; ++i) {
      read[i] = Clock::now();
      reader->Read(frames[i]);
      if (paced) listener->Wait(i + 1);
    }
    listener->Wait(kMessages);
    const auto end = *std::max_element(listener->arrived.begin(), listener->arrived.end());
    seconds += std::chrono::duration<double>(end - start).count();
    for (size_t i = 0; i < kMessages; ++i) {
      latencies.push_back(
          std::chrono::duration<double, std::micro>(listener->arrived[i] - read[i]).count());
    }
    link->RemoveListener(listener);
  }
  link->Close(false, false);
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
  };
  state.counters["samples_per_s"] =
      static_cast<double>(state.iterations() * kMessages * samples) / seconds;
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}
BENCHMARK(BM_ReceivedSamplesToListener)
    ->ArgNames({"samples", "paced"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
