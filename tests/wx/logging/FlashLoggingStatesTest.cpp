/*
 * Exercises the record of which nodes, per port, are logging to flash, and the decisions taken
 * from it. Reply feeds the record and returns the report to show. PlanStart, PlanStop and
 * ButtonStates then read the record, in which a node may be logging, idle or unknown. Remembered
 * check marks are kept beside the states, and both go when the node or its port is forgotten.
 */
#include "wx/logging/FlashLoggingStates.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the global
// namespace, where FlashLoggingStates is declared. Inside the test namespace it would not be found
// for printing a failed comparison.
void PrintTo(const FlashLoggingStates::Report& report, std::ostream* out) {
  *out << report.level << " \"" << report.suffix.utf8_string() << "\""
       << (report.cancelTimer ? " cancel" : "");
}

namespace velmora::flash_logging_states_test {

using Report = FlashLoggingStates::Report;
using Nodes = std::vector<uint32_t>;
const wxString kPort = "/dev/pts/4";

TEST(FlashLoggingStates, RepliesReportChangesAndRecordTheStateTheyAimedAt) {
  // Each row: one reply of node 5 after the rows before it.
  const struct {
    bool success;
    bool logging;
    // A state reply that changes nothing has an empty suffix, while a reply to a start or stop has
    // a text even when the state was already recorded, as in the start after the failed start.
    bool stateReply;
    Report report;
    std::optional<bool> after;
  } steps[] = {
      // A state reply that says not logging about an unknown node: nothing
      // to report, but a timer of the node cannot be running.
      {true, false, true, {2, "", true}, false},
      {true, true, true, {2, ": Logging to flash started.", false}, true},
      {true, true, true, {2, "", false}, true},
      {true, false, true, {2, ": Logging to flash stopped.", true}, false},
      {true, false, true, {2, "", true}, false},
      {false, true, false, {0, ": Error starting logging to flash.", false}, true},
      {true, true, false, {2, ": Logging to flash started.", false}, true},
      {false, false, false, {0, ": Error stopping logging to flash.", true}, false},
      {true, false, false, {2, ": Logging to flash stopped.", true}, false},
  };
  // One object serves the whole table, so the order of the rows matters. A failure records the
  // state aimed at as well: the failed start leaves true and the failed stop leaves false.
  FlashLoggingStates states;
  EXPECT_EQ(states.State(kPort, 5), std::nullopt);
  int row = 0;
  for (const auto& s : steps) {
    EXPECT_EQ(states.Reply(kPort, 5, s.success, s.logging, s.stateReply), s.report) << row;
    EXPECT_EQ(states.State(kPort, 5), s.after) << row;
    ++row;
  }
}

TEST(FlashLoggingStates, TheFirstStateReplyOfANodeSaysItIsLogging) {
  FlashLoggingStates states;
  EXPECT_EQ(states.Reply(kPort, 7, true, true, true), (Report{2, " is logging to flash.", false}));
  // The wording depends on what was known before: an unknown node "is logging", a known idle one
  // "started" in the table above, and a node already known to log gives no text.
  EXPECT_EQ(states.Reply(kPort, 7, true, true, true), (Report{2, "", false}));
  EXPECT_EQ(states.Reply(kPort, 7, true, false, true),
            (Report{2, ": Logging to flash stopped.", true}));
  // Another port's node of the same number is another node.
  EXPECT_FALSE(states.IsLogging("/dev/pts/5", 7));
  EXPECT_EQ(states.Reply("/dev/pts/5", 7, true, true, true),
            (Report{2, " is logging to flash.", false}));
}

TEST(FlashLoggingStates, StartsSkipLoggingNodesAndNameNodesWithoutSensors) {
  FlashLoggingStates states;
  states.Reply(kPort, 5, true, true, true);
  states.Reply(kPort, 7, true, false, true);
  const std::set<uint32_t> gateways{1, 2};
  const std::set<uint32_t> withSensors{6};
  const auto plan = states.PlanStart(
      kPort, {1, 2, 5, 6, 7, 8}, [&](uint32_t n) { return gateways.count(n) > 0; },
      [&](uint32_t n) { return withSensors.count(n) > 0; });
  // Node 5 has no sensors either, but logging nodes are taken out first, so it is not in
  // noSensors. Node 7 is known to be idle and node 8 is unknown, and both are started.
  EXPECT_EQ(plan.alreadyLogging, (Nodes{5}));
  EXPECT_EQ(plan.start, (Nodes{1, 2, 6, 7, 8}));
  // Gateways log no sensors of their own: they are never named.
  EXPECT_EQ(plan.noSensors, (Nodes{7, 8}));

  const auto none = states.PlanStart(
      kPort, {5}, [](uint32_t) { return false; }, [](uint32_t) { return false; });
  EXPECT_EQ(none.alreadyLogging, (Nodes{5}));
  EXPECT_TRUE(none.start.empty());
  EXPECT_TRUE(none.noSensors.empty());
}

TEST(FlashLoggingStates, StopsGoToEveryNodeNotKnownToBeIdle) {
  FlashLoggingStates states;
  states.Reply(kPort, 5, true, true, true);
  states.Reply(kPort, 7, true, false, true);
  // Node 6 has never replied and may be logging, so it gets a stop too; only node 7 is known to be
  // idle.
  EXPECT_EQ(states.PlanStop(kPort, {5, 6, 7}), (Nodes{5, 6}));
}

TEST(FlashLoggingStates, ButtonsFollowTheCheckedNodesStates) {
  FlashLoggingStates states;
  states.Reply(kPort, 5, true, true, true);
  states.Reply(kPort, 7, true, false, true);
  using Buttons = FlashLoggingStates::Buttons;
  // The first button is on when a checked node is not known to log, the second when one is known
  // to log. The unknown node 6 therefore turns on only the first, although PlanStop would include
  // it.
  const struct {
    Nodes checked;
    Buttons expected;
  } cases[] = {
      {{}, {false, false}}, {{5}, {false, true}},   {{6}, {true, false}},
      {{7}, {true, false}}, {{5, 7}, {true, true}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(states.ButtonStates(kPort, c.checked), c.expected) << c.checked.size();
}

TEST(FlashLoggingStates, ChecksAreRememberedUntilTheNodeOrThePortGoes) {
  FlashLoggingStates states;
  // A node without a remembered check counts as checked, so forgetting shows below as a return to
  // true.
  EXPECT_TRUE(states.RememberedCheck(kPort, 5));
  states.RememberCheck(kPort, 5, false);
  states.RememberCheck(kPort, 6, false);
  states.Reply(kPort, 5, true, true, false);
  states.Reply(kPort, 6, true, true, false);
  EXPECT_FALSE(states.RememberedCheck(kPort, 5));

  states.ForgetNode(kPort, 5);
  EXPECT_TRUE(states.RememberedCheck(kPort, 5));
  EXPECT_EQ(states.State(kPort, 5), std::nullopt);
  // Forgetting node 5 must leave node 6 of the same port alone.
  EXPECT_FALSE(states.RememberedCheck(kPort, 6));

  states.ForgetPort(kPort);
  EXPECT_TRUE(states.RememberedCheck(kPort, 6));
  EXPECT_EQ(states.State(kPort, 6), std::nullopt);
}

TEST(FlashLoggingStates, GatewaysComeFirstEachGroupInItsOrder) {
  const auto isGateway = [](uint32_t n) { return n == 9 || n == 2; };
  // The split is stable: 9 stays before 2 as in the input, so neither group is sorted by number.
  EXPECT_EQ(GatewaysFirst({5, 9, 3, 2, 1}, isGateway), (Nodes{9, 2, 5, 3, 1}));
  EXPECT_EQ(GatewaysFirst({}, isGateway), Nodes{});
}

}  // namespace velmora::flash_logging_states_test
