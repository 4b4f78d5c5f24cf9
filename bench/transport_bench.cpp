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
// The benchmark's own time is the machine's cost of a batch (real threads:
// the retry threads run every tick).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

#include "support/TransportFrames.h"
#include "support/TransportLink.h"

namespace {

using namespace velmora;
using namespace velmora::test;

constexpr uint32_t kBatch = 20;
constexpr size_t kPayload = 2046;  // plus the data header's type field: 2047 message bytes

void BM_Transport2047(benchmark::State& state) {
  const auto lossPermille = static_cast<uint32_t>(state.range(0));
  double written = 0;
  double delivered = 0;
  double deliveredBytes = 0;
  double linkSeconds = 0;
  double frames = 0;
  uint32_t seed = 1;
  for (auto _ : state) {
    TransportLink link(seed++, LinkProfile{lossPermille, 0, 0, true});
    int64_t lastDelivery = 0;
    link.node->OnDeliver([&](const LinkEnd::Delivered&) { lastDelivery = link.clock->NowMillis(); });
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
  }
  state.counters["completion_pct"] = 100.0 * delivered / written;
  state.counters["sim_kB_per_s"] = linkSeconds > 0 ? deliveredBytes / 1000.0 / linkSeconds : 0.0;
  state.counters["frames_per_msg"] = frames / written;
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
