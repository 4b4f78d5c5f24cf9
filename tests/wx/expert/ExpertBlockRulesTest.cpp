/*
 * Checks how text typed on the IMA and status pages becomes a configuration record, or is refused
 * with message lines and field marks. Small builders make a node's records, a map of held channels
 * and the page texts. Each test hands these to the expert_blocks functions and compares the lines,
 * marks and record fields that come back. The channel map links the tests: both page readers warn
 * with the lines of the channel move, which is also tested on its own. The builders' default texts
 * agree with their default node records, so a case needs to name just the value it changes.
 */
#include "wx/expert/ExpertBlockRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/config/AccelExtConfig.h"
#include "data/config/ConfigChannel.h"

namespace velmora::expert_block_rules_test {

using expert_blocks::ImaRead;
using expert_blocks::ImaValues;
using expert_blocks::StatusRead;
using expert_blocks::StatusValues;

// Held channels differ in their owner alone, because the owner decides whether a typed channel
// counts as taken.
Channel Held(ConfigType owner) { return Channel(16, 3, owner, 0, 0, 0); }

// Channels 0 to `last` held by the accelerometer.
ChannelMap AccelUpTo(uint32_t last) {
  // `last` is included, so AccelUpTo(15) holds the 16 channels 0 to 15 and leaves 16 as the lowest
  // free one.
  ChannelMap held;
  for (uint32_t channel = 0; channel <= last; ++channel)
    held.emplace(channel, Held(ConfigType::AccelConfigExt));
  return held;
}

TEST(ExpertBlockRules, ATakenChannelMovesToTheLowestFreeOrOwnOne) {
  // The map is laid out so that each outcome has its channel: 0 and 3 belong to others, 1 to the
  // IMA record that asks, and 2 is free. Typing 3 must give 1, because the search starts at 0,
  // passes over the foreign channel and stops at the record's own before it gets to the free 2.
  ChannelMap held{{3, Held(ConfigType::AccelConfigExt)},
                  {0, Held(ConfigType::TripleAxisConfig)},
                  {1, Held(ConfigType::IMAConfig)}};
  struct Case {
    const char* name;
    uint32_t typed;
    // The highest channel the search may hand out, itself included. With 0 to 15 all held, a limit
    // of 15 finds nothing while a limit of 255 finds 16.
    uint32_t highest;
    // Empty when no channel up to the limit is left, so a caller must test it before use.
    std::optional<uint32_t> channel;
    FieldMark mark;
    std::string lines;
  };
  const std::vector<Case> cases{
      {"free", 2, 15, 2u, FieldMark::Default, ""},
      {"its own", 1, 15, 1u, FieldMark::Default, ""},
      // 0 is another's, 1 the record's own.
      {"taken", 3, 15, 1u, FieldMark::Adjusted, "Channel 3 is in use: using channel 1.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto move =
        expert_blocks::MoveSamplingChannel(held, c.typed, ConfigType::IMAConfig, c.highest);
    // The three results go together: an accepted channel has the default mark and no line, a moved
    // one is marked Adjusted and explained by a line.
    EXPECT_EQ(move.channel, c.channel);
    EXPECT_EQ(move.mark, c.mark);
    EXPECT_EQ(move.lines.utf8_string(), c.lines);
  }
  // Every channel up to the highest another record's: refused.
  const auto full = expert_blocks::MoveSamplingChannel(AccelUpTo(15), 3, ConfigType::IMAConfig, 15);
  EXPECT_FALSE(full.channel);
  EXPECT_EQ(full.mark, FieldMark::Rejected);
  // A refusal has its own wording, so the user can tell it from a move, which names the
  // replacement channel.
  EXPECT_EQ(full.lines, "Channel 3 is in use: no free channel available!\n");
  // The status record searches the whole byte.
  const auto wide =
      expert_blocks::MoveSamplingChannel(AccelUpTo(15), 3, ConfigType::StatusConfig, 255);
  EXPECT_EQ(wide.channel, 16u);
}

// The defaults repeat the interval 10, count 6 and channel 4 of NodeIma. Ima() therefore stands
// for a page left as the node filled it, and the adoption test relies on this match. Change both
// together.
ImaValues Ima(const char* interval = "10", const char* count = "6", const char* channel = "4",
              const char* subscribed = "1") {
  return ImaValues{interval, count, channel, subscribed};
}

// Only the version varies between callers, since it decides whether the page's channel texts are
// read at all.
IMAConfig NodeIma(uint32_t version) {
  IMAConfig node;
  node.imaVersion = version;
  node.interval = 10;
  node.valuesPerMessage = 6;
  node.samplingChannel = 4;
  return node;
}

// Walks the edges of each range: the interval takes 1 to 65535 and the count 1 to 255, while a
// channel of 16 or -1 is refused. Each field has its own line.
TEST(ExpertBlockRules, TheImaPageRefusesEachFieldOutOfItsRange) {
  // Version 1 is needed here. With version 0 the channel texts would be skipped and the channel
  // cases would pass without a line.
  const IMAConfig node = NodeIma(1);
  struct Case {
    const char* name;
    ImaValues values;
    std::string lines;
  };
  const std::vector<Case> cases{
      {"as the node has it", Ima(), ""},
      {"interval 65535", Ima("65535"), ""},
      {"interval 0", Ima("0"), "Invalid IMA sampling interval!\n"},
      {"interval 65536", Ima("65536"), "Invalid IMA sampling interval!\n"},
      {"count 255", Ima("10", "255"), ""},
      {"count 0", Ima("10", "0"), "Invalid number of values per message!\n"},
      {"count 256", Ima("10", "256"), "Invalid number of values per message!\n"},
      {"channel 16", Ima("10", "6", "16"), "Invalid channel value!\n"},
      {"channel -1", Ima("10", "6", "-1"), "Invalid channel value!\n"},
      {"subscribed 16", Ima("10", "6", "4", "16"), "Invalid subscribed channel value!\n"},
      {"every field", Ima("", "x", "", "-1"),
       "Invalid channel value!\nInvalid subscribed channel value!\nInvalid IMA sampling "
       "interval!\nInvalid number of values per message!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IMAConfig record;
    // The empty channel map keeps conflicts out of this test, so the lines can come from the range
    // checks alone.
    const ImaRead read = expert_blocks::ReadImaPage(c.values, &node, {}, record);
    EXPECT_EQ(read.lines.utf8_string(), c.lines);
    // Lines and validity match here just because nothing is held. With a taken channel the page
    // can be valid and still carry a line about the move.
    EXPECT_EQ(read.valid, c.lines.empty());
  }
  IMAConfig untouched;
  // Two bad fields and two good ones show that the marks are set one by one: a refused interval
  // does not mark the count beside it.
  const ImaRead marked = expert_blocks::ReadImaPage(Ima("0", "6", "16", "1"), &node, {}, untouched);
  EXPECT_EQ(marked.marks.interval, FieldMark::Rejected);
  EXPECT_EQ(marked.marks.samplingChannel, FieldMark::Rejected);
  EXPECT_EQ(marked.marks.valuesPerMessage, FieldMark::Default);
  EXPECT_EQ(marked.marks.subscribedChannel, FieldMark::Default);
  // A refused page writes nothing.
  EXPECT_EQ(untouched.samplingChannel, IMAConfig().samplingChannel);
}

TEST(ExpertBlockRules, TheImaChannelsComeFromTheSecondVersionOn) {
  // Channel 3 is foreign to the IMA record and 4 is its own, which gives the version 1 cases below
  // one conflict and one channel to keep.
  const ChannelMap held{{3, Held(ConfigType::AccelConfigExt)}, {4, Held(ConfigType::IMAConfig)}};
  // Version 0: the texts are not read, the record carries channels 0.
  const IMAConfig first = NodeIma(0);
  IMAConfig record;
  // Neither "none" nor "16" would pass as a channel from version 1 on, so a valid result proves
  // that the texts were left unread.
  ASSERT_TRUE(expert_blocks::ReadImaPage(Ima("10", "6", "none", "16"), &first, held, record).valid);
  EXPECT_EQ(record.imaVersion, 0u);
  EXPECT_EQ(record.samplingChannel, 0);
  EXPECT_EQ(record.subscribedChannel, 0);

  // Version 1: the accelerometer's channel 3 moves the record to channel 0.
  const IMAConfig second = NodeIma(1);
  IMAConfig moved;
  // Channel 3 belongs to the accelerometer and 0 is free, so the search ends at once with 0. The
  // subscribed channel 2 is taken over as typed.
  const ImaRead read = expert_blocks::ReadImaPage(Ima("10", "6", "3", "2"), &second, held, moved);
  ASSERT_TRUE(read.valid);
  EXPECT_EQ(read.lines, "Channel 3 is in use: using channel 0.\n");
  EXPECT_EQ(read.marks.samplingChannel, FieldMark::Adjusted);
  EXPECT_EQ(moved.samplingChannel, 0);
  EXPECT_EQ(moved.subscribedChannel, 2);
  EXPECT_EQ(moved.imaVersion, 1u);
  // Its own channel is no conflict.
  IMAConfig own;
  const ImaRead kept = expert_blocks::ReadImaPage(Ima("10", "6", "4"), &second, held, own);
  EXPECT_EQ(kept.lines, "");
  EXPECT_EQ(own.samplingChannel, 4);
  // No channel left: refused.
  IMAConfig none;
  const ImaRead full =
      expert_blocks::ReadImaPage(Ima("10", "6", "3"), &second, AccelUpTo(15), none);
  // With 0 to 15 held there is nowhere to move, so the conflict that was a warning above now makes
  // the page invalid.
  EXPECT_FALSE(full.valid);
  EXPECT_EQ(full.marks.samplingChannel, FieldMark::Rejected);
}

// The adopt flags in the record tell which values differ from the node's. They are set separately,
// so changing the interval must not raise the flag of the count.
TEST(ExpertBlockRules, TheNodeAdoptsOnlyTheValuesThatChanged) {
  const IMAConfig node = NodeIma(1);
  struct Case {
    const char* name;
    // A pointer, so that null can stand for a node that has no IMA record.
    const IMAConfig* node;
    ImaValues values;
    bool adoptInterval;
    bool adoptCount;
  };
  const std::vector<Case> cases{
      {"unchanged", &node, Ima(), false, false},
      {"interval changed", &node, Ima("20"), true, false},
      {"count changed", &node, Ima("10", "7"), false, true},
      // A node without a record compares with 0: both differ.
      {"no record", nullptr, Ima(), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IMAConfig record;
    ASSERT_TRUE(expert_blocks::ReadImaPage(c.values, c.node, {}, record).valid);
    EXPECT_EQ(record.adoptInterval, c.adoptInterval);
    EXPECT_EQ(record.adoptValuesPerMessage, c.adoptCount);
  }
  IMAConfig fresh;
  // Without a node record the version counts as 0. The typed channel 4 is therefore ignored and
  // the sampling channel ends up as 0, while interval and count still come from the page.
  ASSERT_TRUE(expert_blocks::ReadImaPage(Ima("30", "9"), nullptr, {}, fresh).valid);
  EXPECT_EQ(fresh.interval, 30);
  EXPECT_EQ(fresh.valuesPerMessage, 9);
  EXPECT_EQ(fresh.imaVersion, 0u);
  EXPECT_EQ(fresh.samplingChannel, 0);
}

TEST(ExpertBlockRules, TheMinimumHistoryIsBoundByTheHistoryShown) {
  // The result is the history itself but at least 1, which keeps the upper bound from falling
  // below the lower one.
  EXPECT_EQ(expert_blocks::MinimumHistoryMaximum(6), 6);
  EXPECT_EQ(expert_blocks::MinimumHistoryMaximum(12), 12);
  // A history of 0 still leaves the range 1 to 1.
  EXPECT_EQ(expert_blocks::MinimumHistoryMaximum(0), 1);
}

// A node whose accelerometer samples on channel 3 and whose status record
// (version `version`) reports on `statusChannel`; without a status record
// for a version of -1.
VelmoraConfig StatusNode(int version, uint8_t statusChannel = 7) {
  VelmoraConfig set;
  auto accel = std::make_shared<AccelConfigExt>();
  accel->samplingChannel = 3;
  set.AddConfig(accel);
  // Any negative version leaves the status record out, which lets the tests cover a node whose
  // status version cannot be found.
  if (version >= 0) {
    auto status = std::make_shared<StatusConfig>();
    status->statusVersion = static_cast<uint8_t>(version);
    status->samplingChannel = statusChannel;
    status->enableTemperature = false;
    set.AddConfig(status);
  }
  return set;
}

// Sets the two texts and leaves the switches at their defaults, which is enough for the tests of
// interval and channel.
StatusValues Status(const char* interval = "10", const char* channel = "7") {
  StatusValues values;
  values.interval = interval;
  values.channel = channel;
  return values;
}

TEST(ExpertBlockRules, TheStatusPageChecksIntervalChannelAndVersion) {
  const VelmoraConfig node = StatusNode(1);
  const VelmoraConfig without = StatusNode(-1);
  struct Case {
    const char* name;
    const VelmoraConfig* node;
    StatusValues values;
    std::string lines;
    // Kept apart from the lines because neither follows from the other: a moved channel gives a
    // line and a record, and a missing set gives no line and no record.
    bool built;
  };
  const std::vector<Case> cases{
      {"interval 1", &node, Status("1"), "", true},
      {"interval 60", &node, Status("60"), "", true},
      {"interval 0", &node, Status("0"), "Invalid status interval (1s <= interval <= 60s)!\n",
       false},
      {"interval 61", &node, Status("61"), "Invalid status interval (1s <= interval <= 60s)!\n",
       false},
      {"channel 0", &node, Status("10", "0"), "", true},
      {"channel 256", &node, Status("10", "256"), "Invalid channel value!\n", false},
      {"channel -1", &node, Status("10", "-1"), "Invalid channel value!\n", false},
      // The accelerometer's channel: moved to the lowest free one, a warning.
      {"channel 3", &node, Status("10", "3"), "Channel 3 is in use: using channel 0.\n", true},
      // No status record: the version is unknown.
      {"no status record", &without, Status(),
       "Unable do determine status configuration version.\n", false},
      // No set at all: unknown without a line, and no channel check.
      {"no set", nullptr, Status("10", "3"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StatusRead read = expert_blocks::ReadStatusPage(c.values, c.node);
    EXPECT_EQ(read.lines.utf8_string(), c.lines);
    // The record itself is optional, so a refused page has nothing that could be stored by
    // mistake.
    EXPECT_EQ(read.record.has_value(), c.built);
  }
  const StatusRead moved = expert_blocks::ReadStatusPage(Status("10", "3"), &node);
  ASSERT_TRUE(moved.record);
  EXPECT_EQ(moved.record->samplingChannel, 0);
  EXPECT_EQ(moved.channelMark, FieldMark::Adjusted);
  // Both fields are wrong and both must be marked, so the check does not stop at the first bad
  // one.
  const StatusRead refused = expert_blocks::ReadStatusPage(Status("0", "300"), &node);
  EXPECT_EQ(refused.intervalMark, FieldMark::Rejected);
  EXPECT_EQ(refused.channelMark, FieldMark::Rejected);
  // The record's own channel is no conflict.
  const StatusRead own = expert_blocks::ReadStatusPage(Status("10", "7"), &node);
  // Channel 7 is held by the node's own status record, so it is kept without a warning.
  EXPECT_EQ(own.lines, "");
  EXPECT_EQ(own.channelMark, FieldMark::Default);
  ASSERT_TRUE(own.record);
  EXPECT_EQ(own.record->samplingChannel, 7);
}

TEST(ExpertBlockRules, TheStatusRecordKeepsTheNodesVersionAndItsSwitches) {
  // Channel 9 differs from the node's 7, so the check further down proves that the channel is
  // taken from the page.
  StatusValues values = Status("30", "9");
  // `enable` and `battery` are set to opposite values on purpose. The battery flag then shows
  // which of the two switches was read.
  values.enable = false;
  values.battery = true;
  values.temperature = false;
  values.powerInput = true;
  values.powerConsumption = false;
  // Version 0: one switch, kept in the battery flag; the other flags as the
  // page holds them (the node's, since they are hidden).
  const VelmoraConfig first = StatusNode(0);
  const StatusRead v0 = expert_blocks::ReadStatusPage(values, &first);
  ASSERT_TRUE(v0.record);
  EXPECT_EQ(v0.record->statusVersion, 0);
  // False comes from `enable`, although the battery switch is on.
  EXPECT_FALSE(v0.record->enableBattery);
  EXPECT_FALSE(v0.record->enableTemperature);
  EXPECT_TRUE(v0.record->enablePowerInput);
  EXPECT_FALSE(v0.record->enablePowerConsumption);
  EXPECT_EQ(v0.record->interval, 30);
  EXPECT_EQ(v0.record->samplingChannel, 9);
  // Version 1: one switch per value.
  const VelmoraConfig second = StatusNode(1);
  const StatusRead v1 = expert_blocks::ReadStatusPage(values, &second);
  ASSERT_TRUE(v1.record);
  EXPECT_EQ(v1.record->statusVersion, 1);
  // From version 1 on the battery switch counts, so the same page now gives true even though
  // `enable` is off.
  EXPECT_TRUE(v1.record->enableBattery);
}

}  // namespace velmora::expert_block_rules_test
