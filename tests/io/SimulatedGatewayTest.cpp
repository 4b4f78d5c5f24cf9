// The simulated gateway's own pace: a stream silenced and woken again goes
// on, whichever way its messages are made, however short the silence.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/ExternalConnSettings.h"
#include "support/SimulatedGateway.h"

namespace velmora::simulated_gateway_test {

using test::SimulatedGateway;
using State = SimulatedGateway::State;

// Takes what the gateway sends; the counts in its state are what matter.
struct Discard : ExternalConnReader {
  void Read(const std::vector<uint8_t>&) override {}
};

constexpr uint32_t kNode = 5;

// The bridge of a demo node silences its gateway when a program closes the
// port and wakes it when one opens it again, at once if the program comes
// straight back. Woken before the stream's next message is due, the gateway
// thread, which had found itself silent with nothing else to do, must wait
// for that message's time again, not for a notification that never comes.
// The order is the test's own: WaitIdle returns only once the thread waits
// again, silent; the period of a second is the room it leaves before the
// next message falls due (a slower step lets the message be due at once,
// which passes either way).
TEST(SimulatedGateway, AStreamSilencedAndWokenBeforeItsNextMessageGoesOn) {
  const std::chrono::seconds period{1};
  struct Row {
    std::string name;
    std::function<void(SimulatedGateway&)> stream;
  };
  const std::vector<Row> rows = {
      {"samples",
       [&](SimulatedGateway& g) {
         g.StreamSamples(kNode, 4.0 / static_cast<double>(period.count()), 4, 3);
       }},
      {"a node's own messages",
       [&](SimulatedGateway& g) {
         g.StreamMessages(kNode, period, [](uint64_t k) {
           const auto sn = static_cast<uint32_t>(k + 1);
           return SimulatedGateway::StreamMessage{sn, SimulatedGateway::SamplePayload(sn, 4)};
         });
       }},
  };
  const auto sent = [](uint32_t count) {
    return [count](const State& s) {
      const auto it = s.dataMessagesSent.find(kNode);
      return it != s.dataMessagesSent.end() && it->second >= count;
    };
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimulatedGateway gateway;
    gateway.AddNode(test::SimulatedNodeSpec(kNode));
    gateway.Attach(std::make_shared<Discard>());
    row.stream(gateway);
    ASSERT_TRUE(gateway.WaitFor(sent(1)));  // message 0 is due at once
    gateway.SetSilent(true);
    // Work while silent (dropped): the thread handles it and goes back to
    // waiting, silent, before the stream's next message is due.
    gateway.SendData(kNode, SimulatedGateway::SamplePayload(99, 1));
    ASSERT_TRUE(gateway.WaitIdle());
    gateway.SetSilent(false);
    EXPECT_TRUE(gateway.WaitFor(sent(2)));
    gateway.Stop();
  }
}

}  // namespace velmora::simulated_gateway_test
