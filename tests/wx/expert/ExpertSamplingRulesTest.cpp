/*
 * Checks the rules behind a sensor's sampling settings. The main one turns a typed rate into a
 * whole divider of the global rate: it corrects rates that do not fit, refuses what cannot be
 * used, and reports the divider, a message and a mark for the field. The other tests cover the
 * rates proposed in the box, the text shown for a stored divider, instance masks and word sizes,
 * the choice of a free channel, and the record types that a page's prefix stands for. The tests
 * share no state; each one calls the rules with plain values.
 */
#include "wx/expert/ExpertSamplingRules.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/config/ConfigChannel.h"

namespace velmora::expert_sampling_rules_test {

using Texts = std::vector<std::string>;

// Converts to UTF-8 strings so that a whole list can be compared with the expected texts in one
// step.
Texts Strings(const std::vector<wxString>& texts) {
  Texts out;
  for (const wxString& text : texts) out.push_back(text.utf8_string());
  return out;
}

// Gives the marks readable names, so that a failed comparison prints a word and not a bare enum
// value. The "?" covers a value outside the enumerators.
const char* MarkName(FieldMark mark) {
  switch (mark) {
    case FieldMark::Default: return "default";
    case FieldMark::Adjusted: return "orange";
    case FieldMark::Rejected: return "red";
  }
  return "?";
}

// One typed rate against a node: what the page shows and what the record
// takes.
struct RateCase {
  const char* what;
  // The form changes the arithmetic: the sampler form tests for a divisor with a real remainder
  // and a tolerance, prints rates with decimals and ignores the force flag.
  SamplingForm form;
  const char* text;
  // Without a value there is no global record. A value of 0 is treated the same way, as nothing
  // can be divided from it.
  std::optional<unsigned> global;
  // The sensor's own limit in Hz, where 0 means none. The global rate is an upper limit in either
  // case: 200 typed against 100 is cut to 100.
  unsigned maximum;
  // The divider stored so far. A typed rate equal to the global one, or cut down to it, leaves a
  // stored 1 alone. A rate rounded to divider 1, like 60 of 100 in the sampler form, is adopted
  // even though 1 is already stored.
  uint32_t currentMod;
  bool force;
  bool ignoreMaxRate;
  // Expected.
  bool valid;
  FieldMark mark;
  const char* lines;
  // Empty when the input is refused and also when the stored divider is kept, so valid has to be
  // looked at to tell the two apart.
  std::optional<uint32_t> mod;
  bool adoptMod;
};

TEST(ExpertSamplingRules, ATypedRateBecomesADividerOfTheGlobalRate) {
  using F = SamplingForm;
  using M = FieldMark;
  const char* const tooLarge = "Sampling rate is to large ";
  // Named strings, because the cases keep only the c_str() pointers; temporaries would be gone
  // before the loop reads them. With a limit of 40 the divider goes from 2.5 up to 3, since 2
  // would give 50; the resulting 33.33 is shown as 33.
  const std::string tooLarge40 = std::string(tooLarge) + "(maximum is 40)! Using: 33.\n";
  const std::string tooLarge50 = std::string(tooLarge) + "(maximum is 50)! Using: 50.\n";
  // Dividers are cut down, not rounded: 100 / 30 = 3.33 gives 3, and 100 / 60 = 1.67 gives 1,
  // although the remainder of -20 is measured from the nearest multiple, 2 * 60. For "33.33333333"
  // the remainder is about 0.00000001 and within the tolerance. "0.001" would need divider 100000,
  // which is above 65535.
  const RateCase cases[] = {
      {"global rate, stored 1: kept", F::Sampling, "100", 100, 10240, 1, false, false, true,
       M::Default, "", std::nullopt, false},
      {"the analog form adopts it all the same", F::Sampling, "100", 100, 10240, 1, true, false,
       true, M::Default, "", 1u, true},
      {"the sampler form has no force", F::Sampler, "100", 100, 10240, 1, true, false, true,
       M::Default, "", std::nullopt, false},
      {"global rate, stored 2: adopted", F::Sampling, "100", 100, 10240, 2, false, false, true,
       M::Default, "", 1u, true},
      {"no divisor", F::Sampling, "30", 100, 10240, 1, false, false, true, M::Adjusted,
       "Sampling rate is not a divisor of the global sampling rate! Using: 33.\n", 3u, true},
      {"an exact divisor", F::Sampling, "25", 100, 10240, 1, false, false, true, M::Default, "", 4u,
       true},
      {"too large, pushed to a higher divider", F::Sampling, "80", 100, 40, 1, false, false, true,
       M::Adjusted, tooLarge40.c_str(), 3u, true},
      {"too large, the limit divides", F::Sampling, "80", 100, 50, 1, false, false, true,
       M::Adjusted, tooLarge50.c_str(), 2u, true},
      {"above the global rate", F::Sampling, "200", 100, 0, 1, false, false, true, M::Adjusted,
       "Sampling rate is to large (maximum is 100)! Using: 100.\n", std::nullopt, false},
      {"the setting lifts the sensor's maximum", F::Sampler, "2000", 2000, 1000, 1, false, true,
       true, M::Default, "", std::nullopt, false},
      {"without it the maximum holds", F::Sampler, "2000", 2000, 1000, 1, false, false, true,
       M::Adjusted, "Sampling rate is to large (maximum is 1000)! Using: 1000.\n", 2u, true},
      {"sampler: the IEEE remainder -20 is no divisor", F::Sampler, "60", 100, 10240, 1, false,
       false, true, M::Adjusted,
       "Sampling rate is not a divisor of the global sampling rate! Using: 100.\n", 1u, true},
      // The text the box shows for divider 3 reads back as divider 3.
      {"sampler: a remainder within 0.0001 is a divisor", F::Sampler, "33.33333333", 100, 10240, 1,
       false, false, true, M::Default, "", 3u, true},
      {"sampling: the same rate is no divisor there", F::Sampling, "33.33333333", 100, 10240, 1,
       false, false, true, M::Adjusted,
       "Sampling rate is not a divisor of the global sampling rate! Using: 33.\n", 3u, true},
      {"sampler: rates in the real form", F::Sampler, "30", 100, 10240, 1, false, false, true,
       M::Adjusted,
       "Sampling rate is not a divisor of the global sampling rate! Using: 33.33333333.\n", 3u,
       true},
      {"zero", F::Sampling, "0", 100, 0, 1, false, false, false, M::Rejected,
       "Invalid sampling rate!\n", std::nullopt, false},
      {"negative", F::Sampler, "-1", 100, 0, 1, false, false, false, M::Rejected,
       "Invalid sampling rate!\n", std::nullopt, false},
      {"no number", F::Sampling, "x", 100, 0, 1, false, false, false, M::Rejected,
       "Invalid sampling rate!\n", std::nullopt, false},
      {"a comma", F::Sampling, "2,5", 100, 0, 1, false, false, false, M::Rejected,
       "Invalid sampling rate!\n", std::nullopt, false},
      {"a divider beyond 16 bits", F::Sampling, "0.001", 100, 0, 1, false, false, false,
       M::Rejected, "Invalid sampling rate!\n", std::nullopt, false},
      {"the same in the sampler form", F::Sampler, "0.001", 100, 0, 1, false, false, false,
       M::Rejected, "Invalid sampling rate!\n", std::nullopt, false},
      {"the highest divider is taken", F::Sampling, "1", 65535, 0, 1, false, false, true,
       M::Default, "", 65535u, true},
      {"no global record", F::Sampling, "50", std::nullopt, 0, 1, false, false, false, M::Default,
       "Unable to determine the global sampling rate!\n", std::nullopt, false},
      {"both refusals", F::Sampler, "x", 0u, 0, 1, false, false, false, M::Rejected,
       "Invalid sampling rate!\nUnable to determine the global sampling rate!\n", std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    // A new input for each case, so no setting carries over from the one before.
    SamplingRateInput input;
    input.form = c.form;
    input.text = c.text;
    input.globalRate = c.global;
    input.maximumRate = c.maximum;
    input.currentMod = c.currentMod;
    input.force = c.force;
    input.ignoreMaxRate = c.ignoreMaxRate;
    const SamplingRateResult result = SamplingRate(input);
    EXPECT_EQ(result.valid, c.valid) << c.what;
    // Compares the contents of the names, not their addresses.
    EXPECT_STREQ(MarkName(result.mark), MarkName(c.mark)) << c.what;
    EXPECT_EQ(result.lines.utf8_string(), c.lines) << c.what;
    EXPECT_EQ(result.mod, c.mod) << c.what;
    EXPECT_EQ(result.adoptMod, c.adoptMod) << c.what;
  }
}

TEST(ExpertSamplingRules, TheRateBoxProposesExactDivisorsDownToTenHertz) {
  // A rate is proposed when the divider leaves no remainder, the rate is at least 10 and it does
  // not exceed the maximum, 0 being no maximum. For 15 the next divisor, 3, would already give 5;
  // for 100 with a maximum of 40 the list starts at divider 4. From 1000 the list ends at 20,
  // because 10 would take divider 100.
  const struct {
    unsigned global;
    unsigned maximum;
    Texts rates;
  } cases[] = {
      {1000, 1000, {"1000", "500", "250", "200", "125", "100", "50", "40", "25", "20"}},
      {15, 0, {"15"}},
      {9, 0, {}},
      {100, 40, {"25", "20", "10"}},
      {100, 0, {"100", "50", "25", "20", "10"}},
      // Dividers stop at 50 however many would follow.
      {5000, 0, {"5000", "2500", "1250", "1000", "625", "500", "250", "200", "125", "100"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Strings(ProposedSamplingRates(c.global, c.maximum)), c.rates)
        << c.global << " max " << c.maximum;
  }
}

TEST(ExpertSamplingRules, TheShownRateOfADivider) {
  // Ten significant digits, and no trailing zeros when the division comes out even. The sampler
  // form reads this text back as divider 3, so showing a rate and accepting it again leaves the
  // divider as it was.
  EXPECT_EQ(ShownSamplingRate(100, 3), "33.33333333");
  EXPECT_EQ(ShownSamplingRate(100, 4), "25");
  EXPECT_EQ(ShownSamplingRate(1000, 1), "1000");
  // A node may report 0 in the fields that keep it; the page does not
  // divide by it.
  EXPECT_EQ(ShownSamplingRate(100, 0), "<undefined>");
}

TEST(ExpertSamplingRules, InstanceMasksAndWordSizes) {
  // Exactly eight digits, each 0 or 1: here 128 + 1 = 129.
  EXPECT_EQ(ParseInstanceMask("10000001"), std::optional<uint8_t>(129));
  EXPECT_EQ(ParseInstanceMask("00000000"), std::optional<uint8_t>(0));
  EXPECT_EQ(ParseInstanceMask("11111111"), std::optional<uint8_t>(255));
  // Refused in turn: seven digits, nine digits, a digit other than 0 and 1, a blank inside, and
  // nothing at all. None of them is filled up or cut to eight.
  for (const char* refused : {"1000000", "100000001", "10000002", "1000 001", ""})
    EXPECT_EQ(ParseInstanceMask(refused), std::nullopt) << refused;
  // Text and parser have to agree on the order of the bits, which the uneven patterns 1 and 170
  // would reveal if they did not.
  for (const unsigned mask : {0u, 1u, 129u, 170u, 255u})
    EXPECT_EQ(ParseInstanceMask(InstanceMaskText(static_cast<uint8_t>(mask))),
              std::optional<uint8_t>(mask))
        << mask;
  EXPECT_EQ(InstanceMaskText(129), "10000001");
  for (const char* bits : {"8", "16", "24", "32"}) EXPECT_TRUE(ParseWordSize(bits)) << bits;
  // Only the four whole sizes count: 12 and 64 are numbers but not among them, and neither a sign
  // nor a decimal point is accepted.
  for (const char* bits : {"0", "12", "64", "-16", "16.0", "x"})
    EXPECT_EQ(ParseWordSize(bits), std::nullopt) << bits;
}

TEST(ExpertSamplingRules, AChannelInUseMovesToTheLowestFreeOrOwnChannel) {
  using velmora::Channel;
  using velmora::ConfigType;
  // Channels 0 to 4 and 6 belong to others; 5 to another sensor of the
  // same type; 7 is the page's own.
  std::map<uint32_t, Channel> map;
  for (const uint32_t n : {0u, 1u, 2u, 3u, 4u, 6u})
    map[n] = Channel(16, 3, ConfigType::AccelConfig, 1, 0, 0);
  // This entry differs from the one for channel 7 only in the fifth argument, 3 against 0. The
  // calls below pass 0, which makes 7 the page's own and 5 another sensor's.
  map[5] = Channel(16, 1, ConfigType::SingleAxisConfig, 1, 3, 0);
  map[7] = Channel(16, 1, ConfigType::SingleAxisConfig, 1, 0, 0);
  const struct {
    const char* text;
    // Has a value whenever the page can go on, also after a move to another channel. It is empty
    // for text outside 0 to 255 and when no channel is left.
    std::optional<uint8_t> channel;
    FieldMark mark;
    const char* lines;
  } cases[] = {
      {"5", 7, FieldMark::Adjusted, "Channel 5 is in use: using channel 7.\n"},
      {"7", 7, FieldMark::Default, ""},
      {"9", 9, FieldMark::Default, ""},
      {"255", 255, FieldMark::Default, ""},
      {"256", std::nullopt, FieldMark::Rejected, "Invalid channel value!\n"},
      {"-1", std::nullopt, FieldMark::Rejected, "Invalid channel value!\n"},
      {"x", std::nullopt, FieldMark::Rejected, "Invalid channel value!\n"},
  };
  for (const auto& c : cases) {
    // "5" is taken, so the search runs upwards from 0 and stops at 7, the first channel that is
    // not another's. "9" is not in the map and is used as typed.
    const SamplingChannelResult result =
        SamplingChannel(c.text, map, ConfigType::SingleAxisConfig, 0);
    EXPECT_EQ(result.channel, c.channel) << c.text;
    EXPECT_STREQ(MarkName(result.mark), MarkName(c.mark)) << c.text;
    EXPECT_EQ(result.lines.utf8_string(), c.lines) << c.text;
  }
  // Without the page's own channel the lowest free one is taken; with every
  // channel another's, none.
  map.erase(7);
  // The result is 7 again, but for another reason: it is no longer the page's own, only the lowest
  // number without an entry.
  EXPECT_EQ(SamplingChannel("5", map, ConfigType::SingleAxisConfig, 0).channel,
            std::optional<uint8_t>(7));
  // Overwrites all 256 entries with a different type, so none is free and none is the page's own.
  // The counter is wider than a channel number because a uint8_t would wrap around before reaching
  // 256.
  for (uint32_t n = 0; n < 256; ++n) map[n] = Channel(16, 1, ConfigType::ADC2Config, 1, 0, 0);
  const SamplingChannelResult full = SamplingChannel("5", map, ConfigType::SingleAxisConfig, 0);
  EXPECT_EQ(full.channel, std::nullopt);
  EXPECT_EQ(full.mark, FieldMark::Rejected);
  EXPECT_EQ(full.lines, "Channel 5 is in use: no free channel available!\n");
}

TEST(ExpertSamplingRules, ThePrefixNamesTheRecordWhoseDividerIsCompared) {
  using velmora::ConfigType;
  using Types = std::vector<ConfigType>;
  EXPECT_EQ(SamplingDividerSources("sensor_settings_accel_", false),
            Types{ConfigType::AccelConfig});
  // The flag switches to the extended record; the prefix alone does not tell the two apart.
  EXPECT_EQ(SamplingDividerSources("sensor_settings_accel_", true),
            Types{ConfigType::AccelConfigExt});
  EXPECT_EQ(SamplingDividerSources("sensor_settings_gyro_", false), Types{ConfigType::GyroConfig});
  EXPECT_EQ(SamplingDividerSources("sensor_settings_compass_", false),
            Types{ConfigType::CompassConfig});
  // The analog inputs compare with the ADC's record.
  EXPECT_EQ(SamplingDividerSources("sensor_settings_analog_adc_", false),
            Types{ConfigType::ADCConfig});
  EXPECT_EQ(SamplingDividerSources("sensor_settings_ima_", false), Types{ConfigType::IMAConfig});
  // A prefix without a divider record gives an empty list, not an error.
  EXPECT_EQ(SamplingDividerSources("sensor_settings_gps_", false), Types{});
}

}  // namespace velmora::expert_sampling_rules_test
