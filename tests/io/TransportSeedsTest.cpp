// Two transport handlers exchanging messages both ways over a link that
// loses, duplicates and reorders frames, for a table of seeds. What the
// protocol promises is checked on every run: delivered messages are whole and
// unchanged, in the order they were written (a repeat only right after the
// message it repeats), and every message that goes missing or arrives twice
// is accounted for by a sender that gave up or adopted the node's sequence
// ID ("Reset seqID to"). With reordering alone every message arrives once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TransportFrames.h"
#include "support/TransportLink.h"

namespace velmora {
namespace transport_seeds_test {

using namespace test;

constexpr uint32_t kMessages = 8;

struct Outcome {
  size_t distinct = 0;
  size_t repeats = 0;
};

// Checks one direction's deliveries against what was sent.
Outcome checkDeliveries(const std::vector<LinkEnd::Delivered>& delivered,
                        const std::vector<Bytes>& sent) {
  Outcome out;
  uint32_t previous = 0;
  std::set<uint32_t> seen;
  for (const auto& d : delivered) {
    const uint32_t tag = TagOf(d.payload);
    EXPECT_TRUE(tag >= 1 && tag <= sent.size()) << "unknown message, tag " << tag;
    if (tag < 1 || tag > sent.size()) continue;
    EXPECT_EQ(d.payload, sent[tag - 1]) << "message " << tag << " changed on the way";
    EXPECT_GE(tag, previous) << "message " << tag << " after " << previous;
    if (tag == previous) ++out.repeats;
    previous = tag;
    seen.insert(tag);
  }
  out.distinct = seen.size();
  return out;
}

size_t countLines(const LogCapture& log, const std::string& part) {
  size_t n = 0;
  for (const auto& m : log.Messages()) n += m.find(part) != std::string::npos ? 1 : 0;
  return n;
}

TEST(TransportSeeds, MessagesBothWaysOverAnUnreliableLink) {
  struct Row {
    const char* what;
    LinkProfile profile;
    bool exactlyOnce;
  };
  const Row rows[] = {
      {"reordering", {0, 0, 200}, true},
      {"5% loss", {50, 0, 0}, false},
      {"duplication", {0, 50, 0}, false},
      {"loss, duplication and reordering", {50, 50, 100}, false},
  };
  for (const Row& row : rows) {
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(row.what) + ", seed " + std::to_string(seed));
      TransportLink link(seed, row.profile);
      LogCapture log(0);
      std::vector<Bytes> toNode;
      std::vector<Bytes> toHost;
      for (uint32_t k = 0; k < kMessages; ++k) {
        // Sizes across the whole range, from one frame to eighteen fragments.
        toNode.push_back(PayloadOf(2 + (k * 397 + seed * 131) % 2045, k + 1));
        toHost.push_back(PayloadOf(2 + (k * 211 + seed * 59) % 2045, k + 1));
        ASSERT_TRUE(link.HostSends(toNode.back()));
        ASSERT_TRUE(link.NodeSends(toHost.back()));
      }
      link.Pump();
      // Until both senders are done: a second without a frame (a sender that
      // still has work resends at least every 350 ms).
      size_t frames = 0;
      int64_t lastFrame = 0;
      while (link.clock->NowMillis() - lastFrame <= 1000) {
        ASSERT_LT(link.clock->NowMillis(), 600000) << "the link never fell quiet";
        link.Tick();
        if (link.TraceSize() != frames) {
          frames = link.TraceSize();
          lastFrame = link.clock->NowMillis();
        }
      }

      const Outcome atNode = checkDeliveries(link.node->DeliveredMessages(), toNode);
      const Outcome atHost = checkDeliveries(link.host->DeliveredMessages(), toHost);
      const size_t gaveUp = countLines(log, "Number of retries exceeded");
      const size_t resets = countLines(log, "Reset seqID to");
      if (row.exactlyOnce) {
        EXPECT_EQ(atNode.distinct, kMessages);
        EXPECT_EQ(atHost.distinct, kMessages);
        EXPECT_EQ(atNode.repeats + atHost.repeats, 0u);
        EXPECT_EQ(gaveUp + resets, 0u);
      } else {
        EXPECT_LE(2 * kMessages - atNode.distinct - atHost.distinct, gaveUp + resets);
        EXPECT_LE(atNode.repeats + atHost.repeats, resets);
        EXPECT_GE(atNode.distinct + atHost.distinct, kMessages);
      }
    }
  }
}

}  // namespace transport_seeds_test
}  // namespace velmora
