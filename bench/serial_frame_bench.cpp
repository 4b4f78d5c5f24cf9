// Cost of the receive road of a byte-stream link: cutting checked serial
// frames out of received chunks (per byte received, for small and large
// chunks), and parsing the header chain of one message; plus framing a
// message for sending.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialHeader.h"
#include "io/headers/SerialReceiveLoop.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace velmora;

// A typical data message: addressing, framing, data header and a 60-byte
// payload (a few samples).
std::shared_ptr<HeaderMap> dataHeaders() {
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(12, 0, false);
  (*map)[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(123456);
  (*map)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return map;
}

Bytes payload() {
  Bytes p(60);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 13);
  return p;
}

// About 64 KiB of padded version-4 frames.
Bytes stream() {
  const Bytes frame = SerialHeader::Create(dataHeaders(), payload(), 4, 4);
  Bytes s;
  while (s.size() < 65536) s.insert(s.end(), frame.begin(), frame.end());
  return s;
}

void BM_ReceiveLoop(benchmark::State& state) {
  const Bytes s = stream();
  const size_t chunk = static_cast<size_t>(state.range(0));
  size_t messages = 0;
  SerialReceiveLoop loop([&](const Bytes&, size_t, size_t, int32_t) { ++messages; });
  for (auto _ : state) {
    for (size_t i = 0; i < s.size(); i += chunk) {
      loop.Receive(std::span<const uint8_t>(s).subspan(i, std::min(chunk, s.size() - i)));
    }
  }
  benchmark::DoNotOptimize(messages);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_ReceiveLoop)->Arg(20)->Arg(512)->Arg(4096);

void BM_ParseHeaderChain(benchmark::State& state) {
  Bytes message = GeneralProtocolHeader::serialize(*dataHeaders(), false);
  const Bytes p = payload();
  message.insert(message.end(), p.begin(), p.end());
  for (auto _ : state) {
    std::shared_ptr<HeaderMap> map;
    benchmark::DoNotOptimize(GeneralProtocolHeader::parse(message, 0, message.size(), map).end);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseHeaderChain);

void BM_CreateFrame(benchmark::State& state) {
  const auto headers = dataHeaders();
  const Bytes p = payload();
  for (auto _ : state) {
    benchmark::DoNotOptimize(SerialHeader::Create(headers, p, 4, 4));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CreateFrame);

}  // namespace
