/*
 * Checks the calculations and choices behind the novice block pages by calling them directly with
 * plain values. Dividers become rates or intervals, typed numbers become requested rates or
 * counts, and GNSS settings become a text. The largest test fills a channel map with held channels
 * and asks which number a block gets when its own is taken. Most checks run through tables of
 * cases, and nothing is shared between tests. Across the tables, input that cannot be used gives
 * an empty optional instead of a clamped or default number.
 */
#include "wx/novice/NoviceBlockPageRules.h"

#include <gtest/gtest.h>

#include <string>

#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfigSettings.h"

namespace velmora::novice_block_page_rules_test {

TEST(NoviceBlockPageRules, RatesAndIntervalsOfADivider) {
  EXPECT_DOUBLE_EQ(BlockRate(100, 4), 25.0);
  // A node's divider of 0 samples every global sample.
  EXPECT_DOUBLE_EQ(BlockRate(100, 0), 100.0);
  // RTC: 2 s at 100 Hz is divider 200, shown as 0.5 Hz in the other unit.
  EXPECT_DOUBLE_EQ(RtcShownValue(100, 200, true), 2.0);
  // The interval is divider / rate = 200 / 100 = 2 s and the frequency is its inverse, 100 / 200 =
  // 0.5 Hz. A divider of 0 counts as 1, hence 1 / 100 = 0.01 s in the next check.
  EXPECT_DOUBLE_EQ(RtcShownValue(100, 200, false), 0.5);
  EXPECT_DOUBLE_EQ(RtcShownValue(100, 0, true), 0.01);

  // The typed number, empty when the field holds none, its unit, and the expected rate in Hz.
  struct Case {
    std::optional<double> typed;
    bool seconds;
    std::optional<double> rate;
  };
  // Seconds are inverted and Hz taken as typed, so 2 gives 0.5 or 2. Infinity has to be refused
  // explicitly, as its inverse would be a rate of 0.
  const Case cases[] = {
      {2.0, true, 0.5},
      {2.0, false, 2.0},
      {0.0, true, std::nullopt},
      {-1.0, false, std::nullopt},
      {std::nullopt, true, std::nullopt},
      {std::numeric_limits<double>::infinity(), true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.typed.value_or(-99)) + (c.seconds ? " s" : " Hz"));
    EXPECT_EQ(RtcRequestedRate(c.typed, c.seconds), c.rate);
  }
}

TEST(NoviceBlockPageRules, TheConstellationText) {
  struct Case {
    uint32_t version;
    uint32_t type;
    bool gps, galileo, glonass, beidou;
    const char* text;
  };
  // Type 255 means pending whatever the version and flags say. Version 0 with type 0 reads "GPS"
  // even with only the Galileo flag set; in the other cases the flags decide, listed in a fixed
  // order, and no flag gives an empty text.
  const Case cases[] = {
      {1, 255, true, true, true, true, "<pending>"},
      {0, 255, false, false, false, false, "<pending>"},
      {0, 0, false, true, false, false, "GPS"},
      {1, 0, true, false, false, true, "GPS, BeiDou"},
      {0, 1, true, false, false, true, "GPS, BeiDou"},
      {1, 2, true, true, true, true, "GPS, Galileo, GLONASS, BeiDou"},
      {1, 2, false, false, true, false, "GLONASS"},
      {1, 1, false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GPSConfiguration gnss;
    gnss.gpsVersion = c.version;
    gnss.gpsType = c.type;
    gnss.enableSystemGPS = c.gps;
    gnss.enableSystemGalileo = c.galileo;
    gnss.enableSystemGlonass = c.glonass;
    gnss.enableSystemBeidou = c.beidou;
    EXPECT_EQ(GnssConstellationText(gnss), c.text);
  }
}

// A channel as its holder would leave it in the map; the type and the sensor ID are what ownership
// is judged by.
Channel Held(ConfigType type, uint8_t sensorID = 0) {
  Channel channel(16, 1, type);
  channel.sensorID = sensorID;
  return channel;
}

TEST(NoviceBlockPageRules, ABlockMovesOffAChannelAnotherBlockHolds) {
  // Channel 4 is the lowest free number, and IMA's own channel 5 lies above it. That is why IMA
  // lands on 4: the scan goes upwards and takes the first number that is free or its own.
  ChannelMap held;
  held.emplace(0, Held(ConfigType::StatusConfig));
  held.emplace(1, Held(ConfigType::TripleAxisConfig));
  held.emplace(2, Held(ConfigType::OtherAxisConfig, 2));
  held.emplace(3, Held(ConfigType::OtherAxisConfig, 0));
  held.emplace(5, Held(ConfigType::IMAConfig));
  const SamplingChannelOwner gnss{ConfigType::OtherAxisConfig, 2};
  // Without a sensor ID the type alone decides ownership; the GNSS owner above needs its sensor,
  // since channel 3 has the same type but another sensor.
  const SamplingChannelOwner ima{ConfigType::IMAConfig, std::nullopt};
  const SamplingChannelOwner status{ConfigType::StatusConfig, std::nullopt};
  struct Case {
    const char* name;
    uint32_t channel;
    SamplingChannelOwner owner;
    uint32_t highest;
    std::optional<uint32_t> result;
  };
  const Case cases[] = {
      {"free: stays", 9, gnss, 255, 9},
      {"its own: stays", 2, gnss, 255, 2},
      {"another sensor of the type: the GNSS entry", 3, gnss, 255, 2},
      {"held by status: the lowest free or own", 0, ima, 15, 4},
      {"status keeps its own", 0, status, 255, 0},
      {"status moves to its own lowest", 1, status, 255, 0},
      // IMA carries four bits: a channel above 15 moves even when free.
      {"IMA above 15 moves", 200, ima, 15, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReassignSamplingChannel(held, c.channel, c.owner, c.highest), c.result);
  }
  // All sixteen IMA numbers held by others: none; a wider scan finds 16.
  ChannelMap crowded;
  // Fills 0 to 15 so that only the upper limit of the scan decides between no result and 16.
  for (uint32_t n = 0; n < 16; ++n) crowded.emplace(n, Held(ConfigType::RTCConfig));
  EXPECT_EQ(ReassignSamplingChannel(crowded, 3, ima, kImaHighestChannel), std::nullopt);
  EXPECT_EQ(ReassignSamplingChannel(crowded, 3, ima, kHighestSamplingChannel), 16u);
  for (uint32_t n = 16; n < 256; ++n) crowded.emplace(n, Held(ConfigType::RTCConfig));
  EXPECT_EQ(ReassignSamplingChannel(crowded, 3, status, kHighestSamplingChannel), std::nullopt);
}

TEST(NoviceBlockPageRules, CountsInTheirRange) {
  struct Case {
    // Signed and 64 bits wide, so that -1 and 65536 arrive as typed and are refused instead of
    // wrapping into the range.
    std::optional<int64_t> value;
    uint32_t lowest, highest;
    std::optional<uint32_t> result;
  };
  // Both limits belong to the range, and a value outside gives nothing; it is not moved to the
  // nearest limit.
  const Case cases[] = {
      {0, 1, 65535, std::nullopt},  {65536, 1, 65535, std::nullopt},
      {-1, 1, 65535, std::nullopt}, {1, 1, 65535, 1u},
      {65535, 1, 65535, 65535u},    {256, 1, 255, std::nullopt},
      {255, 1, 255, 255u},          {60, 1, 60, 60u},
      {61, 1, 60, std::nullopt},    {std::nullopt, 1, 60, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value.value_or(-99)));
    EXPECT_EQ(CountInRange(c.value, c.lowest, c.highest), c.result);
  }
}

}  // namespace velmora::novice_block_page_rules_test
