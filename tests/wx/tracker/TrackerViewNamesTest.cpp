/*
 * Checks the table of view names and the lookup by mode number, including numbers just outside and
 * far outside the table.
 */
#include "wx/tracker/TrackerViewNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace velmora::tracker_view_names_test {

TEST(TrackerViewNames, TheModesInOrder) {
  EXPECT_EQ(std::vector<std::wstring>(TrackerViewNames.begin(), TrackerViewNames.end()),
            (std::vector<std::wstring>{L"Normal", L"Model", L"AlongSide", L"Arm", L"Body"}));
}

TEST(TrackerViewNames, TrackerViewNameOutsideTheModesIsUnknown) {
  const struct {
    int mode;
    const wchar_t* name;
  } cases[] = {{0, L"Normal"},   {2, L"AlongSide"},  {4, L"Body"},           {5, L"Unknown"},
               {-1, L"Unknown"}, {1000, L"Unknown"}, {INT32_MIN, L"Unknown"}};
  // The expected name is a pointer, so the conversion to std::wstring makes the comparison one of
  // text, not of addresses.
  for (const auto& c : cases) EXPECT_EQ(std::wstring(TrackerViewName(c.mode)), c.name) << c.mode;
}

}  // namespace velmora::tracker_view_names_test
