// GPS receiver settings: the 32- and 36-byte payloads, the sample size its
// channel reports, short payloads and versions.

#include <gtest/gtest.h>

#include "data/Utils.h"
#include "data/config/GPSConfigSettings.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace gps_configuration_test {

// The payload written at offset `p` of a record of `p` zero bytes.
std::vector<uint8_t> Record(const GPSConfiguration& g, uint32_t p) {
  std::vector<uint8_t> out;
  ByteWriter w(out, "test");
  w.Zeros(p);
  g.EncodeInRecord(w, 0);
  const size_t end = w.Position();
  EXPECT_EQ(end, out.size());
  std::vector<uint8_t> room(2048, 0xEE);
  EXPECT_EQ(g.GetBytes(room.data(), p), out.size());
  EXPECT_TRUE(std::equal(out.begin() + p, out.end(), room.begin() + p));
  return out;
}

TEST(GPSConfiguration, DefaultPayloadIs32Bytes) {
  const auto bytes = Record(GPSConfiguration(), 2);
  std::vector<uint8_t> expected = {0, 0, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00};
  expected.insert(expected.end(), 19, 0x00);
  expected.insert(expected.end(), {0x00, 0x00, 0x00, 0xFB, 0x00, 0x00});
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes.size(), 2u + 32u);
}

TEST(GPSConfiguration, FieldsRoundTripWithWideMod) {
  GPSConfiguration g;
  g.adoptMod = true;
  g.mod = 70000;
  g.instanceMask = 1;
  g.samplingChannel = 9;
  g.gpsVersion = 1;
  g.gpsType = 2;
  g.onTime = -5;
  g.maxOffTime = 0x01020304;
  g.maxSearchTime = 7;
  g.elevationMask = -200;
  g.powerMask = 30;
  g.pushToFixPeriod = 7200;
  g.enableSystemGlonass = true;
  g.enableTrackSmoothing = true;
  g.enableAltEllipsoid = true;
  g.enableHDOP = false;
  g.enableEVPE = true;
  g.enableEHVE = true;
  const auto bytes = Record(g, 3);
  ASSERT_EQ(bytes.size(), 3u + 36u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12),
            ByteList({0x00, 0x01, 0x11, 0x70}));
  const size_t q = 3 + 9;
  EXPECT_EQ(bytes[q], 1);
  EXPECT_EQ(bytes[q + 1], 2);
  EXPECT_EQ(bytes[q + 14], 0xFF);
  EXPECT_EQ(bytes[q + 15], 0x38);
  EXPECT_EQ(bytes[q + 21], 0x28);
  EXPECT_EQ(bytes[q + 24], 0x7F);
  EXPECT_EQ(bytes[q + 25], 0x0A);

  const GPSConfiguration back(bytes.data(), 3, static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(back.mod, 70000u);
  EXPECT_EQ(back.wordSize, 0);
  EXPECT_EQ(back.elevationMask, -200);
  EXPECT_EQ(back.ToString(), [&] {
    GPSConfiguration e = g;
    e.wordSize = 0;
    return e.ToString();
  }());
}

TEST(GPSConfiguration, ChannelCountsSampleBytesForEveryFlagCombination) {
  LogCapture quiet(0);
  for (uint32_t flags = 0; flags < (1u << 12); ++flags) {
    for (uint32_t type : {0u, 1u}) {
      GPSConfiguration g;
      bool* outputs[] = {&g.enableUTC,  &g.enableLatLon, &g.enableAltEllipsoid, &g.enableAltMSL,
                         &g.enableSOG,  &g.enableCOG,    &g.enableSvsInFix,     &g.enableHDOP,
                         &g.enableEHPE, &g.enableEVPE,   &g.enableETE,          &g.enableEHVE};
      const uint32_t sizes[] = {8, 8, 4, 4, 2, 2, 1, 1, type == 0 ? 4u : 8u, 4, 4, 2};
      uint32_t expected = 1;
      for (int bit = 0; bit < 12; ++bit) {
        *outputs[bit] = (flags >> bit & 1) != 0;
        if (*outputs[bit]) expected += sizes[bit];
      }
      g.gpsType = type;
      const Channel c = g.GetChannel().second;
      ASSERT_EQ(c.nValues, expected) << flags << "/" << type;
      ASSERT_EQ(c.conversionFactors.size(), expected);
      ASSERT_EQ(c.Size(), static_cast<int32_t>(expected));  // one byte per value
    }
  }
  GPSConfiguration g;
  g.samplingChannel = 4;
  g.instanceMask = 1;
  LogCapture log(1);
  const auto [number, c] = g.GetChannel();
  EXPECT_EQ(number, 4u);
  EXPECT_EQ(c.nValues, 27);
  EXPECT_EQ(c.wordSize, 0);
  EXPECT_EQ(c.dataType, 1u);
  EXPECT_EQ(c.sensorID, 2);
  EXPECT_EQ(c.instanceMask, 1);
  EXPECT_EQ(c.configType, ConfigType::OtherAxisConfig);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "4 => " + utils::wstr2str(c.ToString()));
}

TEST(GPSConfiguration, ReceiverRates) {
  const struct {
    uint32_t type, rate;
  } rows[] = {{0, 5}, {1, 10}, {2, 10}, {3, 0}, {256, 5}};
  for (const auto& r : rows) {
    GPSConfiguration g;
    g.gpsType = r.type;
    EXPECT_EQ(g.GetMaxRate(), r.rate) << r.type;
    EXPECT_EQ(g.GetResolution(), 8u);
    EXPECT_EQ(g.GetRangeFactor(), 1.0);
  }
  LogCapture log(1);
  EXPECT_EQ(OtherSensorInfo(3).maxRate, 0u);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "unknown subType= 3");
}

TEST(GPSConfiguration, ShortPayloadAndVersions) {
  const auto full = Record(GPSConfiguration(), 3);
  {
    // A revision-1 header and exactly 35 bytes: read in full.
    const GPSConfiguration g(full.data(), 3, 35);
    EXPECT_TRUE(g.enableUTC);
    EXPECT_TRUE(g.enableHDOP);
  }
  {
    LogCapture log(-1);
    const GPSConfiguration g(full.data(), 3, 34);
    EXPECT_FALSE(g.enableUTC);
    EXPECT_FALSE(g.enableLatLon);
    EXPECT_EQ(g.gpsVersion, 0u);
    EXPECT_EQ(g.samplingChannel, 255);  // the sampler part is there
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Payload too small: required=27, offset=3, length=34");
  }
  auto v2 = full;
  v2[3 + 5] = 2;
  LogCapture log(0);
  EXPECT_EQ(ErrorOf([&] { GPSConfiguration(v2.data(), 3, 35); }),
            "Unsupported GPS configuration version");
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "Unsupported GPS configuration version: 2, max=1");
  // The sampler part itself must lie in the record.
  EXPECT_THROW(GPSConfiguration(full.data(), 3, 6), std::runtime_error);
}

TEST(GPSConfiguration, TextForm) {
  const GPSConfiguration none(L"GPSConfiguration");
  EXPECT_FALSE(none.enableUTC);
  EXPECT_FALSE(none.enableHDOP);
  EXPECT_EQ(none.instanceMask, 1);
  EXPECT_EQ(none.wordSize, 16);
  EXPECT_EQ(Record(none, 2)[6], 0x00);  // no word size on the wire

  const GPSConfiguration g(
      L"GPSConfiguration --gpsType=1 --elevationMask=-200 --powerMask=300 "
      L"--enableSOG=true --enableEHPE=true --mod=3");
  EXPECT_EQ(g.elevationMask, -200);
  EXPECT_EQ(g.powerMask, 44);
  EXPECT_EQ(g.mod, 3u);
  EXPECT_EQ(GPSConfiguration(g.ToString()).ToString(), g.ToString());
  EXPECT_EQ(g.ToString().rfind(
                L"GPSConfiguration --instanceMask=1 --samplingChannel=255 --wordSize=16", 0),
            0u);
  EXPECT_EQ(
      GPSConfiguration().ToSimpleString(100),
      L"  GPS: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, "
      L"UTC Date Time: yes, latitude Longitude: yes, Altitude Ellipsoid: no, Altitude Mean Sea "
      L"Level: yes, Speed over Ground: yes, Course Over Ground: yes, Satellites used in Fix: "
      L"yes, Horizontal Dilution of Precision: yes\n");
  LogCapture log(-1);
  EXPECT_EQ(
      ErrorOf([] { GPSConfiguration(L"--onTime=soon"); }).rfind("GPSConfiguration exception: ", 0),
      0u);
}

TEST(GPSConfiguration, MutatedPayloadsStayInBounds) {
  GPSConfiguration g;
  g.adoptMod = true;
  const auto valid = Record(g, 2);
  LogCapture quiet(-3);
  const auto stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
    GPSConfiguration r(p, 2, static_cast<uint32_t>(n));
    (void)r;
  });
  EXPECT_GT(stats.rejected, 0u);
  EXPECT_GT(stats.accepted, 0u);
}

}  // namespace gps_configuration_test
}  // namespace velmora::test
