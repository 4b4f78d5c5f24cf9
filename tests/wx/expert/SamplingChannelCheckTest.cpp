/*
 * Checks how a requested sampling channel is settled against the channels a node already uses. A
 * free channel, or one belonging to the same owner, is kept; otherwise the search runs upward from
 * 0 and takes the first that is free or the owner's. The result carries the channel, a mark for
 * the field and a message, and these are compared together. The maps are built by small helpers,
 * where a missing key means a free channel.
 */
#include "wx/expert/SamplingChannelCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "data/config/ConfigChannel.h"

namespace velmora::sampling_channel_check_test {

using Map = std::map<uint32_t, Channel>;

// Turns a mark into a word so that a failed comparison prints "orange" or "red" instead of a raw
// enum value.
const char* MarkName(FieldMark mark) {
  switch (mark) {
    case FieldMark::Default: return "default";
    case FieldMark::Adjusted: return "orange";
    case FieldMark::Rejected: return "red";
  }
  return "?";
}

// Only the type and the sensor ID matter to ownership here; the other arguments are the same for
// every channel.
Channel Of(ConfigType type, uint8_t sensorID = 0) { return Channel(16, 3, type, 1, sensorID, 0); }

// A node whose channels 1 to 4 carry triple-axis sensors 0 and 1, 5 the
// analog inputs, 7 an extended accelerometer and 9 the RTC; 0, 6 and 8 are
// free.
Map Node() {
  Map map;
  for (const uint32_t n : {1u, 2u}) map[n] = Of(ConfigType::TripleAxisConfig, 0);
  for (const uint32_t n : {3u, 4u}) map[n] = Of(ConfigType::TripleAxisConfig, 1);
  map[5] = Of(ConfigType::ADC2Config);
  map[7] = Of(ConfigType::AccelConfigExt);
  map[9] = Of(ConfigType::RTCConfig);
  return map;
}

TEST(SamplingChannelCheck, AChannelOfAnotherOwnerMovesToTheLowestFreeOrOwnOne) {
  const Map node = Node();
  // Every number another's; then one own and a higher one free.
  Map noneFree = node;
  // The counter is wider than 8 bits on purpose: a uint8_t would wrap from 255 to 0 and never end
  // the loop. Number 5 keeps its ADC2 entry, so every number is taken and none belongs to the
  // accelerometer.
  for (uint32_t n = 0; n < 256; ++n) {
    if (n != 5) noneFree[n] = Of(ConfigType::StatusConfig);
  }
  Map ownFirst = noneFree;
  // Leaves 7 as the owner's and 200 as the only free number. Getting 7 shows that own and free
  // channels are found in one upward pass, with no preference for free ones.
  ownFirst[7] = Of(ConfigType::AccelConfigExt);
  ownFirst.erase(200);
  // An owner is a type with an optional sensor. Without the sensor any channel of the type counts
  // as its own; with sensor 0, channel 3 of sensor 1 is in use by another. An empty expected
  // channel stands for a refusal, and a null map means nothing is known of the node.
  const struct {
    const char* what;
    uint8_t channel;
    const Map* channels;
    ChannelOwner owner;
    std::optional<uint8_t> used;
    FieldMark mark;
    const char* lines;
  } cases[] = {
      {"no set of the node: as entered",
       5,
       nullptr,
       {ConfigType::RTCConfig, std::nullopt},
       5,
       FieldMark::Default,
       ""},
      {"a free channel",
       8,
       &node,
       {ConfigType::RTCConfig, std::nullopt},
       8,
       FieldMark::Default,
       ""},
      {"another kind's: the lowest free",
       5,
       &node,
       {ConfigType::AccelConfigExt, std::nullopt},
       0,
       FieldMark::Adjusted,
       "Channel 5 is in use: using channel 0.\n"},
      {"one of its own kind stays",
       7,
       &node,
       {ConfigType::AccelConfigExt, std::nullopt},
       7,
       FieldMark::Default,
       ""},
      {"the RTC's own", 9, &node, {ConfigType::RTCConfig, std::nullopt}, 9, FieldMark::Default, ""},
      {"an own channel before a higher free one",
       5,
       &ownFirst,
       {ConfigType::AccelConfigExt, std::nullopt},
       7,
       FieldMark::Adjusted,
       "Channel 5 is in use: using channel 7.\n"},
      {"a type alone owns every sensor's channels",
       3,
       &node,
       {ConfigType::TripleAxisConfig, std::nullopt},
       3,
       FieldMark::Default,
       ""},
      {"with a sensor, another sensor's is in use",
       3,
       &node,
       {ConfigType::TripleAxisConfig, 0},
       0,
       FieldMark::Adjusted,
       "Channel 3 is in use: using channel 0.\n"},
      {"with a sensor, its own stays",
       2,
       &node,
       {ConfigType::TripleAxisConfig, 0},
       2,
       FieldMark::Default,
       ""},
      {"nothing free, nothing own",
       5,
       &noneFree,
       {ConfigType::AccelConfigExt, std::nullopt},
       std::nullopt,
       FieldMark::Rejected,
       "Channel 5 is in use: no free channel available!\n"},
  };
  for (const auto& c : cases) {
    const SamplingChannelResult result = CheckSamplingChannel(c.channel, c.channels, c.owner);
    EXPECT_EQ(result.channel, c.used) << c.what;
    // Compares the names by content, not by pointer.
    EXPECT_STREQ(MarkName(result.mark), MarkName(c.mark)) << c.what;
    EXPECT_EQ(result.lines.utf8_string(), c.lines) << c.what;
  }
}

TEST(SamplingChannelCheck, EveryNumberUpTo255IsTriedBeforeRefusing) {
  Map map;
  for (uint32_t n = 0; n < 256; ++n) map[n] = Of(ConfigType::ADC2Config);
  // Only the last number is left: it is found.
  map[255] = Of(ConfigType::RTCConfig);
  // 0 to 254 belong to another type, so the search has to reach the last 8-bit number, which the
  // RTC owns. A loop ending one early would refuse.
  const SamplingChannelResult last =
      CheckSamplingChannel(5, &map, {ConfigType::RTCConfig, std::nullopt});
  EXPECT_EQ(last.channel, std::optional<uint8_t>(255));
  EXPECT_EQ(last.lines, "Channel 5 is in use: using channel 255.\n");
  map[255] = Of(ConfigType::ADC2Config);
  // Starting at the top number must end in a refusal too, not in a wrap to 0.
  const SamplingChannelResult none =
      CheckSamplingChannel(255, &map, {ConfigType::RTCConfig, std::nullopt});
  EXPECT_EQ(none.channel, std::nullopt);
  EXPECT_EQ(none.mark, FieldMark::Rejected);
  EXPECT_EQ(none.lines, "Channel 255 is in use: no free channel available!\n");
}

}  // namespace velmora::sampling_channel_check_test
