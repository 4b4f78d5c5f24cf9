// Mutated transport frames from the link, into a receiving and a sending
// handler that keep their state between frames (partial messages, a message
// in transfer), so that damaged fragments meet half-built messages. Under the
// sanitizers any access outside a message buffer fails the run.

#include <gtest/gtest.h>

#include <vector>

#include "io/TransportMessage.h"
#include "support/Mutation.h"
#include "support/TransportFrames.h"
#include "support/TransportLink.h"

namespace velmora {
namespace transport_mutation_test {

using namespace test;
constexpr uint32_t kHost = TransportLink::kHost;
constexpr uint32_t kNode = TransportLink::kNode;

TEST(TransportMutation, DamagedFramesNeverReachOutsideAMessage) {
  TransportLink link;
  // The host has a message in transfer, so that acknowledgements and errors
  // have something to act on; every frame to the node is lost.
  link.drop = [](Direction d, const TransportProtocolHeader&) { return d == Direction::ToNode; };
  ASSERT_TRUE(link.HostSends(PayloadOf(1500, 1)));
  link.Pump();

  const Bytes message = MessageOf(PayloadOf(699, 2));  // seven fragments of 100
  const std::vector<Bytes> toNode{
      FragmentFrame(kHost, kNode, 3, message, 7, 100, 0),
      FragmentFrame(kHost, kNode, 3, message, 7, 100, 5),
      FragmentFrame(kHost, kNode, 3, message, 7, 100, 6),
      FrameOf(kHost, kNode, T::MakeData(false, true, 4, 0, 1, 0, 0), message),
  };
  const std::vector<Bytes> toHost{
      FrameOf(kNode, kHost, T::MakeWindowAck(1, 2, 0x0B)),
      FrameOf(kNode, kHost, T::MakeError(1, T::ServiceUnavailable)),
      FrameOf(kNode, kHost, T::MakeAck(1)),
  };
  size_t runs = 0;
  int tick = 0;
  const auto feed = [&](LinkEnd& end) {
    return [&](const uint8_t* data, size_t size) {
      end.Deliver(Bytes(data, data + size));
      link.host->TakeOutbox();
      link.node->TakeOutbox();
      // Now and then time passes: pending acknowledgements, resends, drops.
      if (++tick % 50 == 0) link.clock->Advance(std::chrono::milliseconds(130));
    };
  };
  for (size_t i = 0; i < toNode.size(); ++i) {
    runs += MutateAndParse(toNode[i], feed(*link.node), 1500, 100 + static_cast<uint32_t>(i)).runs;
  }
  for (size_t i = 0; i < toHost.size(); ++i) {
    runs += MutateAndParse(toHost[i], feed(*link.host), 1000, 200 + static_cast<uint32_t>(i)).runs;
  }
  EXPECT_GT(runs, 9000u);
  // No input is longer than the largest message, so no delivered message is
  // either: a fragmented one is cut to its 11-bit packet size, an
  // unfragmented one is its own frame.
  for (const auto& d : link.node->DeliveredMessages()) {
    EXPECT_LE(d.payload.size(), MessageInfo::kMaxBytes);
  }
}

}  // namespace transport_mutation_test
}  // namespace velmora
