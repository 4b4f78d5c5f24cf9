/*
 * Checks how TransformSample turns raw or already scaled channel values into the fields of a
 * Sample, against numbers worked out by hand. For the node-bound setters the order matters:
 * addConfig registers a node's records first, then setCompass, setGyro, setAccel, setADC2 and
 * setOther look them up to scale, number or split the values. setTriple, setSingle and setRtc are
 * static and go by their arguments alone. The fixture builds a new transformer for each test, so
 * records registered in one test are not seen by the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "data/ByteCodec.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GyroConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/ConnectionSettings.h"
#include "support/LogCapture.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace sensor_scaling_test {

// Tests register their records under this node and use 6 where they want a node without records.
constexpr uint32_t kNode = 5;
using Values = std::vector<double>;
using Raw = std::vector<int32_t>;

// Takes the sensor ID before the mask, while Channel takes the mask first. Both are uint8_t here,
// so swapped arguments would still compile.
Channel channelOf(ConfigType type, uint8_t sensorID, uint8_t instanceMask = 1) {
  return Channel(16, 3, type, instanceMask, sensorID);
}

class SensorScalingTest : public ::testing::Test {
protected:
  // Declared before the transformer, so the capture already exists while the transformer is built
  // and outlives the fixture's reference to it.
  test::LogCapture log{3};
  std::shared_ptr<TransformSample> transformer =
      std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
};

TEST_F(SensorScalingTest, LegacyTriplesUseTheNodesOwnRecords) {
  auto compass = std::make_shared<CompassConfig>();
  compass->hardwareType = 0;
  compass->hardwareGain = 2;
  transformer->addConfig(kNode, test::setOf({compass, std::make_shared<GyroConfig>()}));
  const double f = 1.0 / 970;  // counts per gauss of type 0 at gain 2

  Sample s;
  // A bad axis does not spoil the triple: 32767 turns into NaN in y alone, while 100 and -5 are
  // scaled by 1/970 to about 0.1031 and -0.0052 and the compass still counts as present.
  transformer->setCompass(kNode, Raw{100, 32767, -5}, s);
  ASSERT_TRUE(s.hasCompass);
  EXPECT_DOUBLE_EQ(s.compass.x, 100 * f);
  EXPECT_TRUE(std::isnan(s.compass.y));  // out of range
  EXPECT_DOUBLE_EQ(s.compass.z, -5 * f);
  EXPECT_TRUE(log.Contains("scaleFactor="));

  // One raw value fills x only; y keeps the 0.0 it had in the Sample, and the flag is set all the
  // same.
  transformer->setGyro(kNode, Raw{10}, s);  // only the values given
  EXPECT_TRUE(s.hasGyroscope);
  EXPECT_DOUBLE_EQ(s.gyroscope.x, 10 * GyroConfig().GetRangeFactor());
  EXPECT_EQ(s.gyroscope.y, 0.0);

  // No accelerometer record, no raw values, or an unknown node: nothing.
  transformer->setAccel(kNode, Raw{1, 2, 3}, s);
  EXPECT_FALSE(s.hasAccelerometer);
  Sample none;
  transformer->setCompass(kNode, Raw{}, none);
  transformer->setCompass(6, Raw{1, 2, 3}, none);
  EXPECT_FALSE(none.hasCompass);
}

TEST_F(SensorScalingTest, AnExtendedAccelerometerScalesTheLegacyChannel) {
  auto ext = std::make_shared<AccelConfigExt>();
  ext->hardwareType = 1;
  ext->hardwareScale1 = 2;
  transformer->addConfig(kNode, test::setOf({ext}));
  Sample s;
  // The factor expected here is 9.80665 / 4000, so 1000 counts come out as 2.4516625.
  transformer->setAccel(kNode, Raw{1000, -1000, 0}, s);
  ASSERT_TRUE(s.hasAccelerometer);
  EXPECT_DOUBLE_EQ(s.accelerometer.x, 1000 * 0.0024516625);
  EXPECT_DOUBLE_EQ(s.accelerometer.y, -1000 * 0.0024516625);

  // The plain record comes first when both are there.
  auto plain = std::make_shared<AccelConfig>();
  plain->hardwareScale0 = false;
  transformer->addConfig(kNode, test::setOf({plain}));
  // addConfig adds to the node's records rather than replacing them, so the extended record is
  // still there. The expected 1000 * 9.80665 / 1024, about 9.577, differs from the extended result
  // 2.4516625 and shows which record was used.
  transformer->setAccel(kNode, Raw{1000, 0, 0}, s);
  EXPECT_DOUBLE_EQ(s.accelerometer.x, 1000 * 9.80665 / 1024);
}

TEST_F(SensorScalingTest, ACompassWithoutRangeFactorIsLeftOutAndLoggedOncePerConfiguration) {
  auto compass = std::make_shared<CompassConfig>();
  compass->hardwareType = 3;
  transformer->addConfig(kNode, test::setOf({compass}));
  Sample s;
  EXPECT_NO_THROW(transformer->setCompass(kNode, Raw{1, 2, 3}, s));
  // The second call meets the same missing factor, yet must neither throw nor log again.
  EXPECT_NO_THROW(transformer->setCompass(kNode, Raw{1, 2, 3}, s));
  EXPECT_FALSE(s.hasCompass);
  const auto count = [&] {
    size_t n = 0;
    for (const std::string& m : log.Messages()) {
      // Compares the whole message and adds the bool as 0 or 1, so any change to the text makes
      // the count 0 and fails the test.
      n += m == "no range factor: nodeID=5, CompassConfig: unknown compass hardware type";
    }
    return n;
  };
  EXPECT_EQ(count(), 1u);
  transformer->addConfig(kNode, test::setOf({compass}));  // the node sent it again
  transformer->setCompass(kNode, Raw{1, 2, 3}, s);
  EXPECT_EQ(count(), 2u);
}

TEST_F(SensorScalingTest, TriplesBySensor) {
  struct Row {
    const char* what;
    Channel channel;
    std::function<void(const Sample&)> check;
  };
  const Values xyz{1, 2, 3};
  // Exact comparison of doubles works because setTriple copies values that are already scaled and
  // does no arithmetic on them.
  const auto is = [](const Vector3& v) { return v.x == 1 && v.y == 2 && v.z == 3; };
  const Row rows[] = {
      {"accelerometer 0", channelOf(ConfigType::TripleAxisConfig, 0),
       [&](const Sample& s) { EXPECT_TRUE(s.hasAccelerometer && is(s.accelerometer)); }},
      {"accelerometer 8", channelOf(ConfigType::TripleAxisConfig, 8),
       [&](const Sample& s) { EXPECT_TRUE(s.hasAccelerometer && is(s.accelerometer)); }},
      {"high-g accelerometer", channelOf(ConfigType::TripleAxisConfig, 3),
       [&](const Sample& s) { EXPECT_TRUE(s.hasAccelerometerHighG && is(s.accelerometerHighG)); }},
      {"compass 7", channelOf(ConfigType::TripleAxisConfig, 7),
       [&](const Sample& s) { EXPECT_TRUE(s.hasCompass && is(s.compass)); }},
      {"gyroscope 6", channelOf(ConfigType::TripleAxisConfig, 6),
       [&](const Sample& s) { EXPECT_TRUE(s.hasGyroscope && is(s.gyroscope)); }},
      {"extended accelerometer, whatever its sensor ID", channelOf(ConfigType::AccelConfigExt, 3),
       [&](const Sample& s) {
         // Sensor ID 3 means the high-g accelerometer under TripleAxisConfig, but here the
         // configuration type decides first, so the ordinary accelerometer is filled.
         EXPECT_TRUE(s.hasAccelerometer && is(s.accelerometer));
         EXPECT_FALSE(s.hasAccelerometerHighG);
       }},
      {"unknown sensor", channelOf(ConfigType::TripleAxisConfig, 4),
       [&](const Sample& s) {
         EXPECT_FALSE(s.hasAccelerometer || s.hasGyroscope || s.hasCompass ||
                      s.hasAccelerometerHighG);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sample s;
    TransformSample::setTriple(xyz, s, 12, row.channel);
    row.check(s);
  }
  EXPECT_TRUE(log.Contains("unknown sensorID"));

  // A gyroscope's values beyond three are custom values of its channel.
  Sample s;
  // The third argument, 7, is the key under which the surplus values 4 and 5 are stored in custom;
  // the first three still go to x, y and z.
  TransformSample::setTriple(Values{1, 2, 3, 4, 5}, s, 7,
                             channelOf(ConfigType::TripleAxisConfig, 1));
  EXPECT_TRUE(is(s.gyroscope));
  EXPECT_EQ(s.custom.at(7), (Values{4, 5}));
  Sample empty;
  TransformSample::setTriple(Values{}, empty, 7, channelOf(ConfigType::TripleAxisConfig, 0));
  EXPECT_FALSE(empty.hasAccelerometer);
}

TEST_F(SensorScalingTest, SingleValuesBySensor) {
  Sample s;
  TransformSample::setSingle(Values{1013.25}, s, channelOf(ConfigType::SingleAxisConfig, 3));
  TransformSample::setSingle(Values{21.5}, s, channelOf(ConfigType::SingleAxisConfig, 5));
  EXPECT_TRUE(s.hasPressure);
  EXPECT_EQ(s.pressure, 1013.25);
  EXPECT_TRUE(s.hasTemperature);
  EXPECT_EQ(s.temperature, 21.5);

  // Data-acquisition inputs: a value per set bit of the instance mask, in
  // order; what the mask has no bit for is dropped.
  Sample adc;
  // Mask 0x05 has bits 0 and 2 set. Keys are the bit number plus one, so 0.1 goes to 1 and 0.2 to
  // 3, and 0.3 finds no bit left.
  TransformSample::setSingle(Values{0.1, 0.2, 0.3}, adc,
                             channelOf(ConfigType::SingleAxisConfig, 2, 0x05));
  EXPECT_EQ(adc.adc, (std::map<uint32_t, double>{{1, 0.1}, {3, 0.2}}));

  Sample other;
  TransformSample::setSingle(Values{1}, other, channelOf(ConfigType::SingleAxisConfig, 9));
  EXPECT_FALSE(other.hasPressure || other.hasTemperature || !other.adc.empty());
  EXPECT_TRUE(log.Contains("unknown sensorID"));
}

TEST_F(SensorScalingTest, ClockValuesAreTruncatedIntoThirtyTwoBits) {
  struct Row {
    double value;
    uint32_t rtc;
  };
  // The value is cut toward zero, held within the signed 32-bit range and then read as unsigned:
  // -1.9 becomes -1 and so 0xFFFFFFFF, 1e12 stops at 0x7FFFFFFF and -1e12 at 0x80000000. NaN gives
  // 0. The limits matter because converting an out-of-range double to an integer is undefined in
  // C++.
  const Row rows[] = {
      {1.9, 1u},           {-1.9, 0xFFFFFFFFu},  {1700000000.0, 1700000000u},
      {1e12, 0x7FFFFFFFu}, {-1e12, 0x80000000u}, {std::nan(""), 0u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    Sample s;
    TransformSample::setRtc(Values{row.value}, s);
    EXPECT_TRUE(s.hasRtc);
    EXPECT_EQ(s.rtc, row.rtc);
  }
  Sample none;
  TransformSample::setRtc(Values{}, none);
  EXPECT_FALSE(none.hasRtc);
}

TEST_F(SensorScalingTest, DataAcquisitionGroupsAreNumberedByInputIndex) {
  // Group 0 samples the inputs of ADC index 4 and 1, group 1 that of index 2.
  auto adc = std::make_shared<ADC2Config>();
  // An input belongs to the group that has the same samplingChannel; its place in the inputs list
  // does not decide the numbering.
  adc->groups.resize(2);
  adc->groups[0].samplingChannel = 10;
  adc->groups[1].samplingChannel = 11;
  adc->inputs.resize(3);
  adc->inputs[0].samplingChannel = 10;
  adc->inputs[0].inputADCIndex = 4;
  adc->inputs[1].samplingChannel = 10;
  adc->inputs[1].inputADCIndex = 1;
  adc->inputs[2].samplingChannel = 11;
  adc->inputs[2].inputADCIndex = 2;
  transformer->addConfig(kNode, test::setOf({adc}));

  Sample s;
  // The last Channel argument picks the group. Within it the values follow ascending ADC index and
  // the key is the index plus one: group 0 has indexes 1 and 4, so 0.5 goes to 2 and 1.5 to 5,
  // although index 4 is listed first.
  transformer->setADC2(kNode, Values{0.5, 1.5}, s, Channel(16, 2, ConfigType::ADC2Config, 0, 0));
  transformer->setADC2(kNode, Values{2.5}, s, Channel(16, 1, ConfigType::ADC2Config, 0, 1));
  EXPECT_EQ(s.adc, (std::map<uint32_t, double>{{2, 0.5}, {5, 1.5}, {3, 2.5}}));

  // The numbering is kept until the cached information is dropped.
  adc->inputs[1].inputADCIndex = 6;
  // Registering the changed record again does not renumber the inputs, so the next reading still
  // uses keys 2 and 5.
  transformer->addConfig(kNode, test::setOf({adc}));
  Sample kept;
  transformer->setADC2(kNode, Values{0.5, 1.5}, kept, Channel(16, 2, ConfigType::ADC2Config, 0, 0));
  EXPECT_EQ(kept.adc, (std::map<uint32_t, double>{{2, 0.5}, {5, 1.5}}));
  // Drops the numbering but not the records: the next call works it out anew from indexes 4 and 6,
  // giving keys 5 and 7.
  transformer->clearCachedInfo(kNode);
  Sample renumbered;
  transformer->setADC2(kNode, Values{0.5, 1.5}, renumbered,
                       Channel(16, 2, ConfigType::ADC2Config, 0, 0));
  EXPECT_EQ(renumbered.adc, (std::map<uint32_t, double>{{5, 0.5}, {7, 1.5}}));

  Sample unknown;
  transformer->setADC2(6, Values{1}, unknown, Channel(16, 1, ConfigType::ADC2Config, 0, 0));
  EXPECT_TRUE(unknown.adc.empty());
}

// Tests call Receiver to register which parts a GPS record holds, then Read to decode a block by
// that layout. The block does not name its parts, so the enabled flags must match its bytes.
class GpsRecordTest : public SensorScalingTest {
protected:
  void Receiver(const std::function<void(GPSConfiguration&)>& enable) {
    auto gps = std::make_shared<GPSConfiguration>();
    // Clears these switches before enable runs, so a test's block needs no bytes for them unless
    // it asks. The switches not named here keep their defaults.
    gps->enableUTC = gps->enableLatLon = gps->enableAltMSL = gps->enableSOG = false;
    gps->enableCOG = gps->enableSvsInFix = gps->enableHDOP = false;
    enable(*gps);
    // The first argument is the sensor ID, which must equal the 2 in the Channel that Read builds,
    // or the record is not found.
    auto other = std::make_shared<OtherAxisConfig>(2, 1, 0);
    other->specificSensorSettings = gps;
    transformer->addConfig(kNode,
                           test::setOf({test::axisBlock(ConfigType::OtherAxisConfig, {other})}));
  }
  Sample Read(const std::vector<uint8_t>& block) {
    Sample s;
    transformer->setOther(kNode, ByteReader(block, "GpsRecordTest"), s,
                          Channel(0, 40, ConfigType::OtherAxisConfig, 1, 2));
    return s;
  }
};

TEST_F(GpsRecordTest, TenByteRecordOfTimeAndPrecision) {
  Receiver([](GPSConfiguration& g) { g.enableUTC = g.enableHDOP = true; });
  // Flags 0x01, year 0x07E8 = 2024, month 12, day 31, hour 23, minute 59, then 0xEA5F = 59999
  // milliseconds, or 59.999 s. The last byte, 10, is HDOP in steps of 0.2, hence 2.0.
  const Sample s = Read({0x01, 0x07, 0xE8, 0x0C, 0x1F, 0x17, 0x3B, 0xEA, 0x5F, 0x0A});
  ASSERT_TRUE(s.gps);
  EXPECT_TRUE(s.gps->navValid);
  EXPECT_FALSE(s.gps->velValid);
  EXPECT_EQ(s.gps->year, 2024);
  EXPECT_EQ(s.gps->month, 12);
  EXPECT_EQ(s.gps->day, 31);
  EXPECT_EQ(s.gps->hour, 23);
  EXPECT_EQ(s.gps->minute, 59);
  EXPECT_DOUBLE_EQ(s.gps->second, 59.999);
  EXPECT_DOUBLE_EQ(s.gps->hdop, 2.0);
  EXPECT_FALSE(s.gps->hasLatLon || s.gps->hasAltitudeMSL || s.gps->hasEhpe);
}

TEST_F(GpsRecordTest, EveryPartInOrder) {
  Receiver([](GPSConfiguration& g) {
    g.gpsType = 1;  // horizontal error in two components
    g.enableUTC = g.enableLatLon = g.enableAltEllipsoid = g.enableAltMSL = true;
    g.enableSOG = g.enableCOG = g.enableSvsInFix = g.enableHDOP = true;
    g.enableEHPE = g.enableEVPE = g.enableETE = g.enableEHVE = true;
  });
  std::vector<uint8_t> block = {0x02};
  const auto u32 = [&](uint32_t v) {
    // Writes the highest byte first. The counter must be signed, since an unsigned one would never
    // fall below 0 and end the loop.
    for (int shift = 24; shift >= 0; shift -= 8) block.push_back(uint8_t(v >> shift));
  };
  const auto u16 = [&](uint16_t v) {
    block.push_back(uint8_t(v >> 8));
    block.push_back(uint8_t(v));
  };
  u32(0x07E80101);
  u32(0x00000000);
  // Latitude and longitude are in units of 1e-7 degree, so 10000000 is 1.0. Negative numbers go in
  // as two's complement. The altitudes, speed, course and error values that follow are hundredths:
  // -150 becomes -1.5 and 9000 becomes 90.0.
  u32(static_cast<uint32_t>(10000000));
  u32(static_cast<uint32_t>(-20000000));
  u32(static_cast<uint32_t>(-150));
  u32(12345);
  u16(250);
  u16(9000);
  block.push_back(9);
  block.push_back(7);
  u32(300);
  u32(400);
  u32(200);
  u32(50);
  u16(75);
  const Sample s = Read(block);
  ASSERT_TRUE(s.gps);
  const GPSsample& g = *s.gps;
  EXPECT_TRUE(g.velValid && !g.navValid);
  EXPECT_EQ(g.latitude, 1.0);
  EXPECT_EQ(g.longitude, -2.0);
  EXPECT_DOUBLE_EQ(g.altitudeEllipsoid, -1.5);
  EXPECT_DOUBLE_EQ(g.altitudeMSL, 123.45);
  EXPECT_DOUBLE_EQ(g.speedOverGround, 2.5);
  EXPECT_DOUBLE_EQ(g.courseOverGround, 90.0);
  EXPECT_EQ(g.numberSvsInFix, 9);
  EXPECT_DOUBLE_EQ(g.hdop, 1.4);
  EXPECT_DOUBLE_EQ(g.ehpe, 5.0);  // 3 m and 4 m
  EXPECT_DOUBLE_EQ(g.evpe, 2.0);
  EXPECT_DOUBLE_EQ(g.ete, 0.5);
  EXPECT_DOUBLE_EQ(g.ehve, 0.75);
}

TEST_F(GpsRecordTest, AShortBlockKeepsThePartsThatFit) {
  Receiver([](GPSConfiguration& g) { g.enableSvsInFix = g.enableUTC = g.enableHDOP = true; });
  // Flags and the date only: the time is missing, so UTC and everything
  // after it are left out.
  const Sample cut = Read({0x01, 0x07, 0xE8, 0x0C, 0x1F, 0x17});
  ASSERT_TRUE(cut.gps);
  EXPECT_TRUE(cut.gps->navValid);
  EXPECT_FALSE(cut.gps->hasUtc || cut.gps->hasNumberSvsInFix || cut.gps->hasHdop);

  // The flags take 1 byte and UTC 8, which leaves one byte. The satellite count comes before HDOP
  // and gets it, so HDOP is absent.
  const Sample partial = Read({0x01, 0x07, 0xE8, 0x0C, 0x1F, 0x17, 0x3B, 0xEA, 0x5F, 0x06});
  ASSERT_TRUE(partial.gps);
  EXPECT_TRUE(partial.gps->hasUtc && partial.gps->hasNumberSvsInFix);
  EXPECT_FALSE(partial.gps->hasHdop);
  EXPECT_EQ(partial.gps->numberSvsInFix, 6);

  EXPECT_FALSE(Read({}).gps);  // not even the flags
}

TEST_F(GpsRecordTest, NoReceiverRecordNoGpsPart) {
  Sample s;
  transformer->setOther(kNode, ByteReader(std::vector<uint8_t>{1, 2}, "GpsRecordTest"), s,
                        Channel(0, 2, ConfigType::OtherAxisConfig, 1, 2));
  EXPECT_FALSE(s.gps);  // no configuration at all

  transformer->addConfig(
      kNode, test::setOf({test::axisBlock(ConfigType::OtherAxisConfig,
                                          {std::make_shared<OtherAxisConfig>(5, 1, 0)})}));
  EXPECT_NO_THROW(transformer->setOther(kNode,
                                        ByteReader(std::vector<uint8_t>{1, 2}, "GpsRecordTest"), s,
                                        Channel(0, 2, ConfigType::OtherAxisConfig, 1, 2)));
  EXPECT_FALSE(s.gps);
  EXPECT_TRUE(log.Contains("OtherAxisConfig for sensorID not found: nodeID=5"));

  Receiver([](GPSConfiguration& g) { g.enableHDOP = true; });
  // The receiver is registered for sensor 2 and this Channel asks for sensor 3, so its settings
  // must not be borrowed.
  transformer->setOther(kNode, ByteReader(std::vector<uint8_t>{1, 2}, "GpsRecordTest"), s,
                        Channel(0, 2, ConfigType::OtherAxisConfig, 1, 3));
  EXPECT_FALSE(s.gps);  // another sensor of the type
}

}  // namespace sensor_scaling_test
}  // namespace velmora
