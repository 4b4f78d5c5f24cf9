// The V3D export settings' rules: the owner, the time signals' start times
// and the merged file's name, checked only while merging names a file of its
// own.

#include <gtest/gtest.h>

#include "wx/exportsettings/V3DSettingsRules.h"

namespace velmora::v3d_settings_rules_test {

// Exponents are accepted, so "1e3" is 1000, but the whole text must be used up: "2.5s" fails.
// "inf" and "nan" are listed because common number parsers read them as valid doubles, so they
// have to be refused separately.
TEST(V3dStartTime, ADecimalNumberOfZeroOrMore) {
  const struct {
    const char* text;
    bool valid;
    double value;
  } cases[] = {
      {"0", true, 0},     {"2.5", true, 2.5}, {"1e3", true, 1000}, {"-1", false, 0},
      {"-0.5", false, 0}, {"abc", false, 0},  {"", false, 0},      {"2.5s", false, 0},
      {"inf", false, 0},  {"nan", false, 0},
  };
  for (const auto& c : cases) {
    const auto time = ParseStartTime(c.text);
    EXPECT_EQ(time.has_value(), c.valid) << c.text;
    if (time) {
      EXPECT_DOUBLE_EQ(*time, c.value) << c.text;
    }
  }
}

// The owner isn't trimmed before the check, so a single space is enough.
TEST(V3dOwner, AnythingButEmpty) {
  EXPECT_TRUE(IsValidOwner("GLOBAL"));
  EXPECT_TRUE(IsValidOwner(" "));
  EXPECT_FALSE(IsValidOwner(""));
}

// What counts is the text after the last point. ".hidden" passes because "hidden" follows it,
// while "a.b." fails although its earlier point is followed by a letter. A name without a point is
// fine. Slash and backslash are among the refused characters, so the name can't carry a folder.
TEST(V3dMergeName, ANameWithSomethingAfterItsLastPointAndNoForbiddenCharacter) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"merged", true},     {"merged.vmlog", true}, {"a.b.c", true}, {".hidden", true},
      {"x.", false},        {"a.b.", false},        {"", false},     {"a:b", false},
      {"a/b.vmlog", false}, {"a\\b", false},        {"a*b", false},  {"a?b", false},
      {"a\"b", false},      {"a<b", false},         {"a>b", false},  {"a|b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidMergeName(c.name), c.valid) << c.name;
}

// All four combinations are listed; the name matters only when the first flag is set and the
// second is clear.
TEST(V3dMergeName, CheckedOnlyWhileMergingNamesAFileOfItsOwn) {
  EXPECT_TRUE(MergeNameChecked(true, false));
  EXPECT_FALSE(MergeNameChecked(true, true));
  EXPECT_FALSE(MergeNameChecked(false, false));
  EXPECT_FALSE(MergeNameChecked(false, true));
}

}  // namespace velmora::v3d_settings_rules_test
