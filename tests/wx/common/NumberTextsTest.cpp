/*
 * Checks reading the number out of a name and writing a double as short text. The cases sit in
 * tables, and a failing row prints its input.
 */
#include "wx/common/NumberTexts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>

namespace velmora::number_texts_test {

// -1 doubles as "no number" and also covers a value beyond 32 bits. A sign counts in "x-5", but
// "a12-3" gives 12, not -3.
TEST(NumberTexts, TrailingNumber) {
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {
      {"/dev/ttyUSB12", 12},
      {"node7.vmlog", 7},
      {"port", -1},
      {"x-5", -5},
      {"a12-3", 12},
      {"a--", -1},
      {"+4", 4},
      {"99999999999", -1},
      {"-2147483648", INT32_MIN},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetTrailingNumber(c.text), c.number) << c.text;
}

// Eight decimals are kept, then trailing zeros go: 0.000000004 rounds to 0, and its negative keeps
// the sign as "-0".
TEST(NumberTexts, DoubleToStringDropsTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "1.5"},
      {2.0, "2"},
      {12.30, "12.3"},
      {100.0, "100"},
      {0.000000004, "0"},
      {-0.000000004, "-0"},
      {123456.789, "123456.789"},
      {-2.5, "-2.5"},
      {INFINITY, "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleToString(c.value), c.text) << c.value;
}

// The texts go back into fields that read "." only, so a decimal-comma locale
// (as the toolkit may set) must not reach them.
TEST(NumberTexts, DoubleToStringKeepsThePointInACommaLocale) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh generates it)";
  const wxString half = DoubleToString(0.5);
  const wxString rate = DoubleToString(33.333333333);
  // The locale is process-wide, so it goes back before the checks.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(half, "0.5");
  EXPECT_EQ(rate, "33.33333333");
}

}  // namespace velmora::number_texts_test
