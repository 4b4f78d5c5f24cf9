/*
 * Tests picking one number out of a Sample by a ChannelSpec, and the text and ordering of the spec
 * itself. Each row of a table names a fixture, a spec and the number expected, and one loop runs
 * the rows through DataGetValue. An empty expectation means the call must return false and leave a
 * quiet NaN in the output. Fixture numbers and table rows depend on each other and must be changed
 * together.
 */
#include "dll/ChannelSelection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "data/SensorInfo.h"

namespace velmora {
namespace channel_selection_test {

// Sample fixtures, each holding only what its name says.
std::map<std::string, Sample> fixtures() {
  std::map<std::string, Sample> f;
  f["empty"] = Sample();
  // The lost-sample count needs no other data: status index 5 reads 17 from this sample, while
  // status index 0 finds nothing.
  f["empty"].lostSamples = 17;

  Sample motion;
  motion.SetAccelerometer(1, 2, 3);
  // The norm comes out whole, sqrt(16 + 0 + 9) = 5; the IMA pair {3, 4} below also gives 5, and
  // the custom pair {6, 8} gives 10.
  motion.SetGyroscope(-4, 0, 3);
  motion.SetAccelerometerHighG(10, 20, 30);
  motion.SetTemperature(-21.5);
  motion.SetPressure(1013.25);
  motion.SetIma({3, 4});
  motion.SetAdcValue(1, 0.5);
  motion.SetAdcValue(2, -1.5);
  motion.SetCustomValues(5, {6, 8});
  motion.SetCustomValues(2, {99});
  motion.SetRssi(-70);
  motion.lostSamples = 2;
  // The second member is the converted value and the third the raw one: spec channel 0 reads 3.7
  // and channel 1 reads 3700.
  motion.SetStatusValue(0, StatusValue{1, 3.7, 3700});
  // Status 9 is read through spec index 10, while status 0 is read through index 0. Index 3 is the
  // RSSI and index 5 the lost samples, so the two numberings differ.
  motion.SetStatusValue(9, StatusValue{1, 80, 80});
  f["motion"] = motion;

  Sample adc3;
  // Inputs 1 and 2 stay unset, so indexes 0 and 1 must report nothing rather than zero.
  adc3.SetAdcValue(3, 7.25);
  f["adc3"] = adc3;

  Sample orient;
  orient.quaternion = Quaternion(0.1, 0.2, 0.3, 0.4);
  orient.hasQuaternion = true;
  orient.euler = EulerAngles{10, 20, 30};
  orient.hasEuler = true;
  f["orient"] = orient;

  // Angles without a quaternion: the Euler function must find the stored angles, while a plain
  // quaternion reading of this sample finds nothing.
  Sample eulerOnly;
  eulerOnly.euler = EulerAngles{1, 2, 3};
  eulerOnly.hasEuler = true;
  f["eulerOnly"] = eulerOnly;

  Sample gpsBare;
  gpsBare.gps = std::make_shared<GPSsample>();
  // navValid has no flag of its own, so a GPS block with nothing else set still yields 1 at index
  // 12, while index 0 is reported missing.
  gpsBare.gps->navValid = true;
  f["gpsBare"] = gpsBare;

  Sample gps;
  gps.gps = std::make_shared<GPSsample>();
  gps.gps->hasLatLon = true;
  gps.gps->latitude = 52.1;
  gps.gps->longitude = 4.3;
  gps.gps->hasNumberSvsInFix = true;
  gps.gps->numberSvsInFix = 9;
  gps.gps->hasEhve = true;
  gps.gps->ehve = 0.25;
  f["gps"] = gps;
  return f;
}

constexpr auto N = GroupFunction::None;
constexpr auto Nm = GroupFunction::Norm;
constexpr auto Eu = GroupFunction::Euler;
constexpr auto V = ValueFunction::None;

TEST(DataGetValue, SelectsFromTheSample) {
  struct Case {
    const char* sample;
    ChannelSpec spec;
    std::optional<double> expected;
  };
  // Marks the rows where DataGetValue must return false.
  const std::optional<double> no;
  // Each spec lists value type, index, channel, group function and value function, in that order.
  // The channel chooses converted or raw for a status and selects the channel number for a custom
  // value.
  const Case cases[] = {
      // Three-axis groups: index above 2 reads z; Norm only at index 0.
      {"motion", {ValueType::Acceleration, 0, 0, N, V}, 1},
      {"motion", {ValueType::Acceleration, 2, 0, N, V}, 3},
      {"motion", {ValueType::Acceleration, 7, 0, N, V}, 3},
      {"motion", {ValueType::Acceleration, 0, 0, Nm, V}, std::sqrt(14.0)},
      {"motion", {ValueType::Acceleration, 1, 0, Nm, V}, no},
      {"motion", {ValueType::Acceleration, 0, 0, Eu, V}, 1},  // Euler acts as none
      {"motion", {ValueType::Gyroscope, 0, 0, Nm, V}, 5},
      {"motion", {ValueType::AccelerationHighG, 1, 0, N, V}, 20},
      {"motion", {ValueType::Compass, 0, 0, N, V}, no},
      {"motion", {ValueType::Acceleration, 0, 0, N, ValueFunction::FFT}, no},
      // Scalars ignore the index; their norm is the absolute value.
      {"motion", {ValueType::Temperature, 9, 0, N, V}, -21.5},
      {"motion", {ValueType::Temperature, 0, 0, Nm, V}, 21.5},
      {"motion", {ValueType::Pressure, 3, 0, N, V}, 1013.25},
      {"empty", {ValueType::Pressure, 0, 0, N, V}, no},
      // IMA vector.
      {"motion", {ValueType::IMA, 1, 0, N, V}, 4},
      {"motion", {ValueType::IMA, 2, 0, N, V}, no},
      {"motion", {ValueType::IMA, 0, 0, Nm, V}, 5},
      {"empty", {ValueType::IMA, 0, 0, Nm, V}, no},
      // ADC: index 0 is input 1.
      {"motion", {ValueType::ADC, 0, 0, N, V}, 0.5},
      {"motion", {ValueType::ADC, 1, 0, N, V}, -1.5},
      {"motion", {ValueType::ADC, 0, 0, Nm, V}, std::sqrt(0.25 + 2.25)},
      {"adc3", {ValueType::ADC, 0, 0, N, V}, no},
      {"adc3", {ValueType::ADC, 1, 0, N, V}, no},
      {"adc3", {ValueType::ADC, 2, 0, N, V}, 7.25},
      // Quaternion and Euler angles.
      {"orient", {ValueType::Quaternion, 0, 0, N, V}, 0.1},
      {"orient", {ValueType::Quaternion, 3, 0, N, V}, 0.4},
      {"orient", {ValueType::Quaternion, 4, 0, N, V}, no},
      {"orient", {ValueType::Quaternion, 3, 0, Eu, V}, 30},
      {"orient", {ValueType::Quaternion, 1, 0, Eu, V}, 20},
      {"orient", {ValueType::Quaternion, 0, 0, Nm, V}, std::sqrt(0.3)},
      {"eulerOnly", {ValueType::Quaternion, 0, 0, Eu, V}, 1},
      {"eulerOnly", {ValueType::Quaternion, 0, 0, N, V}, no},
      {"motion", {ValueType::Quaternion, 0, 0, Eu, V}, no},
      // Status: converted or raw by channel; RSSI; lost samples always.
      {"motion", {ValueType::Status, 0, 0, N, V}, 3.7},
      {"motion", {ValueType::Status, 0, 1, N, V}, 3700},
      {"motion", {ValueType::Status, 0, 0, Nm, V}, 3.7},
      {"motion", {ValueType::Status, 3, 0, N, V}, -70},
      {"motion", {ValueType::Status, 3, 0, Nm, V}, no},
      {"motion", {ValueType::Status, 4, 0, N, V}, no},
      {"motion", {ValueType::Status, 10, 0, N, V}, 80},
      {"motion", {ValueType::Status, 1, 0, N, V}, no},
      {"motion", {ValueType::Status, 12, 0, N, V}, no},
      {"empty", {ValueType::Status, 5, 0, N, V}, 17},
      {"empty", {ValueType::Status, 0, 0, N, V}, no},
      // GPS: per-field flags; navValid without one; never a norm.
      {"motion", {ValueType::GPS, 0, 0, N, V}, no},
      {"gpsBare", {ValueType::GPS, 12, 0, N, V}, 1},
      {"gpsBare", {ValueType::GPS, 13, 0, N, V}, 0},
      {"gpsBare", {ValueType::GPS, 0, 0, N, V}, no},
      {"gps", {ValueType::GPS, 1, 0, N, V}, 4.3},
      {"gps", {ValueType::GPS, 6, 0, N, V}, 9},
      {"gps", {ValueType::GPS, 11, 0, N, V}, 0.25},
      {"gps", {ValueType::GPS, 14, 0, N, V}, no},
      {"gps", {ValueType::GPS, 0, 0, Nm, V}, no},
      // Custom channels by channel number.
      {"motion", {ValueType::Custom, 1, 5, N, V}, 8},
      {"motion", {ValueType::Custom, 0, 2, N, V}, 99},
      {"motion", {ValueType::Custom, 2, 5, N, V}, no},
      {"motion", {ValueType::Custom, 0, 5, Nm, V}, 10},
      {"motion", {ValueType::Custom, 0, 6, N, V}, no},
      // No group.
      {"motion", {ValueType::Disabled, 0, 0, N, V}, no},
      {"motion", {static_cast<ValueType>(13), 0, 0, N, V}, no},
      {"motion", {ValueType::PDR, 0, 0, N, V}, no},
      {"motion", {static_cast<ValueType>(99), 0, 0, N, V}, no},
  };
  // Looking a fixture up with at() throws on an unknown name, so a misspelt row fails instead of
  // testing an empty sample.
  const auto samples = fixtures();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " " +
                 std::to_string(static_cast<uint32_t>(c.spec.valueType)) + ":" +
                 std::to_string(c.spec.index) + ":" + std::to_string(c.spec.channel) + " g" +
                 std::to_string(static_cast<uint32_t>(c.spec.groupFunction)));
    // No row expects 123, so a miss that leaves the output untouched is noticed.
    double value = 123;
    const bool found = DataGetValue(samples.at(c.sample), c.spec, value);
    // ASSERT leaves the test at the first mismatch, which also keeps the dereference below from
    // touching an empty optional.
    ASSERT_EQ(found, c.expected.has_value());
    // NaN is unequal to itself, so the miss branch compares bit patterns instead of values.
    if (found) {
      EXPECT_DOUBLE_EQ(value, *c.expected);
    } else {
      // The standard quiet NaN.
      EXPECT_EQ(std::bit_cast<uint64_t>(value), 0x7FF8000000000000ull);
    }
  }
}

TEST(ChannelSpec, TextAndOrder) {
  // The text is value type, index, channel and value function. Custom is 12 and FFT is 1, which
  // gives 12:1:5:1 below.
  EXPECT_EQ(ChannelSpec(ValueType::Acceleration, 2, 0, N, V).ToString(), L"1:2:0:0");
  EXPECT_EQ(ChannelSpec(ValueType::Custom, 1, 5, Nm, ValueFunction::FFT).ToString(), L"12:1:5:1");
  // The group function is not part of the text.
  EXPECT_EQ(ChannelSpec(ValueType::Status, 0, 0, Nm, V).ToString(),
            ChannelSpec(ValueType::Status, 0, 0, N, V).ToString());
  const ChannelSpec d;
  EXPECT_EQ(d.ToString(), L"0:0:0:0");

  // groupFunction is compared before index.
  const ChannelSpec a(ValueType::Acceleration, 1, 0, N, V);
  // By index alone b would come first, 0 before 1; its Norm puts it after a.
  const ChannelSpec b(ValueType::Acceleration, 0, 0, Nm, V);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a < a);

  // Channel first, value function last.
  const std::vector<ChannelSpec> ordered = {
      {ValueType::Custom, 0, 0, N, V},        {ValueType::Custom, 0, 0, N, ValueFunction::FFT},
      {ValueType::Acceleration, 1, 0, N, V},  {ValueType::Compass, 1, 0, N, V},
      {ValueType::Acceleration, 0, 0, Eu, V}, {ValueType::Acceleration, 0, 1, N, V},
  };
  // Neighbours are compared both ways, so a tie fails as well as a wrong order. Fields count in
  // the order channel, group function, index, value type, value function: the Compass row with
  // index 1 precedes the Euler row with index 0.
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
    EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
  }
  // Specs that differ only in groupFunction are distinct keys.
  const std::set<ChannelSpec> keys = {ChannelSpec(ValueType::Status, 0, 0, Nm, V),
                                      ChannelSpec(ValueType::Status, 0, 0, N, V)};
  // Both specs print the same text, so the text cannot serve as a unique key where the group
  // function matters.
  EXPECT_EQ(keys.size(), 2u);
}

}  // namespace channel_selection_test
}  // namespace velmora
