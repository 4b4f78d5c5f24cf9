// The two-axis record.

#include <gtest/gtest.h>

#include <limits>

#include "data/Utils.h"
#include "data/config/DualAxisConfig.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace dual_axis_config_test {

// Follows the two-axis record through its binary and text forms, its channel layout and its
// refusals. The bytes are a header, the sampler part with an optional mod, the offsets and scales
// of the enabled axes, and a two-byte sensitivity. Flag bits tell the reader which of these groups
// follow, so a wrong flag shifts everything after it. The last tests check that reads respect both
// the stated length and the buffer.
TEST(DualAxis, DefaultVectorsOfBothHeaderRevisions) {
  const DualAxisConfig rev0(3, 0, 0);
  // 13 bytes of content padded to 4 words; scale 1.0 keeps no low bits.
  const auto b0 = BytesOf(rev0);
  EXPECT_EQ(b0, ByteList({0x04, 0x03, 0x00, 0xFF, 0xF3, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x01, 0, 0, 0}));
  std::vector<uint8_t> room(2048, 0xEE);
  EXPECT_EQ(rev0.GetBytes(room.data()), 16u);
  EXPECT_TRUE(std::equal(b0.begin(), b0.end(), room.begin()));

  const DualAxisConfig rev1(3, 1, 0);
  EXPECT_EQ(BytesOf(rev1), ByteList({0x40, 0x0E, 0x03, 0x00, 0xFF, 0xF3, 0x00, 0x78, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x01}));

  const DualAxisConfig back(b0.data(), static_cast<uint32_t>(b0.size()));
  EXPECT_EQ(back.GetLength(), 16u);
  EXPECT_EQ(back.GetSensorID(), 3);
  // Scales are written as the low byte of scale * 4096. For 1.0 that is 0x1000, whose low byte is
  // 0, so the default scale does not survive a round trip.
  EXPECT_EQ(back.scale1, 0.0f);
  EXPECT_EQ(back.scale2, 0.0f);
  EXPECT_EQ(back.sensitivity, 1);
  // Writing leaves the record's own length untouched; it is set by reading.
  EXPECT_EQ(rev0.GetLength(), 0u);
}

TEST(DualAxis, ValuesFlagsAndMod) {
  DualAxisConfig d(1, 1, 0);
  d.adoptMod = true;
  d.mod = 4;
  d.wakeupFromLowPower = true;
  d.adoptOffset = true;  // text only: leaves no trace in the bytes
  d.adoptScale = true;
  d.offset1 = -2;
  // Offsets keep one byte: 300 is written as 0x2C and comes back as 44.
  d.offset2 = 300;
  // 0.0078125 * 4096 = 32, or 0x20, and the negative scale gives 0xE0. Both fit a signed byte and
  // return exactly.
  d.scale1 = 0.0078125f;
  d.scale2 = -0.0078125f;
  d.sensitivity = 0x1234;
  const auto bytes = BytesOf(d);
  EXPECT_EQ(bytes, ByteList({0x40, 0x10, 0x01, 0x00, 0xFF, 0xFB, 0x01, 0x78, 0x00, 0x04, 0xFE, 0x2C,
                             0x20, 0xE0, 0x12, 0x34}));
  const DualAxisConfig back(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_TRUE(back.adoptMod);
  EXPECT_EQ(back.mod, 4u);
  EXPECT_TRUE(back.wakeupFromLowPower);
  EXPECT_FALSE(back.adoptOffset);
  EXPECT_FALSE(back.adoptScale);
  EXPECT_EQ(back.offset1, -2);
  EXPECT_EQ(back.offset2, 44);  // one signed byte
  EXPECT_EQ(back.scale1, 0.0078125f);
  EXPECT_EQ(back.scale2, -0.0078125f);
  EXPECT_EQ(back.sensitivity, 0x1234);
}

TEST(DualAxis, ReadsOnlyTheAnnouncedGroups) {
  struct Row {
    uint8_t flags;  // byte H+2
    std::vector<uint8_t> values;
    int32_t offset1, offset2;
    float scale1, scale2;
  };
  // In the flag byte 0x10 announces offsets, 0x20 announces scales, 0x40 enables the first axis
  // and 0x80 the second. A value is present only if its group is announced and its axis enabled;
  // otherwise the field keeps its default, 0 for an offset and 1 for a scale.
  const Row rows[] = {
      // offsets absent: the first bytes are scales
      {0x23 | 0xC0, {0x20, 0x40}, 0, 0, 0.0078125f, 0.015625f},
      // only enable2, offsets present: one offset byte, for the Y axis
      {0x13 | 0x80, {0x05}, 0, 5, 1.0f, 1.0f},
      // neither group: sensitivity follows the sampler part
      {0x03 | 0xC0, {}, 0, 0, 1.0f, 1.0f},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> bytes = {0x40, 0x00, 0x00, 0x00, 0xFF, r.flags, 0x00, 0x78};
    bytes.insert(bytes.end(), r.values.begin(), r.values.end());
    bytes.push_back(0x00);
    bytes.push_back(0x07);
    // The length depends on the row, so it is filled in last: the first row has 8 + 2 + 2 = 12
    // bytes.
    bytes[1] = static_cast<uint8_t>(bytes.size());
    const DualAxisConfig d(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(d.offset1, r.offset1) << int(r.flags);
    EXPECT_EQ(d.offset2, r.offset2) << int(r.flags);
    EXPECT_EQ(d.scale1, r.scale1) << int(r.flags);
    EXPECT_EQ(d.scale2, r.scale2) << int(r.flags);
    EXPECT_EQ(d.sensitivity, 7) << int(r.flags);
    // Written back, both groups are always announced.
    EXPECT_EQ(BytesOf(d)[5] & 0x30, 0x30);
  }
}

TEST(DualAxis, ChannelReportsDisabledAxes) {
  LogCapture log(1);
  DualAxisConfig d(9, 0, 0);
  d.samplingChannel = 6;
  d.instanceMask = 2;
  d.wordSize = 12;
  d.enable1 = false;
  auto [number, channel] = d.GetChannel();
  EXPECT_EQ(number, 6u);
  // Bit 0 stands for the first axis and bit 1 for the second, so both disabled gives 3. The value
  // count stays 2 regardless, since disabled axes are reported only through this mask.
  EXPECT_EQ(channel.disabledAxes, 1);
  EXPECT_EQ(channel.nValues, 2);
  EXPECT_EQ(channel.wordSize, 12);
  EXPECT_EQ(channel.configType, ConfigType::DualAxisConfig);
  EXPECT_EQ(channel.instanceMask, 2);
  EXPECT_EQ(channel.sensorID, 9);
  EXPECT_EQ(channel.fixedPointQ, 11u);
  EXPECT_EQ(channel.conversionFactors, std::vector<double>(2, 1.0));
  // Checked before the second GetChannel call below, which would log again.
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "6 => " + utils::wstr2str(channel.ToString()));
  d.enable2 = false;
  EXPECT_EQ(d.GetChannel().second.disabledAxes, 3);
  EXPECT_EQ(d.GetInstanceMask(), 2u);
  EXPECT_EQ(d.ToSimpleString(100), L"\n");
}

TEST(DualAxis, TextForm) {
  LogCapture log(-1);
  const DualAxisConfig d(
      L"DualAxisConfig --sensorID=4 --headerRevision=1 --adoptScale=true "
      L"--scale1=0.5 --offset2=-3 --sensitivity=70000 --enable2=false "
      L"--specificSensorSettings=\"Something --x=1\"");
  EXPECT_EQ(d.GetSensorID(), 4);
  EXPECT_EQ(d.GetDescriptorType(), AxisConfigDescriptorType::Unknown);  // no descriptorType given
  // The sensitivity is cut to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(d.sensitivity, 4464);
  EXPECT_TRUE(d.adoptScale);
  // This record has no kind of specific settings, so the text is logged, the pointer stays null
  // and construction succeeds.
  EXPECT_EQ(d.specificSensorSettings, nullptr);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "Something --x=1");
  EXPECT_EQ(d.ToString(),
            L"DualAxisConfig --headerRevision=1 --sensorRevision=0 --sensorID=4 --descriptorType=2"
            L" --instanceMask=1 --samplingChannel=255 --wordSize=16 --enableSampling=true"
            L" --enableTransmit=true --enableLogging=false --adoptMod=false --mod=1"
            L" --enable1=true --enable2=false --wakeupFromLowPower=false --adoptScale=true"
            L" --scale1=0.5 --scale2=1 --adoptOffset=false --offset1=0 --offset2=-3"
            L" --sensitivity=4464");
  EXPECT_EQ(DualAxisConfig(d.ToString()).ToString(), d.ToString());

  const std::string error = ErrorOf([] { DualAxisConfig(L"--offset1=x"); });
  EXPECT_EQ(error.rfind("DualAxisConfig exception: ", 0), 0u);
  // Unlike the sensitivity, an oversized sensor ID is refused rather than cut.
  EXPECT_EQ(ErrorOf([] { DualAxisConfig(L"--sensorID=256"); }), "number=256 out of range[0,255]");
}

TEST(DualAxis, RefusesWhatCannotBeWritten) {
  std::vector<uint8_t> room(2048);
  // A finite scale can be refused too: 1e6 * 4096 is about 4.1e9, beyond a signed 32-bit number.
  // Merely losing the high bits, as 1.0 does, is no reason to refuse.
  for (float bad :
       {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e6f}) {
    DualAxisConfig d(0, 0, 0);
    d.scale2 = bad;
    EXPECT_THROW(d.GetBytes(room.data()), std::runtime_error) << bad;
  }
  DualAxisConfig disabled(0, 0, 0);
  disabled.enable2 = false;
  disabled.scale2 = std::numeric_limits<float>::infinity();  // not written, so not refused
  // A disabled axis writes neither offset nor scale, which takes two bytes off the usual 13.
  EXPECT_EQ(disabled.GetBytes(room.data()), 12u);            // 11 bytes of content, padded
  DualAxisConfig rev(0, 2, 0);
  EXPECT_THROW(rev.GetBytes(room.data()), std::runtime_error);
}

TEST(DualAxis, StatedLengthBoundsTheReadWithinALongerBuffer) {
  auto bytes = BytesOf(DualAxisConfig(3, 0, 0));  // 13 bytes of content in 4 words
  bytes.resize(24, 0x55);
  // The sensitivity sits in bytes 11 and 12, so a stated length of 12 cuts its second byte. That
  // byte is still in the buffer, and only respect for the stated length makes the read fail. With
  // 4 words the same buffer is accepted, and the filler after byte 15 is ignored.
  bytes[0] = static_cast<uint8_t>((bytes[0] & 0xF0) | 3);  // 12 bytes: the sensitivity is cut
  EXPECT_THROW(DualAxisConfig(bytes.data(), 24), std::runtime_error);
  bytes[0] = static_cast<uint8_t>((bytes[0] & 0xF0) | 4);
  EXPECT_EQ(DualAxisConfig(bytes.data(), 24).sensitivity, 1);
}

TEST(DualAxis, MutatedBytesStayWithinStatedLengthAndBuffer) {
  for (uint8_t headerRevision : {0, 1}) {
    DualAxisConfig d(2, headerRevision, 0);
    // With mod the content is 15 bytes under header revision 0, padded to 16, and exactly 16 under
    // revision 1. At least 13 rejections are therefore expected for both.
    d.adoptMod = true;
    const auto valid = BytesOf(d);
    const auto stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
      DualAxisConfig r(p, static_cast<uint32_t>(n));
      (void)r;
    });
    EXPECT_GE(stats.rejected, valid.size() - 3);
    EXPECT_GT(stats.accepted, 0u);
  }
}

}  // namespace dual_axis_config_test
}  // namespace velmora::test
