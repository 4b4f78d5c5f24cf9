// The node confirmation dialog's rules without a window: the action labels,
// the targets of a confirmed command and the remembered check states.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "wx/nodeconfirm/NodeConfirmRules.h"

namespace velmora::node_confirm_rules_test {

TEST(NodeConfirmRules, EachActionHasItsLabel) {
  const char* labels[] = {"Clear sensor configuration", "Store sensor configuration",
                          "Re-store sensor configuration", "Request device status", "Power down"};
  for (int action = 0; action < 5; ++action) {
    const auto label = NodeConfirmActionLabel(action);
    ASSERT_TRUE(label) << action;
    EXPECT_EQ(*label, labels[action]);
  }
  for (const int none : {-1, 5, 6}) EXPECT_FALSE(NodeConfirmActionLabel(none)) << none;
}

TEST(NodeConfirmRules, TheTargetsAreTheCheckedRowsOrOneBroadcast) {
  const std::vector<NodeConfirmRow> rows{{7, true}, {3, false}, {5, true}};
  EXPECT_EQ(NodeConfirmTargets(false, rows), (std::vector<uint16_t>{7, 5}));
  EXPECT_EQ(NodeConfirmTargets(true, rows), std::vector<uint16_t>{0xffff});
  EXPECT_EQ(NodeConfirmTargets(true, {}), std::vector<uint16_t>{0xffff});
  EXPECT_TRUE(NodeConfirmTargets(false, {{7, false}}).empty());
  EXPECT_TRUE(NodeConfirmTargets(false, {}).empty());
}

TEST(NodeConfirmRules, ChecksAreRememberedByNodeUntilForgotten) {
  NodeConfirmChecks checks;
  EXPECT_TRUE(checks.InitialCheck(5));  // first listed: checked
  checks.Remember({{5, false}, {6, true}});
  EXPECT_FALSE(checks.InitialCheck(5));
  EXPECT_TRUE(checks.InitialCheck(6));
  // A later row of the same node wins; rows not listed keep their state.
  checks.Remember({{5, true}, {5, false}, {7, false}});
  EXPECT_EQ(checks.States(), (std::map<int, bool>{{5, false}, {6, true}, {7, false}}));
  checks.Forget(5);
  EXPECT_TRUE(checks.InitialCheck(5));
  EXPECT_FALSE(checks.InitialCheck(7));
  checks.Clear();
  EXPECT_TRUE(checks.InitialCheck(7));
  EXPECT_TRUE(checks.States().empty());
}

}  // namespace velmora::node_confirm_rules_test
