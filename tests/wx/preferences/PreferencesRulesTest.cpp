// The preferences' slider scales, legend size, renderer entries and debug
// level entries, without a window.

#include "wx/preferences/PreferencesRules.h"

#include "data/DeviceInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace velmora::preferences_rules_test {

namespace rules = preferences_rules;

// Checks the conversions between stored preference values and what the controls show or accept,
// mostly through tables of input and expected result. Some go one way, such as parsing typed text
// into an optional number. Others go both ways, so a position or size is turned into a setting and
// back. The functions are called directly with plain values, without a fixture or shared state, so
// the tests do not depend on their order. The table loops name the current input with
// SCOPED_TRACE, so a failure shows which row it came from.
TEST(PreferencesRules, TheUpdateSpeedSliderDoublesTheIntervalAStep) {
  struct Case {
    int position;
    int interval;
    const char* label;
  };
  // The interval is 25 ms doubled once per position: position 3 gives 25 * 8 = 200 and position 6
  // gives 25 * 64 = 1600. Each row is also read backwards, so an exact step must return to its own
  // position.
  const Case cases[] = {{0, 25, "25ms"}, {1, 50, "50ms"}, {3, 200, "200ms"}, {6, 1600, "1600ms"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(rules::IntervalOfSpeedPosition(c.position), c.interval);
    EXPECT_EQ(rules::SpeedLabel(c.position), c.label);
    EXPECT_EQ(rules::SpeedPositionOfInterval(c.interval), c.position);
  }
}

// A stored interval shows the position below it; one below 25 ms (a stored
// 0 took the logarithm of 0) shows the first.
TEST(PreferencesRules, AStoredIntervalShowsThePositionAtOrBelowIt) {
  // 75 lies between 50 (position 1) and 100 (position 2) and rounds down to 1; 199 is one short of
  // position 3. The largest row has no upper clamp at the slider positions above: 25 * 2^15 =
  // 819200 still fits under 1000000, the next doubling does not, so the answer is 15.
  const std::pair<int, int> cases[] = {{75, 1}, {199, 2}, {50, 1}, {49, 0},      {25, 0},
                                       {10, 0}, {0, 0},   {-5, 0}, {1000000, 15}};
  for (const auto& [interval, position] : cases) {
    SCOPED_TRACE(interval);
    EXPECT_EQ(rules::SpeedPositionOfInterval(interval), position);
  }
}

TEST(PreferencesRules, DownSamplingAndLegendSizes) {
  // A factor of 0 is raised to 1; from 1 on the value passes through.
  EXPECT_EQ(rules::DownSamplingOf(0), 1);
  EXPECT_EQ(rules::DownSamplingOf(1), 1);
  EXPECT_EQ(rules::DownSamplingOf(7), 7);
  // The limit is inclusive: 16 itself is small. Only 16 and 32 come back from LegendSizeOf, so a
  // size such as 12 would turn into 16 on the way through both functions.
  EXPECT_TRUE(rules::IsSmallLegend(16));
  EXPECT_TRUE(rules::IsSmallLegend(12));
  EXPECT_FALSE(rules::IsSmallLegend(24));  // a loaded 24 is large: Apply stores 32
  EXPECT_EQ(rules::LegendSizeOf(rules::IsSmallLegend(24)), 32);
  EXPECT_EQ(rules::LegendSizeOf(true), 16);
}

TEST(PreferencesRules, RendererEntriesListEachNameOnceAndSelectTheStoredOrTheLast) {
  // GTK's: 0 "Disabled", 1 the default (Cairo there), 4 "Cairo".
  const std::map<int, wxString> names = {{0, "Disabled"}, {1, "Cairo"}, {2, "GDI+"}, {4, "cairo"}};
  // Passed in as a callback, so the names come from the table above and not from a real renderer.
  const auto nameOf = [&](int type) {
    const auto it = names.find(type);
    return it == names.end() ? wxString("Unknown") : it->second;
  };
  struct Case {
    std::vector<int> available;
    int stored;
    std::vector<wxString> listed;
    size_t selected;
  };
  // Names are compared without regard to case, and the first spelling wins. In the first row type
  // 4 finds "Cairo" already listed by type 1, so it adds nothing and selects index 1. In the
  // fourth row type 1 is missing, so "cairo" keeps its own spelling. With nothing available the
  // index is 0 although the list is empty, so it must not be used to read an entry.
  const Case cases[] = {
      {{0, 1, 4}, 4, {"Disabled", "Cairo"}, 1},  // "cairo" is "Cairo" again
      {{0, 1, 4}, 1, {"Disabled", "Cairo"}, 1},  // the default shows as what it is
      {{0, 1, 4}, 0, {"Disabled", "Cairo"}, 0},
      {{0, 4}, 2, {"Disabled", "cairo"}, 1},  // not available: the last
      {{}, 1, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const auto entries = rules::RendererEntriesOf(c.available, c.stored, nameOf);
    EXPECT_EQ(entries.names, c.listed);
    EXPECT_EQ(entries.selected, c.selected);
  }
}

TEST(PreferencesRules, TheDebugLevelEntryIsTheLibrarysLevelAndEntriesParseAsIntegers) {
  const std::vector<wxString> entries = {"-2", "-1", "0", "1", "2", "3"};
  // The result is the index of the entry whose text is the level: -2 is at 0 and 3 at 5.
  EXPECT_EQ(rules::DebugLevelEntry(entries, -2), 0u);
  EXPECT_EQ(rules::DebugLevelEntry(entries, 3), 5u);
  // A level without an entry falls back to the first one.
  EXPECT_EQ(rules::DebugLevelEntry(entries, 7), 0u);
  EXPECT_EQ(rules::DebugLevelOf("-1"), -1);
  EXPECT_EQ(rules::DebugLevelOf("3"), 3);
  EXPECT_EQ(rules::DebugLevelOf("x"), std::nullopt);
  // The whole text has to be an integer; "1.5" is refused, not cut to 1.
  EXPECT_EQ(rules::DebugLevelOf("1.5"), std::nullopt);
  EXPECT_EQ(rules::DebugLevelOf(""), std::nullopt);
}

TEST(PreferencesRules, TheSpectraIntervalIsAtLeastATenthOfASecondAndAveragingOneToAHundred) {
  // Seconds typed by the user become whole milliseconds: 0.1234 s is 123.4 ms and gives 123.
  // 0.0999 s is 99.9 ms, which rounding would lift to the allowed 100, yet it must be refused.
  // 1e10 s would be 1e13 ms, more than a uint32_t holds.
  const std::pair<const char*, std::optional<uint32_t>> intervals[] = {{"0.1", 100},
                                                                       {"2", 2000},
                                                                       {"0.5", 500},
                                                                       {"0.1234", 123},
                                                                       {"0.05", std::nullopt},
                                                                       {"-1", std::nullopt},
                                                                       {"", std::nullopt},
                                                                       {"x", std::nullopt},
                                                                       {"inf", std::nullopt},
                                                                       {"1e10", std::nullopt},
                                                                       {"0.0999", std::nullopt}};
  for (const auto& [text, ms] : intervals) {
    SCOPED_TRACE(text);
    EXPECT_EQ(rules::FftIntervalOf(text), ms);
  }
  EXPECT_EQ(rules::FftIntervalText(500), "0.5");
  // Whole seconds keep one decimal.
  EXPECT_EQ(rules::FftIntervalText(2000), "2.0");
  EXPECT_EQ(rules::FftIntervalText(100), "0.1");
  // Both ends of the range, 1 and 100, are accepted, and a fraction is refused instead of
  // shortened.
  const std::pair<const char*, std::optional<uint32_t>> averaging[] = {{"1", 1u},
                                                                       {"100", 100u},
                                                                       {"0", std::nullopt},
                                                                       {"101", std::nullopt},
                                                                       {"five", std::nullopt},
                                                                       {"", std::nullopt},
                                                                       {"2.5", std::nullopt}};
  for (const auto& [text, count] : averaging) {
    SCOPED_TRACE(text);
    EXPECT_EQ(rules::FftAveragingOf(text), count);
  }
}

TEST(PreferencesRules, NodeEntriesShowTheHardwareTypeOfAnIdAndSortByNumber) {
  // ToSerialNr combines a hardware type with a node number; the entry shows that type in hex,
  // padded to two digits, so 0x3 reads "0x03".
  const uint64_t id = DeviceInfo::ToSerialNr(static_cast<ServiceHardwareTypeID>(0x1a), 5);
  EXPECT_EQ(rules::NodeEntryText(5, id), "5 (0x1a)");
  // An id that is just the node number carries no hardware type, so the brackets are left out.
  EXPECT_EQ(rules::NodeEntryText(7, 7), "7");
  EXPECT_EQ(
      rules::NodeEntryText(9, DeviceInfo::ToSerialNr(static_cast<ServiceHardwareTypeID>(0x3), 9)),
      "9 (0x03)");
  const std::vector<wxString> entries = {"3", "7 (0x1a)", "name", "12"};
  // The place is where a new entry would be inserted. Node 7 goes behind the existing 7 and past
  // "name", which has no number, to index 3 in front of "12"; 20 goes to the end.
  const std::pair<uint32_t, size_t> places[] = {{1, 0}, {5, 1}, {7, 3}, {10, 3}, {20, 4}};
  for (const auto& [node, place] : places) {
    SCOPED_TRACE(node);
    EXPECT_EQ(rules::NodeEntryPosition(entries, node), place);
  }
  EXPECT_EQ(rules::NodeEntryPosition({}, 3), 0u);
}

}  // namespace velmora::preferences_rules_test
