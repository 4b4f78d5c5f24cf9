// Reliable transport: 2047-byte messages (eighteen fragments each) from host
// to node through two joined transport handlers, over a link that loses 0, 5
// or 20 % of its frames in both directions and takes 10 ms per hop. Time is
// the link's manual clock, so the protocol's figures do not depend on the
// machine:
//   completion_pct   messages delivered (at least once) per message written
//   sim_kB_per_s     payload delivered per second of link time (until the
//                    last delivery)
//   frames_per_msg   frames on the link (data, acknowledgements, errors) per
//                    message written
//   given_up_pct     messages the sender gave up after its retries, per
//                    message written ("Number of retries exceeded")
//   seq_resets_per_msg  times a sender took over another sequence ID from a
//                    transport error ("Reset seqID to"), per message written
// The benchmark's own time is the machine's cost of a batch (real threads:
// every tick of both handlers runs on the "Serial" I/O thread).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dll/DebugLog.h"

#include "support/TransportFrames.h"
#include "support/TransportLink.h"

namespace {

using namespace velmora;
using namespace velmora::test;

constexpr uint32_t kBatch = 20;
constexpr size_t kPayload = 2046;  // plus the data header's type field: 2047 message bytes

// Counts the transport's give-up and sequence-reset lines while it lives;
// nothing is printed.
class LineCounter {
public:
  LineCounter()
      : level_(debug::GetLevel()),
        console_(debug::GetDebugToCout()),
        file_(debug::GetDebugToFile()),
        debugger_(debug::GetDebugToDebugger()) {
    debug::SetSink([this](debug::Destination, const std::string& line) {
      if (line.find("Number of retries exceeded") != std::string::npos) ++gaveUp;
      if (line.find("Reset seqID to") != std::string::npos) ++resets;
    });
    debug::SetLevel(0);
    debug::SetDest(true, false, false);
  }
  ~LineCounter() {
    debug::SetDest(console_, file_, debugger_);
    debug::SetLevel(level_);
    debug::SetSink(nullptr);
  }
  std::atomic<size_t> gaveUp{0};
  std::atomic<size_t> resets{0};

private:
  int32_t level_;
  bool console_, file_, debugger_;
};

void BM_Transport2047(benchmark::State& state) {
  const auto lossPermille = static_cast<uint32_t>(state.range(0));
  LineCounter lines;
  double written = 0;
  double delivered = 0;
  double deliveredBytes = 0;
  double linkSeconds = 0;
  double frames = 0;
  uint32_t seed = 1;
  for (auto _ : state) {
    // The link's making and end (its clock's context, the I/O threads) are
    // the harness's cost, not the transport's.
    state.PauseTiming();
    std::optional<TransportLink> made;
    made.emplace(seed++, LinkProfile{lossPermille, 0, 0, true});
    TransportLink& link = *made;
    state.ResumeTiming();
    int64_t lastDelivery = 0;
    link.node->OnDeliver(
        [&](const LinkEnd::Delivered&) { lastDelivery = link.clock->NowMillis(); });
    for (uint32_t k = 1; k <= kBatch; ++k) link.HostSends(PayloadOf(kPayload, k));
    size_t traced = 0;
    int64_t lastFrame = 0;
    while (link.clock->NowMillis() - lastFrame <= 1000) {
      link.Tick();
      if (link.TraceSize() != traced) {
        traced = link.TraceSize();
        lastFrame = link.clock->NowMillis();
      }
    }
    std::set<uint32_t> tags;
    for (const auto& d : link.node->DeliveredMessages()) tags.insert(TagOf(d.payload));
    written += kBatch;
    delivered += static_cast<double>(tags.size());
    deliveredBytes += static_cast<double>(tags.size() * kPayload);
    linkSeconds += static_cast<double>(lastDelivery) / 1000.0;
    frames += static_cast<double>(traced);
    state.PauseTiming();
    made.reset();
    state.ResumeTiming();
  }
  state.counters["completion_pct"] = 100.0 * delivered / written;
  state.counters["sim_kB_per_s"] = linkSeconds > 0 ? deliveredBytes / 1000.0 / linkSeconds : 0.0;
  state.counters["frames_per_msg"] = frames / written;
  state.counters["given_up_pct"] = 100.0 * static_cast<double>(lines.gaveUp) / written;
  state.counters["seq_resets_per_msg"] = static_cast<double>(lines.resets) / written;
  state.SetItemsProcessed(static_cast<int64_t>(written));
}
BENCHMARK(BM_Transport2047)
    ->Arg(0)
    ->Arg(50)
    ->Arg(200)
    ->ArgName("loss_permille")
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
