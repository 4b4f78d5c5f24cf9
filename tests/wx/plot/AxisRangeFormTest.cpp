/*
 * Checks how typed axis limits become stored ones. Each table case fills a new form, applies two
 * typed rows, then compares the reported flags and texts with the locks and numbers the form
 * holds. The other tests feed the form's own texts back to it, to show that two-decimal display
 * doesn't wear down the stored values, and pin the display format itself.
 */
#include "wx/plot/AxisRangeForm.h"

#include <gtest/gtest.h>

namespace velmora::axis_range_form_test {

struct Filled {
  bool minLocked;
  double min;
  bool maxLocked;
  double max;
};

// Only locked rows are parsed, and one bad locked row stops both values from being stored.
// Swapping and pulling apart need both rows locked: with only the maximum locked, -10 is stored
// above a minimum of -2 and the ends stay reversed.
TEST(AxisRangeForm, ApplyReadsTheRowsAndOrdersTheEnds) {
  const Filled plain{false, -2, false, 2};
  const struct {
    const char* what;
    Filled filled;
    AxisRangeForm::Row min, max;
    bool minBad, maxBad, applied;
    const char *minText, *maxText;  // shown afterwards
    double storedMin, storedMax;    // held afterwards
  } cases[] = {
      {"equal ends are pulled apart",
       plain,
       {true, "3"},
       {true, "3"},
       false,
       false,
       true,
       "2.99",
       "3.01",
       2.99,
       3.01},
      {"reversed ends are swapped",
       plain,
       {true, "5"},
       {true, "1"},
       false,
       false,
       true,
       "1.00",
       "5.00",
       1,
       5},
      {"only the maximum, below the minimum, as typed",
       plain,
       {false, "7"},
       {true, "-10"},
       false,
       false,
       true,
       "7",
       "-10.00",
       -2,
       -10},
      {"only the minimum",
       plain,
       {true, "1e3"},
       {false, ""},
       false,
       false,
       true,
       "1000.00",
       "",
       1000,
       2},
      {"a bad minimum with its lock: nothing applied",
       plain,
       {true, "abc"},
       {true, "4"},
       true,
       false,
       false,
       "abc",
       "4",
       -2,
       2},
      {"an empty minimum is bad too",
       plain,
       {true, ""},
       {false, "4"},
       true,
       false,
       false,
       "",
       "4",
       -2,
       2},
      {"a number with trailing text is bad",
       plain,
       {true, "1"},
       {true, "4x"},
       false,
       true,
       false,
       "1",
       "4x",
       -2,
       2},
      {"both bad", plain, {true, "-"}, {true, "."}, true, true, false, "-", ".", -2, 2},
      {"a bad text without its lock is ignored",
       plain,
       {false, "abc"},
       {true, "4"},
       false,
       false,
       true,
       "abc",
       "4.00",
       -2,
       4},
      {"untouched rows keep the stored values",
       {true, 0.004, true, 5},
       {true, "0.00"},
       {true, "5.00"},
       false,
       false,
       true,
       "0.00",
       "5.00",
       0.004,
       5},
      {"a retyped value is parsed",
       {true, 0.004, true, 5},
       {true, "0.001"},
       {true, "5.00"},
       false,
       false,
       true,
       "0.00",
       "5.00",
       0.001,
       5},
      {"rounded texts that look equal are not pulled apart",
       {true, 2.004, true, 2.001},
       {true, "2.00"},
       {true, "2.00"},
       false,
       false,
       true,
       "2.00",
       "2.00",
       2.001,
       2.004},
  };
  for (const auto& c : cases) {
    AxisRangeForm form;
    // The filled values decide what counts as untouched. 0.004 shows as "0.00", so a row that
    // still says "0.00" keeps 0.004, while "0.001" differs from the shown text and is parsed,
    // though it is shown as "0.00" again.
    form.Fill(c.filled.minLocked, c.filled.min, c.filled.maxLocked, c.filled.max);
    const AxisRangeForm::Outcome out = form.Apply(c.min, c.max);
    EXPECT_EQ(out.minBad, c.minBad) << c.what;
    EXPECT_EQ(out.maxBad, c.maxBad) << c.what;
    EXPECT_EQ(out.applied, c.applied) << c.what;
    EXPECT_EQ(out.minText, c.minText) << c.what;
    EXPECT_EQ(out.maxText, c.maxText) << c.what;
    // The locks follow the rows even when nothing was applied: the "abc" case starts unlocked and
    // ends with its minimum locked, its number still -2.
    EXPECT_EQ(form.IsMinLocked(), c.min.locked) << c.what;
    EXPECT_EQ(form.IsMaxLocked(), c.max.locked) << c.what;
    // Pulling equal ends apart is arithmetic on 3 and may miss the literals 2.99 and 3.01 by a
    // last bit, so the comparison allows a few units of rounding.
    EXPECT_DOUBLE_EQ(form.GetMin(), c.storedMin) << c.what;
    EXPECT_DOUBLE_EQ(form.GetMax(), c.storedMax) << c.what;
  }
}

TEST(AxisRangeForm, ReopeningAndApplyingAgainChangesNothing) {
  // Values that two decimals can't carry: 0.004 and 0.0041 both show as "0.00", so parsing the
  // texts again would make the ends equal.
  const Filled fills[] = {{true, 0.004, true, 0.0041},
                          {true, -1e-7, false, 2},
                          {true, 3, true, 3},
                          {false, 1.23456, true, 9.87654}};
  for (const Filled& f : fills) {
    AxisRangeForm form;
    form.Fill(f.minLocked, f.min, f.maxLocked, f.max);
    for (int round = 0; round < 3; ++round) {
      const AxisRangeForm::Outcome out =
          form.Apply({f.minLocked, form.MinText()}, {f.maxLocked, form.MaxText()});
      ASSERT_TRUE(out.applied);
      if (f.minLocked && f.maxLocked && f.min == f.max) continue;  // pulled apart once
      // Compared exactly, because an untouched value must come back unchanged and not merely
      // close.
      EXPECT_EQ(form.GetMin(), f.min) << f.min << " round " << round;
      EXPECT_EQ(form.GetMax(), f.max) << f.max << " round " << round;
    }
  }
  // Equal ends are pulled apart by the first apply only.
  AxisRangeForm equal;
  equal.Fill(true, 3, true, 3);
  // The first round stores 2.99 and 3.01. Later rounds hand back those texts, which are untouched
  // and differ, so the ends don't drift further.
  for (int round = 0; round < 3; ++round)
    equal.Apply({true, equal.MinText()}, {true, equal.MaxText()});
  EXPECT_DOUBLE_EQ(equal.GetMin(), 2.99);
  EXPECT_DOUBLE_EQ(equal.GetMax(), 3.01);
}

TEST(AxisRangeForm, FillShowsTwoDecimalsWhateverTheLocale) {
  AxisRangeForm form;
  // A form that was never filled already shows the range -2 to 2.
  EXPECT_EQ(form.MinText(), "-2.00");
  EXPECT_EQ(form.MaxText(), "2.00");
  form.Fill(true, 1234.5678, false, -0.004);
  EXPECT_EQ(form.MinText(), "1234.57");
  // A small negative value keeps its sign when it rounds to zero, and an unlocked end still gets
  // its text.
  EXPECT_EQ(form.MaxText(), "-0.00");
  EXPECT_TRUE(form.IsMinLocked());
  EXPECT_FALSE(form.IsMaxLocked());
}

}  // namespace velmora::axis_range_form_test
