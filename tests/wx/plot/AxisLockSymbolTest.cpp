#include "wx/plot/AxisLockSymbol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>

#include "wx/plot/PlotTicks.h"

namespace velmora::axis_lock_symbol_test {

TEST(AxisLockSymbol, IsOneCharacter) {
  ASSERT_EQ(std::wcslen(LockSymbol), 1u);
  EXPECT_EQ(static_cast<uint32_t>(LockSymbol[0]), 0x1F512u);
  // What the plot scales draw is this same character.
  EXPECT_EQ(PlotLockSymbol().length(), 1u);
  EXPECT_EQ(PlotLockSymbol(), wxString(LockSymbol));
}

}  // namespace velmora::axis_lock_symbol_test
