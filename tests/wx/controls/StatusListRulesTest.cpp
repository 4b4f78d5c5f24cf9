#include "wx/controls/StatusListRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmora::status_list_rules_test {

using namespace status_list_rules;

TEST(StatusListRules, NewRowsFollowOnlyAViewAtTheEnd) {
  const struct {
    long top, rows, perPage;
    bool follows;
  } cases[] = {
      {0, 0, 10, true},                      // empty list
      {0, 5, 10, true},                      // fewer rows than a page
      {40, 50, 10, true},                    // last page in view
      {39, 50, 10, true},                    // one row short of the end still follows
      {38, 50, 10, false},                   // scrolled up
      {0, 50, 10, false},  {0, 1, 0, true},  // a view without room
  };
  for (const auto& c : cases)
    EXPECT_EQ(FollowsEnd(c.top, c.rows, c.perPage), c.follows)
        << c.top << " " << c.rows << " " << c.perPage;
}

TEST(StatusListRules, ArrivalOrderInBothDirections) {
  std::vector<long> arrivals = {3, 1, 4, 2};
  std::sort(arrivals.begin(), arrivals.end(),
            [](long a, long b) { return CompareArrival(a, b, 1) < 0; });
  EXPECT_EQ(arrivals, (std::vector<long>{1, 2, 3, 4}));
  std::sort(arrivals.begin(), arrivals.end(),
            [](long a, long b) { return CompareArrival(a, b, 0) < 0; });
  EXPECT_EQ(arrivals, (std::vector<long>{4, 3, 2, 1}));
  EXPECT_EQ(CompareArrival(7, 7, 1), 0);
  EXPECT_EQ(CompareArrival(7, 7, 0), 0);
}

TEST(StatusListRules, LinesEndWithLineFeedsOnly) {
  EXPECT_EQ(LinesText({}), "");
  EXPECT_EQ(LinesText({{"10:00:00", "started"}, {"10:00:01", ""}}),
            "10:00:00\tstarted\n10:00:01\t\n");
  EXPECT_EQ(LinesText({{"", "a\tb"}}), "\ta\tb\n");
}

// The message column fills what the other columns leave, never less than
// its fit, and keeps a width the user dragged it to.
TEST(StatusListRules, MessageColumnTakesTheRestOrTheUsersWidth) {
  const struct {
    int client, others, fitted, user, width;
  } cases[] = {
      {800, 150, 70, 0, 650},    // the rest of the width
      {200, 150, 70, 0, 70},     // a narrow list: the fit, scrolled sideways
      {800, 150, 900, 0, 900},   // a message wider than the list
      {800, 150, 70, 300, 300},  // the user's width, narrower than the rest
      {400, 150, 70, 900, 900},  // and wider
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_list_rules::MessageColumnWidth(c.client, c.others, c.fitted, c.user), c.width)
        << c.client << " " << c.others << " " << c.fitted << " " << c.user;
  }
}

}  // namespace velmora::status_list_rules_test
