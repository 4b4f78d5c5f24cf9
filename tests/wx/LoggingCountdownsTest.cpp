/*
 * Tests the countdowns behind timed logging on a clock set by hand, then the record menu's
 * conversions between seconds, labels and typed times. A single Step call moves all countdowns and
 * returns what is due. Store countdowns lose one per step whatever the clock says, while file and
 * flash timers compare a fixed end time with the clock. The tests therefore set a second, take a
 * step, and compare both the returned step and what is still pending.
 */
#include "wx/LoggingCountdowns.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Readable failures.
void PrintTo(const FlashTimerKey& key, std::ostream* out) {
  *out << key.node << "@" << key.port.utf8_string();
}
// GoogleTest finds these printers through the namespace of the argument's type, so they stand
// outside the test namespace. A timer prints as "3@/dev/ttyUSB0:1": node, port, seconds left.
void PrintTo(const FlashTimerLeft& timer, std::ostream* out) {
  PrintTo(timer.key, out);
  *out << ":" << timer.left;
}

namespace velmora::logging_countdowns_test {

using Keys = std::vector<FlashTimerKey>;
using Lefts = std::vector<FlashTimerLeft>;
using Entries = std::vector<StoreConfigCountdown>;
constexpr uint32_t kBroadcast = LoggingCountdowns::kBroadcast;

// Countdowns on a clock the test sets by hand.
struct Countdowns {
  // Timers started before the first StepAt count from second 1000, so one of 5 seconds ends at
  // 1005.
  int64_t now = 1000;
  // The clock function reads now through this, so the object must not be copied or moved while in
  // use.
  LoggingCountdowns countdowns{[this] { return now; }};
  // Kept outside LoggingCountdowns and handed to each Step, which takes the due entries out of it.
  StoreConfigCountdowns store;
  // Sets the clock first, since Step reads it. The current port decides which file logging
  // countdown is shown, not which timers run.
  CountdownStep StepAt(int64_t second, const wxString& current = "/dev/ttyUSB0") {
    now = second;
    return countdowns.Step(store, current);
  }
};

// An entry already at 0 when a step begins is due and removed; any other loses 1. An entry started
// with 2 therefore goes 1, 0 and is due at the third step. The longest remaining time is taken
// after the decrement, so the first step gives 4 for the entry started with 5.
TEST(LoggingCountdowns, StoreCountdownsCountStepsAndPostWhenAtZero) {
  Countdowns c;
  c.store.Start("/dev/ttyUSB0", 2, 2, 0);
  // Started with 0 seconds: its store request goes out at the next step.
  c.store.Start("/dev/ttyUSB0", 3, 0, 1);
  c.store.Start("/dev/ttyUSB1", 2, 5, 0);
  struct Want {
    Entries due;
    uint32_t longest;
    Entries left;
  };
  const Want steps[] = {
      {{{"/dev/ttyUSB0", 3, 0, 1}}, 4, {{"/dev/ttyUSB0", 2, 1, 0}, {"/dev/ttyUSB1", 2, 4, 0}}},
      {{}, 3, {{"/dev/ttyUSB0", 2, 0, 0}, {"/dev/ttyUSB1", 2, 3, 0}}},
      {{{"/dev/ttyUSB0", 2, 0, 0}}, 2, {{"/dev/ttyUSB1", 2, 2, 0}}},
      {{}, 1, {{"/dev/ttyUSB1", 2, 1, 0}}},
      // The last second shows no message any more.
      {{}, 0, {{"/dev/ttyUSB1", 2, 0, 0}}},
      {{{"/dev/ttyUSB1", 2, 0, 0}}, 0, {}},
  };
  // They count steps, not seconds: the clock stands still.
  int n = 0;
  for (const Want& want : steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    // The same second every time, which shows that the steps alone move these entries.
    const CountdownStep step = c.StepAt(1000);
    EXPECT_EQ(step.storeDue, want.due);
    EXPECT_EQ(step.storeSeconds, want.longest);
    EXPECT_EQ(c.store.Entries(), want.left);
  }
}

// End times are fixed at the start: 1000 + 3 = 1003 for the first port and 1001 for the second. A
// port runs out whichever port is current, and a current port without a timer shows -1.
TEST(LoggingCountdowns, FileLoggingEndsPerPortAndShowsTheCurrentPortsCountdown) {
  Countdowns c;
  c.countdowns.StartFileLog("/dev/ttyUSB0", 3);
  c.countdowns.StartFileLog("/dev/ttyUSB1", 1);
  struct Want {
    int64_t second;
    const char* current;
    int32_t countdown;
    std::vector<wxString> expired;
  };
  const Want steps[] = {
      {1000, "/dev/ttyUSB0", 3, {}},
      // Another port selected: its countdown, none when it has no end time.
      {1000, "/dev/ttyUSB1", 1, {}},
      {1000, "", -1, {}},
      {1001, "/dev/ttyUSB0", 2, {"/dev/ttyUSB1"}},
      {1002, "/dev/ttyUSB1", -1, {}},
      // The last second hides the countdown and stops logging.
      {1003, "/dev/ttyUSB0", 0, {"/dev/ttyUSB0"}},
      {1004, "/dev/ttyUSB0", -1, {}},
  };
  for (const Want& want : steps) {
    SCOPED_TRACE(std::to_string(want.second) + " " + want.current);
    const CountdownStep step = c.StepAt(want.second, want.current);
    EXPECT_EQ(step.countdown, want.countdown);
    EXPECT_EQ(step.fileExpired, want.expired);
    // The window stops the logging, which still finds the timer pending,
    // then forgets the port.
    for (const wxString& port : step.fileExpired) {
      // The result tells whether a timer was pending. With false the timer is kept, so the second
      // call still finds it and removes it.
      EXPECT_TRUE(c.countdowns.StopFileLog(port, false));
      EXPECT_TRUE(c.countdowns.StopFileLog(port, true));
    }
  }
  EXPECT_FALSE(c.countdowns.HasFileLog("/dev/ttyUSB0"));
  EXPECT_FALSE(c.countdowns.HasFileLog("/dev/ttyUSB1"));
}

// With nothing started there is no timer to find, hence the first false. The restart moves the end
// from 1030 to 1090, so second 1010 shows 80; the old end would show 20.
TEST(LoggingCountdowns, StoppingFileLoggingForgetsOnlyWhenAsked) {
  Countdowns c;
  EXPECT_FALSE(c.countdowns.StopFileLog("/dev/ttyUSB0", true));
  c.countdowns.StartFileLog("/dev/ttyUSB0", 30);
  EXPECT_TRUE(c.countdowns.StopFileLog("/dev/ttyUSB0", false));
  EXPECT_TRUE(c.countdowns.HasFileLog("/dev/ttyUSB0"));
  // A restart replaces the end time.
  c.countdowns.StartFileLog("/dev/ttyUSB0", 90);
  EXPECT_EQ(c.StepAt(1010).countdown, 80);
  EXPECT_TRUE(c.countdowns.StopFileLog("/dev/ttyUSB0", true));
  EXPECT_FALSE(c.countdowns.HasFileLog("/dev/ttyUSB0"));
  EXPECT_EQ(c.StepAt(1011).countdown, -1);
}

// One node on two ports runs two timers: each port's timed flash logging is
// stopped on its own port when its own time is up.
TEST(LoggingCountdowns, OneNodeOnTwoPortsKeepsTwoTimers) {
  // The timers end at 1005 and 1002. Each is reported a last time when it reaches 0 and is then
  // gone, so the step at 1006 reports nothing.
  Countdowns c;
  EXPECT_FALSE(c.countdowns.StartFlashLog("/dev/ttyUSB1", 3, 5).restarted);
  EXPECT_FALSE(c.countdowns.StartFlashLog("/dev/ttyUSB0", 3, 2).restarted);
  // Sorted by node and then port, although the timer on the second port was started first.
  EXPECT_EQ(c.countdowns.FlashTimers(), (Keys{{3, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB1"}}));
  EXPECT_EQ(c.StepAt(1001).flash, (Lefts{{{3, "/dev/ttyUSB0"}, 1}, {{3, "/dev/ttyUSB1"}, 4}}));
  EXPECT_EQ(c.StepAt(1002).flash, (Lefts{{{3, "/dev/ttyUSB0"}, 0}, {{3, "/dev/ttyUSB1"}, 3}}));
  EXPECT_EQ(c.countdowns.FlashTimers(), (Keys{{3, "/dev/ttyUSB1"}}));
  EXPECT_EQ(c.StepAt(1005).flash, (Lefts{{{3, "/dev/ttyUSB1"}, 0}}));
  EXPECT_EQ(c.countdowns.FlashTimers(), Keys{});
  EXPECT_EQ(c.StepAt(1006).flash, Lefts{});
}

// The timers end at 1004, 1001, 1003 and 1002. At second 1004 the ones already past show a
// negative rest, for example 1001 - 1004 = -3 for node 9 on the second port. The broadcast timer
// comes last although it was started first.
TEST(LoggingCountdowns, FlashTimersAreWalkedInNodeOrder) {
  Countdowns c;
  c.countdowns.StartFlashLog("/dev/ttyUSB0", kBroadcast, 4);
  c.countdowns.StartFlashLog("/dev/ttyUSB1", 9, 1);
  c.countdowns.StartFlashLog("/dev/ttyUSB1", 2, 3);
  c.countdowns.StartFlashLog("/dev/ttyUSB0", 9, 2);
  // A late step: every timer shows 0 or less and is stopped.
  EXPECT_EQ(c.StepAt(1004).flash, (Lefts{{{2, "/dev/ttyUSB1"}, -1},
                                         {{9, "/dev/ttyUSB0"}, -2},
                                         {{9, "/dev/ttyUSB1"}, -3},
                                         {{kBroadcast, "/dev/ttyUSB0"}, 0}}));
  EXPECT_EQ(c.countdowns.FlashTimers(), Keys{});
}

TEST(LoggingCountdowns, ABroadcastTimerReplacesOnlyItsOwnPortsTimers) {
  Countdowns c;
  c.countdowns.StartFlashLog("/dev/ttyUSB0", 7, 60);
  c.countdowns.StartFlashLog("/dev/ttyUSB0", 5, 60);
  c.countdowns.StartFlashLog("/dev/ttyUSB1", kBroadcast, 60);
  c.countdowns.StartFlashLog("/dev/ttyUSB1", 5, 60);
  // Replaced timers are returned in node order, 5 before 7, not in the order they were started.
  // The timers on the other port stay.
  auto start = c.countdowns.StartFlashLog("/dev/ttyUSB0", kBroadcast, 30);
  EXPECT_EQ(start.replaced, (Keys{{5, "/dev/ttyUSB0"}, {7, "/dev/ttyUSB0"}}));
  EXPECT_EQ(
      c.countdowns.FlashTimers(),
      (Keys{{5, "/dev/ttyUSB1"}, {kBroadcast, "/dev/ttyUSB0"}, {kBroadcast, "/dev/ttyUSB1"}}));
  // Again: the earlier broadcast timer is the one replaced.
  start = c.countdowns.StartFlashLog("/dev/ttyUSB0", kBroadcast, 20);
  EXPECT_EQ(start.replaced, (Keys{{kBroadcast, "/dev/ttyUSB0"}}));
  // An earlier broadcast timer counts as replaced, not as restarted.
  EXPECT_FALSE(start.restarted);
  // A node's timer of the other port restarts; the same node here starts.
  EXPECT_TRUE(c.countdowns.StartFlashLog("/dev/ttyUSB1", 5, 10).restarted);
  EXPECT_FALSE(c.countdowns.StartFlashLog("/dev/ttyUSB0", 5, 10).restarted);
  // Also shows that a node timer started after a broadcast timer leaves that one running: at
  // second 1010 it has 10 of its 20 seconds left.
  EXPECT_EQ(c.StepAt(1010).flash, (Lefts{{{5, "/dev/ttyUSB0"}, 0},
                                         {{5, "/dev/ttyUSB1"}, 0},
                                         {{kBroadcast, "/dev/ttyUSB0"}, 10},
                                         {{kBroadcast, "/dev/ttyUSB1"}, 50}}));
}

TEST(LoggingCountdowns, CancelByPortAndNode) {
  const struct {
    const char* name;
    // An empty port matches every port.
    wxString port;
    // The value -1 matches every node. The type is wider than the uint32_t node numbers, so no
    // node can be mistaken for it.
    int64_t node;
    Keys removed;
  } cases[] = {
      {"one node of one port", "/dev/ttyUSB0", 3, {{3, "/dev/ttyUSB0"}}},
      {"every node of a port", "/dev/ttyUSB1", -1, {{3, "/dev/ttyUSB1"}, {4, "/dev/ttyUSB1"}}},
      {"a node on every port", "", 3, {{3, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB1"}}},
      {"everything",
       "",
       -1,
       {{3, "/dev/ttyUSB0"},
        {3, "/dev/ttyUSB1"},
        {4, "/dev/ttyUSB1"},
        {kBroadcast, "/dev/ttyUSB0"}}},
      {"a node without a timer", "/dev/ttyUSB0", 4, {}},
      {"a port without timers", "/dev/ttyUSB2", -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Countdowns t;
    t.countdowns.StartFlashLog("/dev/ttyUSB0", kBroadcast, 9);
    // Started in reverse so that the expected lists, which go by node, cannot match by starting
    // order alone.
    for (uint32_t node : {4u, 3u}) t.countdowns.StartFlashLog("/dev/ttyUSB1", node, 9);
    t.countdowns.StartFlashLog("/dev/ttyUSB0", 3, 9);
    const Keys before = t.countdowns.FlashTimers();
    EXPECT_EQ(t.countdowns.CancelFlashLog(c.port, c.node), c.removed);
    // The list of removed keys alone would not reveal a further timer lost without being reported,
    // so the remaining number is checked too.
    EXPECT_EQ(t.countdowns.FlashTimers().size(), before.size() - c.removed.size());
  }
}

// Position 3 is the item without a timer and 4 to 6 are the fixed times of 30, 60 and 300 seconds.
// Other durations, 0 included, go to position 7 and are the only ones with a label: 3725 = 3600 +
// 2 * 60 + 5 gives "Custom (01:02:05)". Without the timer the seconds have no effect.
TEST(RecordMenu, TimerChoiceFollowsTheSettings) {
  const struct {
    bool useTimer;
    int32_t seconds;
    int position;
    const char* customLabel;
  } cases[] = {
      {false, 30, 3, ""},
      {false, 90, 3, ""},
      {true, 30, 4, ""},
      {true, 60, 5, ""},
      {true, 300, 6, ""},
      {true, 90, 7, "Custom (00:01:30)"},
      {true, 3725, 7, "Custom (01:02:05)"},
      {true, 0, 7, "Custom (00:00:00)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.useTimer) + " " + std::to_string(c.seconds));
    const RecordTimerItem item = RecordTimerChoice(c.useTimer, c.seconds);
    EXPECT_EQ(item.position, c.position);
    EXPECT_EQ(item.customLabel, c.customLabel);
  }
}

TEST(RecordMenu, ItemsActByTheirLabels) {
  using Kind = RecordMenuAction::Kind;
  const struct {
    const char* label;
    Kind kind;
    bool useTimer;
    int32_t seconds;
  } cases[] = {
      {"Log to File...", Kind::ShowFilePage, false, 0},
      {"Log to Flash...", Kind::ShowFlashPage, false, 0},
      {"No timer", Kind::SetTimer, false, 0},
      {"30 sec", Kind::SetTimer, true, 30},
      {"1 min", Kind::SetTimer, true, 60},
      {"5 min", Kind::SetTimer, true, 300},
      {"Custom (00:01:30)", Kind::SetTimer, true, 90},
      {"Custom (01:02:05)", Kind::SetTimer, true, 3725},
      // The plain label, or a duration that does not read, gives 30 seconds.
      {"Custom", Kind::SetTimer, true, 30},
      {"Custom (00:xx:30)", Kind::SetTimer, true, 30},
      {"Custom (00:01)", Kind::SetTimer, true, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RecordMenuAction action = RecordMenuChoice(c.label);
    EXPECT_EQ(action.kind, c.kind);
    // The page items set no timer, so the remaining columns of their rows are not compared.
    if (c.kind != Kind::SetTimer) continue;
    EXPECT_EQ(action.useTimer, c.useTimer);
    if (c.useTimer) {
      EXPECT_EQ(action.timerSeconds, c.seconds);
    }
  }
}

// What the user may type for the custom item's recording time.
TEST(RecordMenu, TypedRecordingTimes) {
  // Fields count from the right as seconds, minutes and hours, so "2:30" is 2 * 60 + 30 = 150.
  // Only the leading field may go past 59: "90" and "100:00:00" are read, "1:60" is not. A total
  // of zero is refused, and so is "9999999:00:00", whose 35999996400 seconds do not fit in
  // int32_t.
  const struct {
    const char* text;
    std::optional<int32_t> seconds;
  } cases[] = {
      {"00:02:30", 150},
      {"2:30", 150},
      {"90", 90},
      {" 1:00:00 ", 3600},
      {"100:00:00", 360000},
      {"0:0:1", 1},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"00:00:00", std::nullopt},
      {"1:60", std::nullopt},
      {"1:00:75", std::nullopt},
      {"1::30", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"abc", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"9999999:00:00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadRecordingTime(c.text), c.seconds);
  }
}

// The custom label the refresh writes reads back as the same duration.
TEST(RecordMenu, CustomLabelReadsBack) {
  // None of these is 30, 60 or 300, because a fixed time leaves the custom label empty and there
  // would be nothing to read back. The largest, 86399, is written as 23:59:59.
  for (int32_t seconds : {1, 45, 90, 3599, 3725, 86399}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(RecordMenuChoice(RecordTimerChoice(true, seconds).customLabel).timerSeconds, seconds);
  }
}

}  // namespace velmora::logging_countdowns_test
