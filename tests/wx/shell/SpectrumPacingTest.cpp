/*
 * Checks which configuration record sets the sampling rate behind a spectrum, and which rate is
 * used when the node reports none. The choice goes through a presence callback and a second
 * callback for the ADC2 group, so the table needs no real configuration. The lookup that finds
 * such a group is tested separately, against an ADC2Config built by hand.
 */
#include "wx/shell/SpectrumPacing.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"

namespace velmora::spectrum_pacing_test {

using Present = std::set<std::pair<ConfigType, uint32_t>>;

TEST(SpectrumPacing, EachValueTypeTakesTheFirstPresentConfiguration) {
  struct Case {
    ValueType type;
    uint32_t index;
    Present present;
    ConfigType config;
    uint32_t instance;
    int32_t channel;
  };
  const auto T = ConfigType::TripleAxisConfig;
  const auto S = ConfigType::SingleAxisConfig;
  // The instance has to match as well as the type: acceleration accepts triple-axis record 5, but
  // with only record 1 present it falls back to AccelConfig. A channel of -1 means that none
  // applies. The single-axis ADC row is the only one with a channel, index 4 + 1 = 5.
  const Case cases[] = {
      {ValueType::Acceleration, 0, {{T, 5}, {T, 8}}, T, 5, -1},
      {ValueType::Acceleration,
       0,
       {{ConfigType::AccelConfigExt, 0}},
       ConfigType::AccelConfigExt,
       0,
       -1},
      {ValueType::Acceleration, 0, {{T, 1}}, ConfigType::AccelConfig, 0, -1},
      {ValueType::Compass, 1, {{T, 7}}, T, 7, -1},
      {ValueType::Compass, 1, {}, ConfigType::CompassConfig, 0, -1},
      {ValueType::Gyroscope, 2, {{T, 9}}, T, 9, -1},
      {ValueType::Gyroscope, 2, {{ConfigType::AccelConfigExt, 0}}, ConfigType::GyroConfig, 0, -1},
      {ValueType::Temperature, 0, {{S, 4}}, S, 4, -1},
      {ValueType::Temperature, 0, {}, ConfigType::TemperatureConfig, 0, -1},
      // High-g acceleration asks for no presence.
      {ValueType::AccelerationHighG, 0, {}, T, 3, -1},
      {ValueType::Pressure, 0, {{S, 3}}, S, 3, -1},
      {ValueType::Pressure, 0, {}, S, 0, -1},
      // ADC: the second-generation block's group, else the single-axis
      // record with the channel after the index, else the first block.
      {ValueType::ADC, 4, {{ConfigType::ADC2Config, 0}, {S, 2}}, ConfigType::ADC2Config, 7, -1},
      {ValueType::ADC, 4, {{S, 2}, {ConfigType::ADCConfig, 0}}, S, 2, 5},
      {ValueType::ADC, 4, {{ConfigType::ADCConfig, 0}}, ConfigType::ADCConfig, 0, -1},
      {ValueType::ADC, 4, {}, ConfigType::GlobalSamplingConfig, 0, -1},
      {ValueType::Quaternion, 0, {{T, 0}}, ConfigType::GlobalSamplingConfig, 0, -1},
      {ValueType::Status, 3, {}, ConfigType::GlobalSamplingConfig, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " with "
                                    << c.present.size() << " present");
    const auto has = [&](ConfigType type, uint32_t instance) {
      return c.present.count({type, instance}) != 0;
    };
    // The callback's 7 differs from the ADC rows' index of 4, so an instance of 7 there can only
    // have come from the callback.
    const SpectrumPacing pacing = PacingConfiguration(c.type, c.index, has, [] { return 7u; });
    EXPECT_EQ(pacing.type, c.config);
    EXPECT_EQ(pacing.instance, c.instance);
    EXPECT_EQ(pacing.channel, c.channel);
  }
}

// Both parameters have the same type, so swapping them would compile: the sampling channel comes
// first, then the ADC index.
ADCInputDescriptor Input(uint8_t channel, uint8_t adcIndex) {
  ADCInputDescriptor input;
  input.samplingChannel = channel;
  input.inputADCIndex = adcIndex;
  return input;
}

TEST(SpectrumPacing, TheADC2InstanceIsTheGroupThatSamplesTheInput) {
  auto adc2 = std::make_shared<ADC2Config>();
  adc2->groups.resize(2);
  adc2->groups[0].samplingChannel = 3;
  adc2->groups[1].samplingChannel = 5;
  // Input 2 first appears on a channel no group samples.
  adc2->inputs = {Input(9, 2), Input(5, 2), Input(3, 1), Input(3, 2)};
  VelmoraConfig config;
  config.AddConfig(adc2);
  // The order of the inputs decides, not that of the groups. For index 2, channel 9 has no group
  // and is passed over, then channel 5 leads to group 1, before the later entry on channel 3 could
  // lead to group 0.
  EXPECT_EQ(ADC2ConfigInstance(config, 2), 1u);
  EXPECT_EQ(ADC2ConfigInstance(config, 1), 0u);
  EXPECT_EQ(ADC2ConfigInstance(config, 6), 0u);  // no input
  // Without an ADC2 record the result is 0, the same as for a real match in the first group, so 0
  // alone does not prove that a group was found.
  EXPECT_EQ(ADC2ConfigInstance(VelmoraConfig(), 2), 0u);
}

TEST(SpectrumPacing, ANodeWithoutARatePlotsAgainstTheFallback) {
  // A positive rate is returned unchanged whatever the flag. For 0 or -1 the fallback applies, and
  // with the same third argument of 100 the flag decides between 200 (false) and 100 (true).
  EXPECT_EQ(SpectrumSamplingRate(512, false, 100), 512);
  EXPECT_EQ(SpectrumSamplingRate(-1, false, 100), 200);
  EXPECT_EQ(SpectrumSamplingRate(0, true, 100), 100);
  EXPECT_EQ(SpectrumSamplingRate(50, true, 100), 50);
}

}  // namespace velmora::spectrum_pacing_test
