// The library's hottest path: sample messages of motion nodes (accelerometer,
// gyroscope and compass three-axis at 16 bits plus a battery status entry, 4
// samples per message) decoded, timed, scaled, given battery percentage and
// signal strength, and stored in the per-node sample buffers, for 1, 10 and
// 40 nodes on one source, at the diagnostics log's initial level (-2). The
// "Mixed" runs follow every motion message of a node with a status
// sub-message (the battery entry alone): two sample layouts per node.
//
// Reported: samples per second (items), nanoseconds per sample and heap
// allocations per sample (every operator new of the process is counted).
//
// "FramesToBuffer" runs the whole road instead: serial frames of the same
// messages read by a node connection's external byte pipe link (receive
// gate, frame cutting, header chain, the receive stages with orientation
// off, the native-log record, the sample buffers, the hand-over to
// "Listen"). Its items are samples per CPU second of the reading thread (one
// core); process_cpu_samples_per_s counts the CPU time of every thread of the
// process (the reading thread, "Listen", "Serial" with the transport ticks), which a loaded
// machine distorts less than wall time; wall_samples_per_s adds the waits for
// "Listen" to catch up. With battery 0 the samples carry their triples only.
// `frames` is how many frames one read hands over: 1 is the worst case (a
// wake of "Listen" for every message), 16 what a serial link's read brings
// when the nodes stream fast.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../tests/support/ConnectionInput.h"
#include "../tests/support/SampleDataPath.h"
#include "../tests/support/SampleMessages.h"
#include "calc/orientation/OrientationFilter.h"
#include "data/DataBuffer.h"
#include "data/TransformSample.h"
#include "dll/ConnectionSettings.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialHeader.h"

namespace {

std::atomic<uint64_t> allocations{0};

void* allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(alignment);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using velmora::Sample;
using velmora::TransformSample;

const std::wstring kSource = L"COM3";
constexpr uint32_t kSamplesPerMessage = 4;
constexpr uint16_t kRate = 200;
constexpr uint32_t kSlots = 40;  // one message per frame of 40 slots
// Buffers are kept at 1000 samples so that the loop measures the steady
// state (fill, cut, fill) rather than page faults: 40 nodes at the default
// capacity would hold several hundred megabytes.
constexpr uint32_t kBufferCapacity = 1000;

// Messages of a node: the samples change from message to message, as the
// sensors do. Without `battery` the samples carry only their three triples.
std::vector<std::vector<uint8_t>> motionMessages(bool battery = true) {
  constexpr size_t kTripleBytes = 18;
  const std::vector<uint32_t> triplesOnly{0, 1, 2};
  std::vector<std::vector<uint8_t>> messages;
  for (int m = 0; m < 16; ++m) {
    std::vector<std::vector<uint8_t>> samples;
    for (uint32_t i = 0; i < kSamplesPerMessage; ++i) {
      samples.push_back(velmora::test::motionSample(m * 4 + static_cast<int>(i), 3850));
      if (!battery) samples.back().resize(kTripleBytes);
    }
    messages.push_back(velmora::test::sampleMessage(
        battery ? velmora::test::motionChannels() : triplesOnly, samples));
  }
  return messages;
}

// A status sub-message: the battery entry alone, on the status channel.
std::vector<uint8_t> statusMessage() {
  const uint16_t battery = 3800 / 5;
  return velmora::test::sampleMessage(
      {3}, {{static_cast<uint8_t>(battery >> 8), static_cast<uint8_t>(battery & 0xFF)}});
}

// Runs `nodes` motion nodes' messages through the data path, round robin,
// storing the samples in the buffers when `store` is set; with `mixed` each
// motion message is followed by a status sub-message of the same node.
void run(benchmark::State& state, bool store, bool mixed = false) {
  const auto nodes = static_cast<uint32_t>(state.range(0));
  velmora::debug::SetLevel(-2);
  velmora::DataBuffer::Remove(L"");
  velmora::DataBuffer::SetBufferSize(kSource, kBufferCapacity);
  auto transformer = std::make_shared<TransformSample>(kSource, velmora::SourceKind::Serial);
  for (uint32_t node = 1; node <= nodes; ++node) {
    transformer->setVersion(
        node, velmora::test::versionReply(velmora::ServiceHardwareTypeID::TarsynMini));
    transformer->addConfig(node, velmora::test::motionNodeConfig(kRate));
  }
  const auto messages = motionMessages();
  const auto status = statusMessage();
  std::vector<uint32_t> sn(nodes + 1, 81);
  std::vector<Sample> samples;
  samples.reserve(kSamplesPerMessage + 1);
  // One round untimed: every node's timing becomes valid and its buffer exists.
  for (uint32_t node = 1; node <= nodes; ++node) {
    velmora::test::DecodeMessage(*transformer, node, sn[node], messages[0].data(),
                                 static_cast<uint32_t>(messages[0].size()), -6000, samples);
    velmora::DataBuffer::Receive(kSource, node, samples);
    sn[node] += kSlots;
  }

  uint64_t decoded = 0;
  size_t next = 0;
  uint32_t node = 1;
  const uint64_t allocationsBefore = allocations.load();
  for (auto _ : state) {
    const std::vector<uint8_t>& message = messages[next];
    velmora::test::DecodeMessage(*transformer, node, sn[node], message.data(),
                                 static_cast<uint32_t>(message.size()), -6000, samples);
    if (store) {
      velmora::DataBuffer::Receive(kSource, node, samples);
    }
    benchmark::DoNotOptimize(samples.data());
    decoded += samples.size();
    if (mixed) {
      velmora::test::DecodeMessage(*transformer, node, sn[node], status.data(),
                                   static_cast<uint32_t>(status.size()), -6000, samples);
      if (store) {
        velmora::DataBuffer::Receive(kSource, node, samples);
      }
      benchmark::DoNotOptimize(samples.data());
      decoded += samples.size();
    }
    sn[node] += kSlots;
    if (++node > nodes) {
      node = 1;
      next = (next + 1) % messages.size();
    }
  }
  const uint64_t allocated = allocations.load() - allocationsBefore;

  state.SetItemsProcessed(static_cast<int64_t>(decoded));
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(decoded) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_sample"] =
      decoded == 0 ? 0.0 : static_cast<double>(allocated) / static_cast<double>(decoded);
  velmora::DataBuffer::Remove(L"");
}

// The whole path: decoding, timing, scaling, node status, sample buffers.
void BM_DecodeTimeScaleStore(benchmark::State& state) { run(state, true); }
// The same without the sample buffers: what decoding, timing, scaling and
// node status cost on their own.
void BM_DecodeTimeScale(benchmark::State& state) { run(state, false); }

// Both with two layouts per node.
void BM_DecodeTimeScaleStoreMixed(benchmark::State& state) { run(state, true, true); }
void BM_DecodeTimeScaleMixed(benchmark::State& state) { run(state, false, true); }

// One serial frame of `payload` from `node` with sequence number `sn`.
std::vector<uint8_t> nodeFrame(uint32_t node, uint32_t sn, const std::vector<uint8_t>& payload) {
  auto headers = std::make_shared<velmora::HeaderMap>();
  (*headers)[velmora::VelmoraProtocol::AP] =
      std::make_shared<velmora::AddressingProtocolHeader>(node, 0, false);
  (*headers)[velmora::VelmoraProtocol::FEP] =
      std::make_shared<velmora::FrameEncapsulationHeader>(sn);
  (*headers)[velmora::VelmoraProtocol::QDP] = std::make_shared<velmora::DataProtocolHeader>();
  return velmora::SerialHeader::Create(headers, payload, 0, 4);
}

// CPU time of all the process's threads: the reading thread, "Listen" and
// "Serial", where the transport handlers tick.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Returns once "Listen" has run what was queued on it before.
void drainListen() {
  std::promise<void> done;
  boost::asio::post(velmora::AsyncThread::GetIOContext(0), [&done] { done.set_value(); });
  done.get_future().wait();
}

// Rounds of frames built ahead; the sequence numbers start over after them.
constexpr uint32_t kFrameRounds = 64;
// Messages read between two waits for "Listen".
constexpr uint64_t kDrainEvery = 64;

void BM_FramesToBuffer(benchmark::State& state) {
  const auto nodes = static_cast<uint32_t>(state.range(0));
  const bool battery = state.range(1) != 0;
  const auto framesPerRead = static_cast<size_t>(state.range(2));
  velmora::debug::SetLevel(-2);
  // The road without orientation: no engine is made for the nodes.
  const bool orientation = velmora::isOrientationEnabled();
  velmora::enableOrientation(false);
  const std::wstring port = L"bench-frames";
  velmora::DataBuffer::Remove(L"");
  auto connection =
      velmora::test::MakeInputLink(port, std::make_shared<velmora::test::DroppingWriter>());
  // After the connection: it sets its buffers' capacity from its settings.
  velmora::DataBuffer::SetBufferSize(port, kBufferCapacity);
  const auto reader = connection->LinkAs<velmora::ExternalConnHandler>()->GetReader();
  const auto transformer = connection->getTransformer();
  for (uint32_t node = 1; node <= nodes; ++node) {
    transformer->setVersion(
        node, velmora::test::versionReply(velmora::ServiceHardwareTypeID::TarsynMini));
    transformer->addConfig(node, velmora::test::motionNodeConfig(kRate));
  }
  const auto messages = motionMessages(battery);
  std::vector<std::vector<uint8_t>> frames;  // round by round, node by node
  for (uint32_t round = 0; round <= kFrameRounds; ++round) {
    for (uint32_t node = 1; node <= nodes; ++node) {
      frames.push_back(nodeFrame(node, 81 + round * kSlots, messages[round % messages.size()]));
    }
  }
  // The first round untimed: every node's timing becomes valid.
  for (uint32_t node = 0; node < nodes; ++node) reader->Read(frames[node]);
  drainListen();
  // The other rounds, `framesPerRead` frames to a read.
  std::vector<std::vector<uint8_t>> reads;
  for (size_t first = nodes; first + framesPerRead <= frames.size(); first += framesPerRead) {
    std::vector<uint8_t> bytes;
    for (size_t f = first; f < first + framesPerRead; ++f) {
      bytes.insert(bytes.end(), frames[f].begin(), frames[f].end());
    }
    reads.push_back(std::move(bytes));
  }

  uint64_t read = 0;
  size_t next = 0;
  const auto wallStart = std::chrono::steady_clock::now();
  const uint64_t allocationsBefore = allocations.load();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    reader->Read(reads[next]);
    if (++next == reads.size()) next = 0;
    read += framesPerRead;
    if (read % kDrainEvery < framesPerRead) drainListen();
  }
  drainListen();
  const double cpu = processCpuSeconds() - cpuStart;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const uint64_t allocated = allocations.load() - allocationsBefore;
  const uint64_t samples = read * kSamplesPerMessage;

  state.SetItemsProcessed(static_cast<int64_t>(samples));
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(samples) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["wall_samples_per_s"] = wall > 0 ? static_cast<double>(samples) / wall : 0.0;
  state.counters["process_cpu_samples_per_s"] = cpu > 0 ? static_cast<double>(samples) / cpu : 0.0;
  state.counters["allocs_per_sample"] =
      samples == 0 ? 0.0 : static_cast<double>(allocated) / static_cast<double>(samples);
  // What reached the sample buffers (all rounds, the untimed one included):
  // the road drops nothing on the way.
  uint64_t stored = 0;
  for (uint32_t node = 1; node <= nodes; ++node) {
    uint32_t lost = 0;
    uint32_t received = 0;
    velmora::DataBuffer::GetStats(port, node, lost, received);
    stored += received;
  }
  state.counters["buffer_samples_per_read"] =
      static_cast<double>(stored) / static_cast<double>((read + nodes) * kSamplesPerMessage);
  connection->Close(false, false);
  velmora::DataBuffer::Remove(L"");
  velmora::enableOrientation(orientation);
}

BENCHMARK(BM_DecodeTimeScaleStore)->Arg(1)->Arg(10)->Arg(40)->ArgName("nodes");
BENCHMARK(BM_DecodeTimeScale)->Arg(1)->Arg(10)->Arg(40)->ArgName("nodes");
BENCHMARK(BM_DecodeTimeScaleStoreMixed)->Arg(1)->Arg(40)->ArgName("nodes");
BENCHMARK(BM_DecodeTimeScaleMixed)->Arg(1)->Arg(40)->ArgName("nodes");
BENCHMARK(BM_FramesToBuffer)
    ->ArgNames({"nodes", "battery", "frames"})
    ->ArgsProduct({{1, 10, 40}, {1, 0}, {1, 16}});

}  // namespace
