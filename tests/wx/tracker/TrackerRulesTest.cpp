/*
 * Checks the tracker view's rules as plain functions, from values in to values out, without
 * opening a window. Tables cover the rules with many cases, and single expectations pin limits,
 * rounding and index encoding. The tests share no state, so they can run in any order.
 */
#include "wx/tracker/TrackerRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velmora::tracker_rules_test {

using namespace tracker_rules;

// The selection indexes ids directly: 2 in {1, 5, 6} gives 6. Zero is the answer when no single
// node is meant, including index 3 of three ids.
TEST(TrackerRules, SelectedNode) {
  const struct {
    std::vector<uint32_t> ids;
    int selection;
    uint32_t expected;
  } cases[] = {
      {{}, 0, 0},         // no nodes: "All" alone
      {{}, -1, 0},        // nothing selected
      {{5}, 0, 5},        // a single entry is its own key, even as item 0
      {{1, 5, 6}, 0, 0},  // the first of several: all nodes (a gateway's "All")
      {{1, 5, 6}, 2, 6},  //
      {{1, 5, 6}, 3, 0},  // out of range
  };
  for (const auto& c : cases)
    EXPECT_EQ(SelectedNode(c.ids, c.selection), c.expected) << c.ids.size() << " " << c.selection;
}

TEST(TrackerRules, OfferedViews) {
  const struct {
    int mode;
    const char* stored;
    const char* becomes;
    std::vector<wxString> views;
  } cases[] = {
      {0, "Body", "Model", {"Normal", "Model", "Arm"}},
      {1, "AlongSide", "Model", {"Normal", "Model", "Arm"}},
      {1, "Arm", "Arm", {"Normal", "Model", "Arm"}},
      {1, "", "Model", {"Normal", "Model", "Arm"}},
      {2, "Body", "Body", {"Normal", "Model", "AlongSide", "Arm", "Body"}},
      {2, "", "Model", {"Normal", "Model", "AlongSide", "Arm", "Body"}},
  };
  for (const auto& c : cases) {
    // OfferedViews rewrites its second argument, so each case needs its own copy, and the call
    // must precede the check of stored. In mode 0 "Body" is not offered and becomes "Model"; in
    // mode 2 it stays.
    wxString stored = c.stored;
    EXPECT_EQ(OfferedViews(c.mode, stored), c.views) << c.mode << c.stored;
    EXPECT_EQ(stored, c.becomes) << c.mode << c.stored;
  }
}

TEST(TrackerRules, ZoomDistance) {
  // The second argument is the slider's maximum, where the distance is 2.3. The expected values
  // fit a constant factor per step, about 1.026, which puts the midpoint near 8.31.
  EXPECT_DOUBLE_EQ(ZoomDistance(100, 100), 2.3);
  EXPECT_NEAR(ZoomDistance(0, 100), 30, 1e-12);
  EXPECT_NEAR(ZoomDistance(50, 100), std::sqrt(2.3 * 30), 1e-12);  // the geometric middle
  EXPECT_NEAR(ZoomDistance(150, 250), 30, 1e-12);                  // 100 steps below any maximum
}

// One channel at 200 is enough for black labels, while 199 in all three is not, so neither the sum
// nor the average decides.
TEST(TrackerRules, LabelColour) {
  EXPECT_TRUE(BlackLabels(210, 10, 10));
  EXPECT_TRUE(BlackLabels(0, 0, 200));
  EXPECT_FALSE(BlackLabels(199, 199, 199));
  EXPECT_FALSE(BlackLabels(0, 0, 0));
}

TEST(TrackerRules, AnglesText) {
  EXPECT_EQ(AnglesText({1.5, -2.25, 180}),
            wxString(L"roll: 1.50\u00B0  pitch: -2.25\u00B0  yaw: 180.00\u00B0"));
  // Two decimals are rounded, not cut: -0.006 shows as -0.01, and -179.999 as -180.00.
  EXPECT_EQ(AnglesText({0.004, -0.006, -179.999}),
            wxString(L"roll: 0.00\u00B0  pitch: -0.01\u00B0  yaw: -180.00\u00B0"));
}

TEST(TrackerRules, RearrangedOrder) {
  const std::vector<unsigned> keys{4, 7, 9};
  // A hidden entry is stored as the complement of its index, ~1 being -2, so index 0 can be marked
  // hidden too, as -1.
  EXPECT_EQ(RearrangeOrder({false, true, false}), (std::vector<int>{0, -2, 2}));
  // Moved and hidden.
  NodeOrder order = FromRearranged({2, ~0, 1}, keys, {"a", "b", "c"});
  // Entry 2 picks key 9, ~0 picks key 4 and hides it, and 1 picks key 7; the flags follow the new
  // order, not the old one.
  EXPECT_EQ(order.keys, (std::vector<unsigned>{9, 4, 7}));
  EXPECT_EQ(order.hidden, (std::vector<bool>{false, true, false}));
  // Equal labels map to the later key.
  order = FromRearranged({0, 1, 2}, keys, {"5", "5", "6"});
  EXPECT_EQ(order.keys, (std::vector<unsigned>{7, 7, 9}));
}

}  // namespace velmora::tracker_rules_test
