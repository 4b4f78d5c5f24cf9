// The scheduler page's rules: the wake-up interval fits the six bits it
// travels in, the duration and the reboot channel a byte each, and every
// refused field is named once.

#include "wx/expert/ExpertSchedulerRules.h"

#include <gtest/gtest.h>

namespace velmora::expert_scheduler_rules_test {

// Each row pairs three texts, in the order interval, duration, reboot channel, with the marks and
// message lines the reader must return. The limits are 2^6 - 1 = 63 for the interval and 2^8 - 1 =
// 255 for the other two, so the rows sit on each limit and one past it.
TEST(ExpertSchedulerRules, EachNumberWithinTheBitsItTravelsIn) {
  const wxString line = "Invalid Scheduler value!\n";
  const struct {
    const char* what;
    SchedulerTexts texts;
    bool valid;
    FieldMark interval, duration, reboot;
    wxString lines;
  } cases[] = {
      {"the largest of each",
       {"63", "255", "255"},
       true,
       FieldMark::Default,
       FieldMark::Default,
       FieldMark::Default,
       ""},
      {"the smallest of each",
       {"0", "0", "0"},
       true,
       FieldMark::Default,
       FieldMark::Default,
       FieldMark::Default,
       ""},
      {"an interval of 64",
       {"64", "255", "255"},
       false,
       FieldMark::Rejected,
       FieldMark::Default,
       FieldMark::Default,
       line},
      {"a duration of 256",
       {"63", "256", "255"},
       false,
       FieldMark::Default,
       FieldMark::Rejected,
       FieldMark::Default,
       line},
      {"a reboot channel of 256",
       {"63", "255", "256"},
       false,
       FieldMark::Default,
       FieldMark::Default,
       FieldMark::Rejected,
       line},
      {"three bad texts, three lines",
       {"", "-1", "ten"},
       false,
       FieldMark::Rejected,
       FieldMark::Rejected,
       FieldMark::Rejected,
       line + line + line},
      {"text behind a number",
       {"5 min", "10", "255"},
       false,
       FieldMark::Rejected,
       FieldMark::Default,
       FieldMark::Default,
       line},
  };
  for (const auto& c : cases) {
    // The trace adds the row's description to a failure below, since the expectations themselves
    // do not name the row.
    SCOPED_TRACE(c.what);
    const SchedulerPageRead read = ReadSchedulerPage(c.texts);
    EXPECT_EQ(read.valid, c.valid);
    EXPECT_EQ(read.intervalMark, c.interval);
    EXPECT_EQ(read.durationMark, c.duration);
    EXPECT_EQ(read.rebootChannelMark, c.reboot);
    // One line is expected per refused field, joined with nothing between them: an interval of 64
    // gives one line, three bad texts give three.
    EXPECT_EQ(read.lines, c.lines);
  }
  // The table compares marks and lines only, so the parsed numbers are checked here; three
  // different values make a mix-up of the fields show.
  const SchedulerPageRead read = ReadSchedulerPage({"63", "30", "255"});
  EXPECT_EQ(read.interval, 63);
  EXPECT_EQ(read.duration, 30);
  EXPECT_EQ(read.rebootChannel, 255);
}

}  // namespace velmora::expert_scheduler_rules_test
