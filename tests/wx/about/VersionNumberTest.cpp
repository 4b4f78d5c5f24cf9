#include "wx/about/VersionNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::version_number_test {

// Texts as the library, nodes and the update document give them.
TEST(VersionNumber, FromText) {
  const struct {
    const wchar_t* text;
    VersionNumber version;
  } cases[] = {
      {L"3.7.1.4 (main-0a1b2c3d)", {3, 7, 1, 4}},  // the library's text
      {L"v3.7.1.4-rc", {3, 7, 1, 4}},
      {L"v1.2.3+45", {1, 2, 3, 45}},  // a node's firmware text
      {L"v2.0", {2, 0, 0, 0}},
      {L"", {0, 0, 0, 0}},
      {L"1..3", {1, 0, 3, 0}},                    // an empty part is 0
      {L"1.2.3.4+9", {1, 2, 3, 9}},               // the second piece is the build
      {L"1.2.3+", {1, 2, 3, 0}},                  // no piece after the last "+"
      {L"+7", {0, 0, 0, 7}},                      // an empty first piece
      {L"1.2.3.4.5", {1, 2, 3, 4}},               // parts beyond four are left
      {L"v1.2 beta3", {1, 23, 0, 0}},             // letters and blanks go first
      {L"-1.2", {0, 0, 0, 0}},                    // nothing before the "-"
      {L"99999999999.1", {4294967295, 1, 0, 0}},  // digits beyond 32 bits saturate
  };
  for (const auto& c : cases) EXPECT_EQ(VersionNumber::FromString(c.text), c.version) << c.text;
}

// Both ways between a version and its number of base-100 digit pairs.
TEST(VersionNumber, Numbers) {
  const struct {
    uint32_t number;
    VersionNumber version;
  } both[] = {
      {3070104, {3, 7, 1, 4}},
      {0, {0, 0, 0, 0}},
      {3080000, {3, 8, 0, 0}},
      // A floating-point logarithm counted three pairs in these (ln 10^6 /
      // ln 100 is just below 3) and gave 0.0.0.0 or 10.0.0.0.
      {1000000, {1, 0, 0, 0}},
      {10000000, {10, 0, 0, 0}},
      {99999999, {99, 99, 99, 99}},
  };
  for (const auto& c : both) {
    EXPECT_EQ(VersionNumber::FromNumber(c.number), c.version) << c.number;
    EXPECT_EQ(c.version.ToNumber(), c.number) << c.number;
  }
  const struct {
    uint32_t number;
    VersionNumber version;
  } fromNumber[] = {
      {20304, {2, 3, 4, 0}},  // the pairs from the most significant one
      {7, {7, 0, 0, 0}},
      {100, {1, 0, 0, 0}},
      {4294967295, {42, 94, 96, 72}},  // a fifth pair: the lowest is dropped
  };
  for (const auto& c : fromNumber)
    EXPECT_EQ(VersionNumber::FromNumber(c.number), c.version) << c.number;
  const struct {
    VersionNumber version;
    uint32_t number;
  } toNumber[] = {
      {{42, 94, 96, 72}, 42949672},
      {{4294, 96, 72, 95}, 4294967295},
      // Beyond 32 bits the number saturates (it was undefined).
      {{4294, 96, 72, 96}, 4294967295},
      {{4295, 0, 0, 0}, 4294967295},
      {{0, 0, 0, 4294967295}, 4294967295},
      {{4294967295, 4294967295, 4294967295, 4294967295}, 4294967295},
      {{1, 200, 0, 0}, 3000000},  // parts of 100 and more carry over
  };
  for (const auto& c : toNumber) {
    EXPECT_EQ(c.version.ToNumber(), c.number) << c.version.major << "." << c.version.minor << "."
                                              << c.version.update << "." << c.version.build;
  }
}

TEST(VersionNumber, TextAndOrder) {
  EXPECT_EQ(VersionNumber({1, 2, 3, 0}).ToString(L""), L"v1.2.3");
  EXPECT_EQ(VersionNumber({1, 2, 3, 4}).ToString(L"+"), L"v1.2.3+4");
  EXPECT_EQ(VersionNumber({1, 2, 3, 4}).ToString(L""), L"v1.2.3.4");
  EXPECT_EQ(VersionNumber({3, 8, 0, 0}).ToString(L"+"), L"v3.8.0");

  // Each part compared as an unsigned number, the first difference decides.
  EXPECT_LT(VersionNumber({1, 2, 3, 7}), VersionNumber({1, 2, 3, 8}));
  EXPECT_LT(VersionNumber({1, 9, 9, 9}), VersionNumber({2, 0, 0, 0}));
  EXPECT_LT(VersionNumber({1, 2, 3, 4}), VersionNumber({1, 2, 3, 4294967295}));
  EXPECT_EQ(VersionNumber({1, 2, 3, 0}), VersionNumber::FromString(L"v1.2.3"));
  EXPECT_FALSE(VersionNumber({1, 2, 3, 0}) < VersionNumber({1, 2, 3, 0}));
}

}  // namespace velmora::version_number_test
