// The rules of received replies that need no window: when a clock reply is
// shown and a node's clock set, the trigger-input throttle, the routing of
// I/O replies and the reading of flash-logging replies.
#include <gtest/gtest.h>

#include <optional>

#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "support/Bytes.h"
#include "wx/shell/NodeClockRule.h"
#include "wx/shell/ReplyRouting.h"
#include "wx/shell/TriggerInputThrottle.h"

namespace velmora::reply_rules_test {

// Parses a message written as hex bytes. In these tests the first byte is the length of the whole
// message, itself included: "04 E3 01 01" has four bytes. A new row has to keep the two in step.
VelmoraCommands Reply(const std::string& hex) {
  const auto bytes = test::Hex(hex);
  return VelmoraCommands(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(NodeClockRule, RepliesShowWithinFiveSecondsOfTheReadRequest) {
  const int64_t request = 1'700'000'000;
  const struct {
    int64_t now;
    bool shown;
  } cases[] = {{request, true},
               {request + 3, true},
               {request + 4, true},
               {request + 5, false},
               {request + 60, false}};
  // Times are whole seconds and the limit is exclusive: a reply 4 s after the request is shown,
  // one at 5 s is not. A request time of 0 needs no special case, since the difference from any
  // present-day clock is far beyond 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now - request);
    EXPECT_EQ(ShowsClockReply(c.now, request), c.shown);
  }
  // Never asked: the request time is 0.
  EXPECT_FALSE(ShowsClockReply(request, 0));
}

TEST(NodeClockRule, AClockIsSetOnlyBeyondTheThreshold) {
  const int64_t now = 1'700'000'000;
  // The clock is set when it is off by more than the threshold in either direction, so 5 s off
  // with a threshold of 5 is left alone. A threshold of 0 turns setting off altogether, even for a
  // node whose clock reads 0. The node time is unsigned, so a clock that runs ahead must not make
  // the difference wrap.
  const struct {
    int64_t nodeTime;
    uint32_t threshold;
    bool set;
  } cases[] = {
      {now - 5, 5, false}, {now - 6, 5, true},  {now + 5, 5, false}, {now + 6, 5, true},
      {now, 5, false},     {now - 6, 0, false}, {0, 0, false},       {0, 5, true},
      {now - 1, 0, false}, {now - 2, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nodeTime - now) + " " + std::to_string(c.threshold));
    EXPECT_EQ(NeedsClockSet(now, static_cast<uint32_t>(c.nodeTime), c.threshold), c.set);
  }
}

TEST(TriggerInputThrottle, EventsEvery50msShowOneThenTheCount) {
  TriggerInputThrottle throttle;
  const int64_t start = 17'000'000'000'000'000;
  // Ticks are 100 ns long, so 10,000 of them make a millisecond.
  const int64_t ms = 10'000;
  std::vector<std::optional<uint32_t>> port1;
  // An empty result means the event is not shown. A number means it is shown, and tells how many
  // were held back since the last one shown, so the very first event gives 0 and not an empty
  // result.
  for (int i = 0; i <= 10; ++i) port1.push_back(throttle.Pass(1, start + i * 50 * ms));
  // Shown at 0, counted at 50 to 200 ms, shown at 250 with the four counted,
  // counted until 450, shown at 500 with the four since 250.
  const std::vector<std::optional<uint32_t>> expected = {
      0u, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
      4u, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
      4u};
  EXPECT_EQ(port1, expected);
  // Another I/O port has its own throttle.
  EXPECT_EQ(throttle.Pass(2, start + 10 * 50 * ms), std::optional<uint32_t>(0));
  // 201 ms after the last shown one is enough, 200.9 ms is not.
  EXPECT_EQ(throttle.Pass(2, start + 10 * 50 * ms + 2'009'999), std::nullopt);
  // 2,010,000 ticks are 201 ms. The count of 1 is the event one tick earlier, which was held back,
  // so these calls depend on their order.
  EXPECT_EQ(throttle.Pass(2, start + 10 * 50 * ms + 2'010'000), std::optional<uint32_t>(1));
}

TEST(ReplyRouting, IOReplyLinesCountPortsFromOne) {
  TriggerInputThrottle throttle;
  ReplyContext context;
  context.nodeName = "Node 7";
  context.throttle = &throttle;
  // The time stays the same for all rows while the throttle is shared. A second input trigger
  // event for the same port would fall inside the 201 ms window, so such a row needs its own port.
  context.nowTicks = 17'000'000'000'000'000;
  const struct {
    const char* reply;
    int level;
    const char* line;
  } cases[] = {
      {"09 E5 02 04 00 00 00 01 00", 3, "Setting Output of Node 7 Port 3 successful."},
      {"05 E5 02 04 01", 3, "Output Trigger Event of Node 7 Port 3."},
      {"06 E5 03 05 00 FF", 3, "Input of Node 7 Port 4 is Error."},
      {"06 E5 03 05 00 01", 3, "Input of Node 7 Port 4 is High."},
      {"06 E5 03 05 00 00", 3, "Input of Node 7 Port 4 is Low."},
      {"06 E5 04 06 00 01", 3, "Setting Output of Node 7 Port 5 successful."},
      {"06 E5 04 06 00 00", 3, "Setting Output of Node 7 Port 5 failed."},
      {"0D E5 01 03 01 00 00 01 00 3F 00 00 00", 3, "Input Trigger Event of Node 7 Port 2."},
      {"03 E5 FF", 0, "Command not supported by Node 7."},
      // Requests of the same modes, and the common form, show nothing.
      {"06 C5 02 04 00 01", -1, ""},
      {"06 C5 04 06 00 01", -1, ""},
      {"05 C5 80 00 00", -1, ""},
  };
  // The third byte is the port counted from zero, so 02 is shown as Port 3; in the unsupported
  // reply FF stands there instead and no port is named. The fourth byte alone does not decide the
  // line: 04 occurs both in the reply to setting an output and in an output trigger event. A level
  // of -1 goes with an empty line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const ReplyRoute route = RouteReply(Reply(c.reply), context);
    EXPECT_EQ(route.level, c.level);
    EXPECT_EQ(route.line, c.line);
    EXPECT_EQ(route.delivery, ReplyRoute::Delivery::None);
    EXPECT_EQ(route.logLine, "");
  }
}

TEST(ReplyRouting, AClockReplyIsShownInItsWindowAndAlwaysChecked) {
  const uint32_t nodeClock = 1'700'000'000;
  // Three seconds is inside the display window and five is just outside. The delivery is SyncClock
  // both times, so a reply that nobody sees still leads to the clock check.
  for (const int64_t sinceRequest : {3, 5}) {
    SCOPED_TRACE(sinceRequest);
    ReplyContext context;
    context.nodeName = "Gateway 1";
    context.now = nodeClock + 20;
    context.lastClockRequest = context.now - sinceRequest;
    // The last four bytes are the node's clock, highest byte first: 65 53 F1 00 is 1,700,000,000.
    const ReplyRoute route = RouteReply(Reply("07 E1 02 65 53 F1 00"), context);
    EXPECT_EQ(route.delivery, ReplyRoute::Delivery::SyncClock);
    EXPECT_EQ(route.clockValue, nodeClock);
    if (sinceRequest < 5) {
      EXPECT_EQ(route.level, 3);
      EXPECT_EQ(route.line, "Gateway 1, received RTC timestamp: 1700000000 (" +
                                wxString(utils::timeToString(nodeClock, L"%F %T", true)) + ")");
    } else {
      EXPECT_EQ(route.level, -1);
      EXPECT_EQ(route.line, "");
    }
  }
}

TEST(ReplyRouting, AStatusSampleCarriesTheReplysReadings) {
  const VelmoraCommands reply = Reply("06 E1 08 C8 32 78");
  const Sample sample = StatusSampleOf(reply);
  // The pointer refers to the command held by the reply, so the reply must stay a named local for
  // as long as the pointer is used.
  const auto* status = dynamic_cast<const ServiceStatusResponse*>(reply.GetCommand().get());
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(sample.status.size(), 3u);
  for (const auto& [key, value] : status->status) {
    // Stops here on a missing key, because at() would throw.
    ASSERT_TRUE(sample.status.contains(key)) << key;
    EXPECT_EQ(sample.status.at(key).raw, value.raw);
    EXPECT_EQ(sample.status.at(key).value, value.value);
  }
  EXPECT_FALSE(sample.hasRtc);
  // Anything but a status reply gives an empty sample.
  EXPECT_TRUE(StatusSampleOf(Reply("04 E1 04 01")).status.empty());
}

TEST(ReplyRouting, FlashLoggingRepliesAndOthers) {
  // In a start or stop reply the last byte tells success, while the logging flag only tells which
  // request was answered: a failed start still reads as logging. In a state reply the fourth byte
  // is the logging flag itself, and success is true even when logging is off.
  const struct {
    const char* reply;
    std::optional<FlashLoggingReply> read;
  } cases[] = {
      {"04 E3 01 01", FlashLoggingReply{true, true, false}},
      {"04 E3 01 00", FlashLoggingReply{false, true, false}},
      {"04 E3 02 01", FlashLoggingReply{true, false, false}},
      {"04 E3 02 00", FlashLoggingReply{false, false, false}},
      {"0B E3 04 01 00 00 00 00 00 00 00", FlashLoggingReply{true, true, true}},
      {"0B E3 04 00 00 00 00 00 00 00 00", FlashLoggingReply{true, false, true}},
      // Not a start, stop or state reply.
      {"08 E3 03 07 00 00 10 00", std::nullopt},
      {"03 C3 01", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // The parsed reply is a temporary that is gone after this statement, so the result must not
    // refer back to it.
    const auto read = ReadFlashLoggingReply(*Reply(c.reply).GetCommand());
    ASSERT_EQ(read.has_value(), c.read.has_value());
    // Both optionals are known to agree by now, so past this line either one can be dereferenced.
    if (!read) continue;
    EXPECT_EQ(read->success, c.read->success);
    EXPECT_EQ(read->logging, c.read->logging);
    EXPECT_EQ(read->stateReply, c.read->stateReply);
  }
}

}  // namespace velmora::reply_rules_test
