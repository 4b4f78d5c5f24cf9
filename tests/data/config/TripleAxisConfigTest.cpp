// The triple-sensor table and the three-axis record.

#include <gtest/gtest.h>

#include "data/Utils.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/TripleSensorInfo.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace triple_axis_config_test {

// Checks how a requested measuring range is snapped to one the sensor supports, and how three-axis
// records are written, read, printed and described as channels. The snapped range links the parts:
// it decides the sensitivity written to the bytes and the factor given to the channel, while the
// config object keeps the requested number. Records vary in length with the enabled axes and the
// value width, so several tests compare the length stated in the header with the values the reader
// needs. The last tests refuse values that have no valid record form and feed in altered bytes.
TEST(TripleSensorInfo, SnapsRequestedRanges) {
  struct Row {
    uint8_t id;
    uint16_t requested, range;
    double factor;
    uint32_t maxRate, resolution;
  };
  const double g = 9.80665;
  // Requests move up to the next supported range, so 3 becomes 4 and 9 becomes 16 for these
  // sensors. Many factors are twice the range divided by 65536: 500 * 2 / 65536 = 0.0152587890625.
  // Sensor 6 reports whole numbers but computes with fractions: range 31 has the factor 31.25 * 2
  // / 65536. Sensors 4 and 200 return the request unchanged with factor 1.0.
  const Row rows[] = {
      {0, 1, 2, 2 * 2 * g / 65536, 8000, 16},
      {8, 3, 4, 4 * 2 * g / 65536, 8000, 16},
      {5, 9, 16, 16 * 2 * g / 65536, 8000, 16},
      {0, 0, 0, 2 * 2 * g / 65536, 8000, 16},
      {1, 300, 500, 0.0152587890625, 8000, 16},
      {1, 1001, 2000, 2000 * 2.0 / 65536, 8000, 16},
      {2, 7, 49, 0.0014990234375, 100, 16},
      {3, 150, 200, 200 * 2 * g / 65536, 1000, 16},
      {6, 16, 31, 0.00095367431640625, 8000, 16},
      {6, 15, 15, 0.000476837158203125, 8000, 16},
      {7, 13, 16, 1.0 / 1711, 100, 16},
      {7, 1, 4, 1.0 / 6842, 100, 16},
      {9, 2001, 4000, 0.14, 8000, 16},
      {9, 100, 125, 0.004375, 8000, 16},
      {4, 77, 77, 1.0, 0, 8},
      {200, 5, 5, 1.0, 0, 8},
  };
  for (const Row& r : rows) {
    const TripleSensorInfo info(r.id, r.requested);
    EXPECT_EQ(info.range, r.range) << int(r.id) << "/" << r.requested;
    // Some expected factors are computed here by formula, so the comparison tolerates the
    // last-digit rounding that an exact one would reject.
    EXPECT_DOUBLE_EQ(info.factor, r.factor) << int(r.id) << "/" << r.requested;
    EXPECT_EQ(info.maxRate, r.maxRate);
    EXPECT_EQ(info.resolution, r.resolution);
  }
  LogCapture log(1);
  TripleSensorInfo(4, 1);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "unknown sensorID= 4");
}

TEST(TripleAxis, DefaultAccelerometerVector) {
  const TripleAxisConfig t(0, 0, 0);
  // The 2 header, 5 sampler, 6 offset, 6 scale and 2 sensitivity bytes make 21, padded with three
  // zeros to 24. The low half of the first byte counts 4-byte words, 6 * 4 = 24. Each scale of 1.0
  // is stored as 4096 = 0x1000.
  EXPECT_EQ(BytesOf(t), ByteList({0x06, 0x00, 0x00, 0xFF, 0xF3, 0x01, 0x78, 0,    0,    0, 0, 0,
                                  0,    0x10, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x02, 0, 0, 0}));
  std::vector<uint8_t> room(2048);
  EXPECT_EQ(t.GetBytes(room.data()), 24u);
  const auto bytes = BytesOf(t);
  const TripleAxisConfig back(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(back.GetLength(), 24u);
  EXPECT_EQ(back.sensitivity, 2);
  EXPECT_EQ(back.scale2, 1.0f);
  // Writing the parsed record again must give the same bytes, which needs a snapped sensitivity to
  // stay put when it is snapped once more.
  EXPECT_EQ(BytesOf(back), bytes);
  ASSERT_NE(dynamic_cast<AccelSpecificSettings*>(back.specificSensorSettings.get()), nullptr);
}

TEST(TripleAxis, DisabledAxisAndMissingGroups) {
  TripleAxisConfig t(0, 0, 0);
  // A disabled axis takes no room in the record. Clearing bit 0x80 leaves two offsets, FF FE and
  // 00 05, followed directly by two scales, 10 00 and 08 00. On reading, the second axis gets its
  // defaults, and the channel still counts three values.
  t.enable2 = false;
  t.offset1 = -2;
  t.offset3 = 5;
  t.scale3 = 0.5f;
  const auto bytes = BytesOf(t);
  EXPECT_EQ(bytes[4] & 0x80, 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 7, bytes.begin() + 15),
            ByteList({0xFF, 0xFE, 0x00, 0x05, 0x10, 0x00, 0x08, 0x00}));
  const auto [n, ch] = t.GetChannel();
  EXPECT_EQ(ch.disabledAxes, 2);
  EXPECT_EQ(ch.nValues, 3);
  const TripleAxisConfig back(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(back.offset1, -2);
  EXPECT_EQ(back.offset2, 0);
  EXPECT_EQ(back.scale3, 0.5f);

  // Offsets absent: the scales follow the sampler part; scales absent: 1.0.
  std::vector<uint8_t> noOffsets = ByteList({0x04, 0x00, 0x00, 0xFF, 0xE3, 0x01, 0x78, 0x08, 0x00,
                                             0x08, 0x00, 0x08, 0x00, 0x00, 0x04, 0, 0});
  // Drops the last of the 17 listed bytes to match the stated 4 words. The content needs 2 + 5 + 6
  // + 2 = 15 bytes, which leaves one byte of padding.
  noOffsets.resize(16);
  noOffsets[0] = 0x04;
  const TripleAxisConfig a(noOffsets.data(), 16);
  EXPECT_EQ(a.offset1, 0);
  EXPECT_EQ(a.scale1, 0.5f);
  EXPECT_EQ(a.sensitivity, 4);
  EXPECT_FALSE(a.adoptOffset || a.adoptScale);
}

TEST(TripleAxis, SensitivityAndChannelFactors) {
  TripleAxisConfig a(0, 0, 0);
  // Snapping happens only while writing: the object and its text keep 3, bytes 19 and 20 hold 4,
  // and a config read back from them has 4. A sensitivity of 0 is written as 0, although the range
  // table turns a request for 0 into 2.
  a.sensitivity = 3;
  const auto bytes = BytesOf(a);
  EXPECT_EQ(bytes[19], 0x00);
  EXPECT_EQ(bytes[20], 0x04);
  EXPECT_NE(a.ToString().find(L" --sensitivity=3"), std::wstring::npos);
  EXPECT_EQ(TripleAxisConfig(bytes.data(), 24).sensitivity, 4);
  a.sensitivity = 0;
  EXPECT_EQ(BytesOf(a)[20], 0x00);

  LogCapture log(1);
  TripleAxisConfig gyro(1, 0, 0);
  // 300 snaps to 500 = 0x01F4, whose low byte is 0xF4. The channel's factor must come from the
  // snapped range too, otherwise samples would be scaled for a range the sensor does not use.
  gyro.sensitivity = 300;
  gyro.samplingChannel = 6;
  EXPECT_EQ(BytesOf(gyro)[20], 0xF4);  // 500
  const auto [n, ch] = gyro.GetChannel();
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(ch.conversionFactors, std::vector<double>(3, 0.0152587890625));
  EXPECT_EQ(ch.configType, ConfigType::TripleAxisConfig);
  EXPECT_EQ(ch.sensorID, 1);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "6 => " + utils::wstr2str(ch.ToString()));

  auto debug = std::make_shared<GyroSpecificSettings>();
  // One settings object is shared by three gyro configs, so the differing counts come from the
  // sensor ID alone: this mode raises sensor 1 to six values, while sensors 6 and 9 stay at three.
  debug->gSensorMode = 4;
  gyro.specificSensorSettings = debug;
  EXPECT_EQ(gyro.GetChannel().second.nValues, 6);
  TripleAxisConfig gyro6(6, 0, 0);
  gyro6.specificSensorSettings = debug;
  EXPECT_EQ(gyro6.GetChannel().second.nValues, 3);
  TripleAxisConfig gyro9(9, 0, 0);
  gyro9.specificSensorSettings = debug;
  EXPECT_EQ(gyro9.GetChannel().second.nValues, 3);
}

TEST(TripleAxis, UnknownSensorUsesOneByteValues) {
  TripleAxisConfig u(4, 0, 0);
  const auto bytes = BytesOf(u);
  // header 2 + sampler 5 + 3 offsets + 3 scales (4096 keeps its low byte 0) + 2 sensitivity = 15 ->
  // 16
  ASSERT_EQ(bytes.size(), 16u);
  // Index 10 is the first scale byte, after 2 header, 5 sampler and 3 offset bytes. Only the low
  // byte of 0x1000 fits, so a scale of 1.0 reads back as 0.0.
  EXPECT_EQ(bytes[10], 0x00);
  const TripleAxisConfig back(bytes.data(), 16);
  EXPECT_EQ(back.scale1, 0.0f);
  EXPECT_EQ(back.specificSensorSettings, nullptr);
  EXPECT_EQ(u.ToSimpleString(100), L"\n");
}

TEST(TripleAxis, ModeBitsCollideWithFlagsInHeaderRevisionOne) {
  // Header revision 1: record bytes 5 and 6 are the sampler's flag byte and byte 3,
  // so a settings kind's mode bit 0 lands on enable2, as the nodes expect.
  TripleAxisConfig t(0, 1, 0);
  // With two axes off, the record holds values for one axis, 3 + 5 + 2 + 2 + 2 = 14 bytes. Once
  // the mode bit makes the second axis look enabled, the reader needs 18, more than the record
  // states.
  t.enable2 = false;
  t.enable3 = false;
  auto s = std::make_shared<AccelSpecificSettings>();
  s->aSensorMode = 1;
  t.specificSensorSettings = s;
  const auto bytes = BytesOf(t);
  EXPECT_EQ(bytes[5] & 0x80, 0x80);
  // Read back, the bit enables a second axis the record does not hold: the
  // reader refuses rather than read past the stated length.
  EXPECT_THROW(TripleAxisConfig(bytes.data(), static_cast<uint32_t>(bytes.size())),
               std::runtime_error);
  // Header revision 0 keeps them apart.
  TripleAxisConfig r0(0, 0, 0);
  r0.specificSensorSettings = s;
  r0.enable2 = false;
  const auto b0 = BytesOf(r0);
  const TripleAxisConfig back0(b0.data(), static_cast<uint32_t>(b0.size()));
  EXPECT_FALSE(back0.enable2);
  EXPECT_EQ(static_cast<AccelSpecificSettings*>(back0.specificSensorSettings.get())->aSensorMode,
            1u);
}

TEST(TripleAxis, HeaderRevisionOneRecordsWithoutSettingsReadBack) {
  // With the 3-byte header the enable bits sit where the settings' mode bits
  // are read; a record written without settings can then announce a mode
  // whose extra bytes it does not carry. The record must still read back
  // (a node's sensor would otherwise vanish from every copied set).
  for (const uint8_t sensor : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(int(sensor));
    TripleAxisConfig t(sensor, 1, 0);
    // A value on the middle axis shows whether the reader lined up all three scales, since a shift
    // would put 0.5 in another field.
    t.scale2 = 0.5f;
    const auto bytes = BytesOf(t);
    LogCapture log(0);
    const TripleAxisConfig back(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(back.scale2, 0.5f);
    EXPECT_TRUE(back.enable1 && back.enable2 && back.enable3);
    // Settings may be missing after the read, but not silently: the log has to say that they were
    // left out. The byte comparison that follows proves that nothing else was lost.
    if (!back.specificSensorSettings) {
      EXPECT_TRUE(log.Contains("TripleAxisConfig settings left out: "));
    }
    EXPECT_EQ(BytesOf(back), bytes);
  }
}

TEST(TripleAxis, TextForm) {
  const TripleAxisConfig t(
      L"AccelConfig --sensorID=0 --instanceMask=3 --samplingChannel=4 --scale2=0.25");
  ASSERT_NE(dynamic_cast<AccelSpecificSettings*>(t.specificSensorSettings.get()), nullptr);
  const std::wstring text = t.ToString();
  // The sensitivity prints as the default 1 and not as the snapped 2, since text carries the
  // request. The settings appear although the input named none, as sensor 0 gets a default
  // AccelSpecificSettings.
  EXPECT_EQ(text,
            L"AccelConfig --headerRevision=0 --sensorRevision=0 --sensorID=0 --descriptorType=2 "
            L"--instanceMask=3 --samplingChannel=4 --wordSize=16 --enableSampling=true "
            L"--enableTransmit=true --enableLogging=false --adoptMod=false --mod=1 "
            L"--enable1=true --enable2=true --enable3=true --wakeupFromLowPower=false "
            L"--adoptScale=false --scale1=1 --scale2=0.25 --scale3=1 --adoptOffset=false "
            L"--offset1=0 --offset2=0 --offset3=0 --sensitivity=1 "
            L"--specificSensorSettings=\"AccelSpecificSettings --aSensorMode=0\"");
  EXPECT_EQ(TripleAxisConfig(text).ToString(), text);
  const TripleAxisConfig g(
      L"--sensorID=1 --specificSensorSettings=\"GyroSpecificSettings --gSensorMode=2 "
      L"--gSelfTestX=9\"");
  EXPECT_EQ(static_cast<GyroSpecificSettings*>(g.specificSensorSettings.get())->gSelfTestX, 9);
  EXPECT_EQ(TripleAxisConfig(L"--sensorID=7 --sensitivity=0")
                .ToSimpleString(75)
                .rfind(L"  Compass: Enabled: yes"),
            0u);
  // For sensor 7 a sensitivity of 0 is shown as 49 gauss, whereas the table test turns a request
  // for 1 into 4.
  EXPECT_NE(TripleAxisConfig(L"--sensorID=7 --sensitivity=0")
                .ToSimpleString(75)
                .find(L"Range: \u00B149 gauss\n"),
            std::wstring::npos);

  LogCapture log(0);
  const TripleAxisConfig bad(
      L"--sensorID=0 --specificSensorSettings=\"AccelSpecificSettings --aSensorMode=x\"");
  // A bad settings string leaves the pointer null while the rest of the record stays usable, and
  // ToString then omits the key instead of printing an empty one.
  EXPECT_EQ(bad.specificSensorSettings, nullptr);
  EXPECT_EQ(bad.ToString().find(L"specificSensorSettings"), std::wstring::npos);
  // The kind's own parse line, then the record's.
  ASSERT_EQ(log.Messages().size(), 2u);
  EXPECT_EQ(log.Messages()[1].rfind("TripleAxisConfig AccelSpecificSettings exception: ", 0), 0u);
}

TEST(TripleAxis, StatedLengthBoundsTheReadWithinALongerBuffer) {
  // The buffer holds the whole record; the header states fewer words than its values need.
  auto bytes = BytesOf(TripleAxisConfig(0, 0, 0));
  ASSERT_EQ(bytes.size(), 24u);
  // Only the low half of the byte is replaced, so the header bits above the word count survive.
  // The values need 21 bytes, which 16 cannot hold, although the buffer has all 24. Restoring 6
  // afterwards proves that the stated length alone caused the refusal.
  bytes[0] = static_cast<uint8_t>((bytes[0] & 0xF0) | 4);  // 16 bytes
  EXPECT_THROW(TripleAxisConfig(bytes.data(), static_cast<uint32_t>(bytes.size())),
               std::runtime_error);
  bytes[0] = static_cast<uint8_t>((bytes[0] & 0xF0) | 6);
  EXPECT_EQ(TripleAxisConfig(bytes.data(), static_cast<uint32_t>(bytes.size())).sensitivity, 2);
}

TEST(TripleAxis, RefusesWhatTheReaderWouldRefuse) {
  std::vector<uint8_t> room(2048);
  TripleAxisConfig big(0, 0, 0);
  // Each object here can be built, so the check has to happen in GetBytes: header revision 2,
  // sensor revision 4 and an infinite scale are all refused at that point.
  big.headerRevision = 2;
  EXPECT_THROW(big.GetBytes(room.data()), std::runtime_error);
  TripleAxisConfig rev(0, 0, 4);
  EXPECT_THROW(rev.GetBytes(room.data()), std::runtime_error);
  TripleAxisConfig nan(0, 0, 0);
  nan.scale1 = std::numeric_limits<float>::infinity();
  EXPECT_THROW(nan.GetBytes(room.data()), std::runtime_error);
}

TEST(TripleAxis, MutatedBytesStayWithinStatedLengthAndBuffer) {
  for (uint8_t id : {0, 1, 2, 3, 4}) {
    // Odd IDs use the 3-byte header and even ones the 2-byte header, so both layouts are altered
    // in one loop.
    TripleAxisConfig t(id, id % 2, 0);
    t.adoptMod = true;
    if (id == 3) {
      auto s = std::make_shared<AccelHighGSpecificSettings>();
      s->ahgSensorMode = 3;
      t.specificSensorSettings = s;
    }
    const auto valid = BytesOf(t);
    const auto stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
      TripleAxisConfig r(p, static_cast<uint32_t>(n));
      (void)r;
    });
    // A record cut short must be refused unless only padding is missing. For the 24-byte record of
    // sensor 0, lengths 0 to 20 lack needed bytes, which gives 21 refusals, or 24 - 3.
    EXPECT_GE(stats.rejected, valid.size() - 3);  // truncations; padding bytes are not needed
    EXPECT_GT(stats.accepted, 0u);
  }
}

}  // namespace triple_axis_config_test
}  // namespace velmora::test
