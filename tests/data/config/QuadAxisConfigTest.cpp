// The four-axis record.

#include <gtest/gtest.h>

#include <limits>

#include "data/config/QuadAxisConfig.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace quad_axis_config_test {

// Checks the four-axis record as bytes, as text and as a channel description, under header
// revisions 0 and 1. The header of revision 1 is one byte longer, so the body shifts and a fixed
// byte index holds for one revision only. The reader gets a pointer and a length, but the length
// stated in the header limits it as well. Scales that cannot be written and records that are too
// short end in an exception.
TEST(QuadAxis, DefaultVectorAndLowByteScales) {
  const QuadAxisConfig q(0, 0, 0);
  const auto bytes = BytesOf(q);
  EXPECT_EQ(bytes, ByteList({0x05, 0x00, 0x00, 0xFF, 0xF3, 0x03, 0x78, 0, 0, 0,
                             0,    0,    0,    0,    0,    0x00, 0x01, 0, 0, 0}));
  const QuadAxisConfig back(bytes.data(), 20);
  // Each scale keeps one byte, which is 0 for the default scale, so it comes back as 0; 1/128
  // below fits and survives.
  EXPECT_EQ(back.scale1, 0.0f);
  EXPECT_EQ(back.scale4, 0.0f);
  QuadAxisConfig v(0, 0, 0);
  v.scale2 = 0.0078125f;
  v.offset1 = 300;
  v.offset3 = -1;
  v.sensitivity = 5000;
  const auto vb = BytesOf(v);
  // 300 is 0x12C and only 0x2C is stored, which reads back as 44. sensitivity has two bytes: 5000
  // is 0x1388.
  EXPECT_EQ(vb[7], 0x2C);
  EXPECT_EQ(vb[9], 0xFF);
  EXPECT_EQ(vb[15], 0x13);
  EXPECT_EQ(vb[16], 0x88);
  const QuadAxisConfig vr(vb.data(), static_cast<uint32_t>(vb.size()));
  EXPECT_EQ(vr.scale2, 0.0078125f);
  EXPECT_EQ(vr.offset1, 44);
  EXPECT_EQ(vr.offset3, -1);
  EXPECT_EQ(vr.sensitivity, 5000);
}

TEST(QuadAxis, DisabledAxisAndChannel) {
  LogCapture log(1);
  QuadAxisConfig q(3, 1, 0);
  q.enable3 = false;
  q.offset4 = 7;
  q.samplingChannel = 2;
  const auto bytes = BytesOf(q);
  EXPECT_EQ(bytes[6] & 0x01, 0);  // H+3 with a 3-byte header
  EXPECT_EQ(bytes[10], 7);        // axes 1, 2, 4 carry values
  const auto [n, ch] = q.GetChannel();
  EXPECT_EQ(n, 2u);
  // Bit 2 stands for axis 3; nValues stays 4 although that axis is off.
  EXPECT_EQ(ch.disabledAxes, 4);
  EXPECT_EQ(ch.nValues, 4);
  EXPECT_EQ(ch.conversionFactors, std::vector<double>(4, 1.0));
  EXPECT_EQ(ch.configType, ConfigType::QuadAxisConfig);
  EXPECT_EQ(log.Messages().size(), 1u);
  const QuadAxisConfig back(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_FALSE(back.enable3);
  EXPECT_EQ(back.offset4, 7);
}

TEST(QuadAxis, TextForm) {
  LogCapture log(-1);
  const QuadAxisConfig q(
      L"QuadAxisConfig --sensorID=5 --enable4=false --scale3=0.5 "
      L"--specificSensorSettings=\"Anything --x=1\"");
  // The nested text does not become an object: the pointer stays null and the text is logged.
  // ToString then leaves the key out.
  EXPECT_EQ(q.specificSensorSettings, nullptr);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "Anything --x=1");
  const std::wstring text = q.ToString();
  EXPECT_EQ(QuadAxisConfig(text).ToString(), text);
  EXPECT_EQ(text.find(L"specificSensorSettings"), std::wstring::npos);
  QuadAxisConfig with = q;
  with.specificSensorSettings = std::make_shared<TemperatureMPUSpecificSettings>();
  EXPECT_EQ(with.ToString(), text + L" --specificSensorSettings=\"\"");
  EXPECT_EQ(q.ToSimpleString(100), L"\n");
  EXPECT_EQ(ErrorOf([] { QuadAxisConfig(L"--offset1=x"); }).rfind("QuadAxisConfig exception: ", 0),
            0u);
}

TEST(QuadAxis, StatedLengthBoundsTheReadWithinALongerBuffer) {
  struct Row {
    uint8_t headerRevision;
    size_t lengthByte;
    // In revision 0 sensitivity ends in byte 16, so 4 words (16 bytes) are too short and 5 are
    // enough. The longer header of revision 1 moves the limit to 18 bytes.
    uint8_t shortLength, fullLength;  // as the length field holds them
  };
  // Revision 0 counts 4-byte words in bits 3-0 of byte 0, revision 1 bytes in byte 1.
  for (const Row& r : {Row{0, 0, 0x04, 0x05}, Row{1, 1, 17, 18}}) {
    auto bytes = BytesOf(QuadAxisConfig(0, r.headerRevision, 0));
    bytes.resize(32, 0x7F);  // more bytes follow in the buffer
    // Revision 0 keeps the length in the low nibble only, so the high nibble must be preserved; in
    // revision 1 the whole byte is replaced.
    const uint8_t keep = r.headerRevision == 0 ? 0xF0 : 0x00;
    bytes[r.lengthByte] = static_cast<uint8_t>((bytes[r.lengthByte] & keep) | r.shortLength);
    EXPECT_THROW(QuadAxisConfig(bytes.data(), 32), std::runtime_error) << int(r.headerRevision);
    bytes[r.lengthByte] = static_cast<uint8_t>((bytes[r.lengthByte] & keep) | r.fullLength);
    EXPECT_EQ(QuadAxisConfig(bytes.data(), 32).sensitivity, 1) << int(r.headerRevision);
  }
}

TEST(QuadAxis, UnwritableScalesAreRefused) {
  // GetBytes takes only a pointer, so the caller has to supply enough room.
  std::vector<uint8_t> room(2048);
  for (float bad :
       {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e6f}) {
    QuadAxisConfig q(0, 0, 0);
    q.scale4 = bad;
    EXPECT_THROW(q.GetBytes(room.data()), std::runtime_error) << bad;
  }
}

TEST(QuadAxis, MutatedBytesStayInBounds) {
  QuadAxisConfig q(1, 1, 0);
  q.adoptMod = true;
  const auto valid = BytesOf(q);
  const auto stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
    QuadAxisConfig r(p, static_cast<uint32_t>(n));
    (void)r;
  });
  EXPECT_GE(stats.rejected, valid.size());
  // Requiring accepted inputs as well rules out a reader that passes by rejecting everything.
  EXPECT_GT(stats.accepted, 0u);
}

}  // namespace quad_axis_config_test
}  // namespace velmora::test
