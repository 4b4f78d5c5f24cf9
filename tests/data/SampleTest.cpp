#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "data/SensorInfo.h"

namespace velmora {
namespace sample_test {

TEST(Sample, DefaultHasNothing) {
  const Sample s;
  EXPECT_FALSE(s.timeValid || s.hasAccelerometer || s.hasCompass || s.hasGyroscope ||
               s.hasAccelerometerHighG || s.hasPressure || s.hasTemperature || s.hasRssi ||
               s.hasRtc || s.hasQuaternion || s.hasEuler);
  EXPECT_EQ(s.quaternion.w, 0.0);
  EXPECT_EQ(s.quaternion.x, 0.0);
  EXPECT_EQ(s.quaternion.y, 0.0);
  EXPECT_EQ(s.quaternion.z, 0.0);
  EXPECT_TRUE(s.ima.empty() && s.adc.empty() && s.io.empty() && s.custom.empty() &&
              s.status.empty());
  EXPECT_EQ(s.gps, nullptr);
}

// A sample with every member away from its default: each value group set,
// and the members later stages set (time, loss count, orientation, signal
// strength, status, GNSS), the containers holding entries.
Sample everyMemberSet() {
  Sample s;
  s.SetSeqNrSlotIndex(7, 3, 9);
  s.SetTimestamp(12.5, true);
  s.SetLostSamples(4);
  s.SetAccelerometer(1, 2, 3);
  s.SetCompass(4, 5, 6);
  s.SetGyroscope(7, 8, 9);
  s.SetAccelerometerHighG(10, 11, 12);
  s.SetPressure(1013);
  s.SetTemperature(21);
  s.SetRssi(-60);
  s.SetRtc(1700000000);
  s.SetQuaternion(Quaternion(0.5, 0.5, 0.5, 0.5));
  s.SetIma({1.0, 2.0});
  s.SetAdcValue(1, 0.25);
  s.SetIoValue(2, 1.0);
  s.SetCustomValues(20, {3.0, 4.0});
  for (int32_t key = 0; key < 6; ++key) s.SetStatusValue(key, StatusValue{1, 3.7, 740});
  s.gps = std::make_shared<GPSsample>();
  return s;
}

// Every member of `s` as a default sample has it, doubles by their bits.
void expectDefault(const Sample& s) {
  const Sample d;
  const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  EXPECT_EQ(std::tie(s.timeValid, s.hasAccelerometer, s.hasCompass, s.hasGyroscope,
                     s.hasAccelerometerHighG, s.hasPressure, s.hasTemperature, s.hasRssi, s.hasRtc,
                     s.hasQuaternion, s.hasEuler),
            std::tie(d.timeValid, d.hasAccelerometer, d.hasCompass, d.hasGyroscope,
                     d.hasAccelerometerHighG, d.hasPressure, d.hasTemperature, d.hasRssi, d.hasRtc,
                     d.hasQuaternion, d.hasEuler));
  EXPECT_EQ(std::tie(s.lostSamples, s.rtc, s.seqNr, s.index, s.slot),
            std::tie(d.lostSamples, d.rtc, d.seqNr, d.index, d.slot));
  const std::vector<double> values{s.timestamp,
                                   s.accelerometer.x,
                                   s.accelerometer.y,
                                   s.accelerometer.z,
                                   s.compass.x,
                                   s.compass.y,
                                   s.compass.z,
                                   s.gyroscope.x,
                                   s.gyroscope.y,
                                   s.gyroscope.z,
                                   s.accelerometerHighG.x,
                                   s.accelerometerHighG.y,
                                   s.accelerometerHighG.z,
                                   s.pressure,
                                   s.temperature,
                                   s.rssi,
                                   s.quaternion.w,
                                   s.quaternion.x,
                                   s.quaternion.y,
                                   s.quaternion.z,
                                   s.euler.roll,
                                   s.euler.pitch,
                                   s.euler.yaw};
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bits(values[i]), bits(0.0));
  }
  EXPECT_EQ(bits(d.quaternion.w), bits(0.0));
  EXPECT_TRUE(s.ima.empty() && s.adc.empty() && s.io.empty() && s.custom.empty() &&
              s.status.empty());
  EXPECT_EQ(s.gps, nullptr);
}

// Reset brings a sample back to a default one, whatever it held (a status
// map moved to the heap included), and the sample takes values as a new one
// does afterwards.
TEST(Sample, ResetLeavesNothingOfWhatItHeld) {
  expectDefault(Sample());
  Sample s = everyMemberSet();
  ASSERT_TRUE(s.hasEuler && s.gps && s.status.size() > kStatusInline);
  s.Reset();
  expectDefault(s);
  s.SetStatusValue(3, StatusValue{1, 2.5, 500});
  s.SetAdcValue(2, 0.5);
  EXPECT_EQ(s.status.size(), 1u);
  EXPECT_EQ(s.status.at(3).raw, 500u);
  EXPECT_EQ(s.adc, (std::map<uint32_t, double>{{2, 0.5}}));
  s.Reset();
  expectDefault(s);
}

TEST(Sample, QuaternionDerivesEuler) {
  Sample s;
  s.euler = {1.0, 2.0, 3.0};
  s.UpdateEuler();  // no quaternion: nothing changes
  EXPECT_FALSE(s.hasEuler);
  EXPECT_EQ(s.euler.roll, 1.0);

  s.SetQuaternion(Quaternion(1.0, 0.0, 0.0, 0.0));
  EXPECT_TRUE(s.hasQuaternion);
  EXPECT_TRUE(s.hasEuler);
  EXPECT_DOUBLE_EQ(s.euler.roll, 0.0);
  EXPECT_DOUBLE_EQ(s.euler.pitch, 0.0);
  EXPECT_DOUBLE_EQ(s.euler.yaw, 0.0);

  // 90 degrees about z.
  s.SetQuaternion(Quaternion(std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)));
  EXPECT_NEAR(s.euler.yaw, 90.0, 1e-9);
}

TEST(Sample, CopiesShareTheGnssPart) {
  Sample a;
  a.gps = std::make_shared<GPSsample>();
  const Sample b = a;
  EXPECT_EQ(a.gps, b.gps);
}

class SampleMerge : public ::testing::Test {
protected:
  void SetUp() override {
    target.SetSeqNrSlotIndex(1, 2, 3);
    target.SetTimestamp(1.0, true);
    target.SetLostSamples(4);
    target.SetCompass(7, 8, 9);
    target.SetAdcValue(1, 10.0);
    target.SetAdcValue(2, 20.0);
    target.SetStatusValue(0, StatusValue{1, 3.7, 740});
    target.SetIma({1.0, 2.0});

    source.SetSeqNrSlotIndex(11, 12, 13);
    source.SetTimestamp(2.5, false);
    source.SetAccelerometer(1, 2, 3);
    source.SetAdcValue(2, 25.0);
    source.SetCustomValues(5, {0.5, 0.25});
    source.SetQuaternion(Quaternion(1, 0, 0, 0));
    source.gps = std::make_shared<GPSsample>();
    source.gps->SetHdop(7);
  }
  Sample target, source;
};

TEST_F(SampleMerge, ReplacesPositionAndTimeAndKeepsGroupsTheSourceLacks) {
  target.Merge(source);
  EXPECT_EQ(target.seqNr, 11u);
  EXPECT_EQ(target.slot, 12u);
  EXPECT_EQ(target.index, 13u);
  EXPECT_EQ(target.timestamp, 2.5);
  EXPECT_FALSE(target.timeValid);
  EXPECT_EQ(target.lostSamples, 0u);  // always taken over, even 0

  EXPECT_TRUE(target.hasCompass);
  EXPECT_EQ(target.compass.z, 9.0);
  EXPECT_TRUE(target.hasAccelerometer);
  EXPECT_EQ(target.accelerometer.y, 2.0);
  EXPECT_TRUE(target.hasEuler);

  EXPECT_EQ(target.adc, (std::map<uint32_t, double>{{1, 10.0}, {2, 25.0}}));
  EXPECT_EQ(target.custom.at(5), (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(target.status.at(0).raw, 740u);
  EXPECT_EQ(target.ima, (std::vector<double>{1.0, 2.0}));  // empty source ima keeps target's
}

TEST_F(SampleMerge, CopiesTheGnssPartInsteadOfSharingIt) {
  target.Merge(source);
  ASSERT_NE(target.gps, nullptr);
  EXPECT_NE(target.gps, source.gps);
  EXPECT_DOUBLE_EQ(target.gps->hdop, 1.4);
}

TEST(SampleMidpoint, MeansOfGroupsPresentInBoth) {
  Sample a, b;
  a.SetSeqNrSlotIndex(1, 6, 1);
  b.SetSeqNrSlotIndex(3, 7, 3);
  a.SetTimestamp(1.0, true);
  b.SetTimestamp(3.0, true);
  a.SetAccelerometer(1.0, 0, -2);
  b.SetAccelerometer(3.0, 0, 2);
  a.SetGyroscope(1, 1, 1);
  a.SetRtc(1'700'000'000);
  b.SetRtc(1'700'000'001);
  a.SetRssi(-60);
  b.SetRssi(-70);
  a.SetIma({1, 2});
  b.SetIma({3, 4});
  a.SetAdcValue(1, 1.0);
  b.SetAdcValue(1, 2.0);
  b.SetAdcValue(2, 5.0);
  a.SetCustomValues(3, {1, 1});
  b.SetCustomValues(3, {2, 3});
  a.SetCustomValues(4, {1});
  b.SetCustomValues(4, {1, 2});
  a.SetIoValue(1, 1.0);
  b.SetIoValue(1, 1.0);
  a.SetStatusValue(0, StatusValue{});
  b.SetStatusValue(0, StatusValue{});
  a.SetQuaternion(Quaternion(1, 0, 0, 0));
  b.SetQuaternion(Quaternion(1, 0, 0, 0));

  const Sample m = Sample::Midpoint(a, b, 2, 9);
  EXPECT_EQ(m.seqNr, 2u);
  EXPECT_EQ(m.index, 9u);
  EXPECT_EQ(m.slot, 6u);
  EXPECT_TRUE(m.hasAccelerometer);
  EXPECT_DOUBLE_EQ(m.accelerometer.x, 2.0);
  EXPECT_DOUBLE_EQ(m.accelerometer.z, 0.0);
  EXPECT_FALSE(m.hasGyroscope);
  EXPECT_EQ(m.rtc, 1'700'000'000u);  // rounded down
  EXPECT_DOUBLE_EQ(m.rssi, -65.0);
  EXPECT_EQ(m.ima, (std::vector<double>{2, 3}));
  EXPECT_EQ(m.adc, (std::map<uint32_t, double>{{1, 1.5}}));
  EXPECT_EQ(m.custom, (std::map<uint32_t, std::vector<double>>{{3, {1.5, 2.0}}}));
  EXPECT_FALSE(m.timeValid);
  EXPECT_EQ(m.timestamp, 0.0);
  EXPECT_TRUE(m.io.empty() && m.status.empty());
  EXPECT_FALSE(m.hasQuaternion || m.hasEuler);
}

TEST(SampleAverage, EmptyRangesGiveADefaultSample) {
  std::vector<Sample> samples(10);
  for (auto& s : samples) s.SetAccelerometer(1, 1, 1);
  for (auto [first, last] : {std::pair{5u, 2u}, std::pair{10u, 12u}}) {
    const Sample r = Sample::Average(samples, first, last);
    EXPECT_FALSE(r.timeValid);
    EXPECT_FALSE(r.hasAccelerometer);
  }
  EXPECT_FALSE(Sample::Average({}, 0, 0).timeValid);
}

TEST(SampleAverage, LastIsClampedAndCountersAreIntegerMeans) {
  std::vector<Sample> samples(10);
  for (uint32_t i = 0; i < 10; ++i) {
    samples[i].SetSeqNrSlotIndex(i, 1, i * 2);
    samples[i].SetTimestamp(i * 0.5, false);
    samples[i].SetLostSamples(i % 2);
  }
  const Sample r = Sample::Average(samples, 0, 99);
  EXPECT_EQ(r.seqNr, 4u);  // 45 / 10
  EXPECT_EQ(r.index, 9u);
  EXPECT_EQ(r.slot, 1u);
  EXPECT_EQ(r.lostSamples, 0u);  // 5 / 10
  EXPECT_DOUBLE_EQ(r.timestamp, 2.25);
  EXPECT_TRUE(r.timeValid);
}

TEST(SampleAverage, SumsOfLargeCountersDoNotWrap) {
  std::vector<Sample> samples(3);
  for (auto& s : samples) {
    s.SetRtc(1'700'000'000);
    s.SetSeqNrSlotIndex(4'000'000'000u, 0, 0);
    s.SetStatusValue(0, StatusValue{1, 1.0, 4'000'000'000u});
  }
  const Sample r = Sample::Average(samples, 0, 2);
  EXPECT_TRUE(r.hasRtc);
  EXPECT_EQ(r.rtc, 1'700'000'000u);
  EXPECT_EQ(r.seqNr, 4'000'000'000u);
  EXPECT_EQ(r.status.at(0).raw, 4'000'000'000u);
}

TEST(SampleAverage, GroupsAreAveragedOverTheSamplesThatHaveThem) {
  std::vector<Sample> samples(2);
  samples[0].SetCompass(2, 4, 6);
  samples[0].SetIma({1, 2});
  samples[1].SetIma({3, 4, 5});
  samples[0].SetAdcValue(1, 1.0);
  samples[1].SetAdcValue(1, 2.0);
  samples[1].SetIoValue(3, 7.0);
  samples[0].SetCustomValues(2, {1, 2});
  samples[1].SetCustomValues(2, {3, 4, 6});
  samples[0].SetQuaternion(Quaternion(1, 0, 0, 0));
  samples[1].SetQuaternion(Quaternion(0, 0, 0, 1));
  samples[0].SetStatusValue(0, StatusValue{1, 4.0, 800});
  samples[1].SetStatusValue(0, StatusValue{1, 3.0, 601});
  samples[0].SetStatusValue(4, StatusValue{1, 5.0, 1});
  samples[1].SetStatusValue(4, StatusValue{1, 0.0, 0});
  samples[0].SetStatusValue(5, StatusValue{1, 10.0, 20});
  samples[0].gps = std::make_shared<GPSsample>();

  const Sample r = Sample::Average(samples, 0, 1);
  EXPECT_TRUE(r.hasCompass);
  EXPECT_EQ(r.compass.x, 2.0);
  EXPECT_EQ(r.compass.z, 6.0);
  EXPECT_FALSE(r.hasAccelerometer || r.hasRtc || r.hasPressure);
  EXPECT_EQ(r.ima, (std::vector<double>{2, 3, 5}));
  EXPECT_EQ(r.adc, (std::map<uint32_t, double>{{1, 1.5}}));
  EXPECT_EQ(r.io, (std::map<uint32_t, double>{{3, 7.0}}));
  // The channel is counted once per sample: its third element is divided by 2 as well.
  EXPECT_EQ(r.custom.at(2), (std::vector<double>{2, 3, 3}));
  EXPECT_TRUE(r.hasQuaternion);
  EXPECT_DOUBLE_EQ(r.quaternion.w, 0.5);
  EXPECT_DOUBLE_EQ(r.quaternion.z, 0.5);
  EXPECT_TRUE(r.hasEuler);
  // Derived from the stored (not normalised) mean 0.5 + 0.5k.
  Sample expected;
  expected.SetQuaternion(Quaternion(0.5, 0, 0, 0.5));
  EXPECT_DOUBLE_EQ(r.euler.yaw, expected.euler.yaw);
  EXPECT_DOUBLE_EQ(r.status.at(0).value, 3.5);
  EXPECT_EQ(r.status.at(0).raw, 700u);   // 1401 / 2
  EXPECT_EQ(r.status.at(4).value, 0.0);  // last sample with key 4 wins
  EXPECT_EQ(r.status.at(5).raw, 20u);
  EXPECT_EQ(r.gps, nullptr);
}

// Every value group with a present flag, set to v (a triple to v, v+1, v+2).
struct ValueGroupRow {
  const char* name;
  void (*set)(Sample&, double v);
  bool (*has)(const Sample&);
  std::vector<double> (*values)(const Sample&);
};

std::vector<double> xyz(const Vector3& v) { return {v.x, v.y, v.z}; }

const ValueGroupRow kValueGroups[] = {
    {"accelerometer", [](Sample& s, double v) { s.SetAccelerometer(v, v + 1, v + 2); },
     [](const Sample& s) { return s.hasAccelerometer; },
     [](const Sample& s) { return xyz(s.accelerometer); }},
    {"compass", [](Sample& s, double v) { s.SetCompass(v, v + 1, v + 2); },
     [](const Sample& s) { return s.hasCompass; }, [](const Sample& s) { return xyz(s.compass); }},
    {"gyroscope", [](Sample& s, double v) { s.SetGyroscope(v, v + 1, v + 2); },
     [](const Sample& s) { return s.hasGyroscope; },
     [](const Sample& s) { return xyz(s.gyroscope); }},
    {"high-g accelerometer", [](Sample& s, double v) { s.SetAccelerometerHighG(v, v + 1, v + 2); },
     [](const Sample& s) { return s.hasAccelerometerHighG; },
     [](const Sample& s) { return xyz(s.accelerometerHighG); }},
    {"pressure", [](Sample& s, double v) { s.SetPressure(v); },
     [](const Sample& s) { return s.hasPressure; },
     [](const Sample& s) { return std::vector<double>{s.pressure}; }},
    {"temperature", [](Sample& s, double v) { s.SetTemperature(v); },
     [](const Sample& s) { return s.hasTemperature; },
     [](const Sample& s) { return std::vector<double>{s.temperature}; }},
    {"signal strength", [](Sample& s, double v) { s.SetRssi(v); },
     [](const Sample& s) { return s.hasRssi; },
     [](const Sample& s) { return std::vector<double>{s.rssi}; }},
};

TEST(SampleValueGroups, EachIsMergedMeanedAndAveragedOnItsOwn) {
  for (const ValueGroupRow& g : kValueGroups) {
    SCOPED_TRACE(g.name);
    Sample a, b, mean;
    g.set(a, 2.0);
    g.set(b, 4.0);
    g.set(mean, 3.0);
    const auto onlyThisGroup = [&g](const Sample& s) {
      for (const ValueGroupRow& other : kValueGroups) {
        EXPECT_EQ(other.has(s), &other == &g) << other.name;
      }
    };

    Sample merged;
    merged.Merge(a);
    onlyThisGroup(merged);
    EXPECT_EQ(g.values(merged), g.values(a));

    const Sample mid = Sample::Midpoint(a, b, 0, 0);
    onlyThisGroup(mid);
    EXPECT_EQ(g.values(mid), g.values(mean));
    EXPECT_FALSE(g.has(Sample::Midpoint(a, Sample{}, 0, 0)));  // both must have it

    const Sample average = Sample::Average({a, Sample{}, b}, 0, 2);
    onlyThisGroup(average);
    EXPECT_EQ(g.values(average), g.values(mean));  // over the samples that have it
  }
}

TEST(GPSsample, SettersConvertAndFlag) {
  GPSsample g;
  g.SetValid(true, false);
  EXPECT_TRUE(g.navValid);
  EXPECT_FALSE(g.velValid || g.hasUtc || g.hasLatLon);

  g.SetLatLon(10'000'000, -20'000'000);
  EXPECT_TRUE(g.hasLatLon);
  EXPECT_DOUBLE_EQ(g.latitude, 1.0);
  EXPECT_DOUBLE_EQ(g.longitude, -2.0);
  g.SetHdop(7);
  EXPECT_DOUBLE_EQ(g.hdop, 1.4);
  g.SetUtc(2024, 2, 29, 23, 59, 45'250);
  EXPECT_TRUE(g.hasUtc);
  EXPECT_EQ(g.year, 2024);
  EXPECT_EQ(g.minute, 59);
  EXPECT_DOUBLE_EQ(g.second, 45.25);
  g.SetAltitudeEllipsoid(-1234);
  EXPECT_DOUBLE_EQ(g.altitudeEllipsoid, -12.34);
  g.SetAltitudeMSL(50'000);
  EXPECT_DOUBLE_EQ(g.altitudeMSL, 500.0);
  g.SetSpeedOverGround(65535);
  EXPECT_DOUBLE_EQ(g.speedOverGround, 655.35);
  g.SetCourseOverGround(18000);
  EXPECT_DOUBLE_EQ(g.courseOverGround, 180.0);
  g.SetNumberSvsInFix(12);
  EXPECT_EQ(g.numberSvsInFix, 12);
  g.SetEhpe(300, 400);
  EXPECT_DOUBLE_EQ(g.ehpe, 5.0);
  g.SetEhpe(250);
  EXPECT_DOUBLE_EQ(g.ehpe, 2.5);
  g.SetEvpe(4'000'000'000u);
  EXPECT_DOUBLE_EQ(g.evpe, 40'000'000.0);
  g.SetEte(150);
  EXPECT_DOUBLE_EQ(g.ete, 1.5);
  g.SetEhve(25);
  EXPECT_DOUBLE_EQ(g.ehve, 0.25);
  EXPECT_TRUE(g.hasAltitudeEllipsoid && g.hasAltitudeMSL && g.hasSpeedOverGround &&
              g.hasCourseOverGround && g.hasNumberSvsInFix && g.hasHdop && g.hasEhpe && g.hasEvpe &&
              g.hasEte && g.hasEhve);
}

}  // namespace sample_test
}  // namespace velmora
