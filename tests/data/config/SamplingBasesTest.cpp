// The sampling part and the motion-sensor block, seen through the records
// that carry them (the bases are abstract).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/config/ADCConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/HeartBeatConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/TemperatureConfig.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace sampling_bases_test {

// Exercises the sampling flags and mod, and the block of offsets and scales, through concrete
// records such as GyroConfig and IMAConfig. Values enter as fields, text or bytes and are checked
// in another form. A round trip through bytes can lose information: mod is cut to 16 bits or left
// out, scales lose precision, and reading clears the adopt flags. Parse errors are checked in the
// log too, so the LogCapture has to exist before the failing constructor runs.
TEST(SamplingPart, DefaultFormsByConfigType) {
  EXPECT_EQ(BytesOf(HeartBeatConfig()), ByteList({0x03, 0x00}));
  EXPECT_EQ(BytesOf(TemperatureConfig()), ByteList({0x03, 0x00}));
  // A 4-byte form: IMA's first four bytes are the sampling part.
  const auto ima = BytesOf(IMAConfig());
  EXPECT_EQ(std::vector<uint8_t>(ima.begin(), ima.begin() + 4), ByteList({0x03, 0x00, 0x00, 0x01}));
}

TEST(SamplingPart, TwoByteFormKeepsModAndReadsNothingBeyond) {
  // Only two bytes exist: the bounded reader proves nothing further is read.
  const HeartBeatConfig h = FromBytes<HeartBeatConfig>(ByteList({0x0D, 0x00}));
  // 0x0D is 1101 in binary: sampling, logging and adoptMod are set, and transmit (bit 1) is clear.
  EXPECT_TRUE(h.enableSampling);
  EXPECT_FALSE(h.enableTransmit);
  EXPECT_TRUE(h.enableLogging);
  EXPECT_TRUE(h.adoptMod);
  EXPECT_EQ(h.mod, 1u);
  const TemperatureConfig t = FromBytes<TemperatureConfig>(ByteList({0x02, 0xFF}));
  // The two-byte form has no room for mod, so 0xFF in the second byte does not reach it and the
  // default 1 stays.
  EXPECT_EQ(t.mod, 1u);
  EXPECT_FALSE(t.enableSampling);
  EXPECT_EQ(t.GetBytes(std::vector<uint8_t>(2048).data()), 2u);
}

TEST(SamplingPart, WideModStoredWholeAndWrittenLow16) {
  const IMAConfig ima(L"IMAConfig --mod=70000");
  EXPECT_EQ(ima.mod, 70000u);
  const auto bytes = BytesOf(ima);
  // 70000 is 0x11170; bytes 2 and 3 keep 0x1170, which reads back as 4464.
  EXPECT_EQ(bytes[2], 0x11);
  EXPECT_EQ(bytes[3], 0x70);
  EXPECT_EQ(FromBytes<IMAConfig>(bytes).mod, 4464u);
  EXPECT_NE(ima.ToString().find(L" --mod=70000"), std::wstring::npos);
}

TEST(SamplingPart, SummaryRates) {
  GyroConfig g;
  // The rate passed in is divided by mod: 100 / 3 is shown with two decimals, 100 / 4 as plain 25.
  g.mod = 3;
  EXPECT_EQ(g.ToSimpleString(100),
            L"  Gyroscope: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: "
            L"33.33 Hz, Range: \u00B12000 \u00B0/s");
  g.mod = 4;
  g.enableLogging = true;
  EXPECT_NE(g.ToSimpleString(100).find(L"Log to Flash: yes, Sampling Rate: 25 Hz"),
            std::wstring::npos);
}

TEST(SamplingPart, ParseErrorOfSamplingKeyCarriesSamplingPrefixInEverySubclass) {
  LogCapture log(-1);
  // The prefix names the class that parses the key, not the record being built: mod belongs to the
  // sampling part, offsetX to the motion block, filter to GyroConfig itself.
  EXPECT_EQ(
      ErrorOf([] { GyroConfig(L"GyroConfig --mod=abc"); }).rfind("SamplingConfig exception: ", 0),
      0u);
  EXPECT_EQ(ErrorOf([] {
              ADCConfig(L"ADCConfig --enableSampling=maybe");
            }).rfind("SamplingConfig exception: ", 0),
            0u);
  EXPECT_EQ(ErrorOf([] {
              GyroConfig(L"GyroConfig --offsetX=abc");
            }).rfind("RizozezuConfig exception: ", 0),
            0u);
  EXPECT_EQ(
      ErrorOf([] { GyroConfig(L"GyroConfig --filter=abc"); }).rfind("GyroConfig exception: ", 0),
      0u);
  const auto messages = log.Messages();
  // Four failures give four entries, so an error is not logged again on its way out through the
  // derived constructors.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].rfind("SamplingConfig exception: ", 0), 0u);
  EXPECT_EQ(messages[3].rfind("GyroConfig exception: ", 0), 0u);
}

TEST(MotionBlock, DefaultBlock) {
  GyroConfig g;
  // fullscale is on by default and would add 0x40 to byte 0.
  g.fullscale = false;
  EXPECT_EQ(BytesOf(g), ByteList({0x03, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x08, 0x00, 0x08, 0x00,
                                  0x08, 0x00, 0x00, 0x00}));
}

TEST(MotionBlock, ScaleFixedPointRows) {
  struct Row {
    const wchar_t* text;
    uint8_t hi, lo;
  };
  // Scales are multiplied by 2048 and cut toward zero: 0.999 gives 2045.95, stored as 2045
  // (0x07FD), and -0.999 gives -2045 (0xF803). 15.999999 stays just below 32768 and becomes
  // 0x7FFF.
  const Row rows[] = {
      {L"15.999999", 0x7F, 0xFF}, {L"-16", 0x80, 0x00}, {L"0.999", 0x07, 0xFD},
      {L"-0.999", 0xF8, 0x03},    {L"1", 0x08, 0x00},
  };
  for (const Row& r : rows) {
    const GyroConfig g(std::wstring(L"GyroConfig --scaleX=") + r.text);
    const auto bytes = BytesOf(g);
    EXPECT_EQ(bytes[10], r.hi) << r.text;
    EXPECT_EQ(bytes[11], r.lo) << r.text;
  }
}

TEST(MotionBlock, ScaleRangeAndOffsetWidthOnText) {
  LogCapture log(3);
  EXPECT_EQ(ErrorOf([] { GyroConfig(L"GyroConfig --scaleX=16"); }),
            "number=16 out of range[-16,16]");
  EXPECT_EQ(ErrorOf([] { GyroConfig(L"GyroConfig --scaleZ=-16.5"); }),
            "number=-16.5 out of range[-16,16]");
  EXPECT_TRUE(log.Messages().empty());  // range errors are not logged
  // Offsets wrap on text instead of being refused: 40000 - 65536 = -25536 in signed 16 bits.
  EXPECT_EQ(GyroConfig(L"GyroConfig --offsetX=40000").offsetX, -25536);
}

TEST(MotionBlock, UnwritableScalesAreRefusedOthersCutToWidth) {
  // 2.0e6 is finite, but times 2048 it exceeds a signed 32-bit value, so it is refused like NaN
  // and infinity.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), 2.0e6f}) {
    GyroConfig g;
    g.scaleY = bad;
    EXPECT_THROW(BytesOf(g), std::runtime_error) << bad;
    EXPECT_THROW(g.GetBytes(std::vector<uint8_t>(2048).data()), std::runtime_error);
  }
  GyroConfig g;
  g.scaleZ = 100.0f;  // 204800 = 0x32000: fits 32 bits, cut to 16
  const auto bytes = BytesOf(g);
  // The 0x2000 that is left stands for 8192 / 2048 = 4, not 100, and this loss raises no error.
  EXPECT_EQ(bytes[14], 0x20);
  EXPECT_EQ(bytes[15], 0x00);
}

TEST(MotionBlock, ReadingClearsAdoptFlagsAndSubstitutesZeros) {
  // Byte 0: sampling, transmit, adoptOffset, adoptScale; mod 0; all scales 0.
  std::vector<uint8_t> bytes(18, 0);
  bytes[0] = 0x33;
  bytes[4] = 0xFF;
  bytes[5] = 0x9C;  // offsetX -100
  const GyroConfig g = FromBytes<GyroConfig>(bytes);
  EXPECT_FALSE(g.adoptOffset);
  EXPECT_FALSE(g.adoptScale);
  // The gyro reader replaces a mod or scale of 0 by 1; offsets are taken as they are.
  EXPECT_EQ(g.mod, 1u);
  EXPECT_EQ(g.offsetX, -100);
  EXPECT_EQ(g.scaleX, 1.0f);
  EXPECT_EQ(g.scaleY, 1.0f);
  EXPECT_EQ(g.scaleZ, 1.0f);
  EXPECT_EQ(BytesOf(g)[0] & 0x30, 0);

  // A sampling record without the substitution keeps mod 0 and shows rate 0.
  std::vector<uint8_t> adc(16, 0);
  adc[0] = 0x03;
  const ADCConfig a = FromBytes<ADCConfig>(adc);
  EXPECT_EQ(a.mod, 0u);
  EXPECT_EQ(a.scale1, 0.0f);
  const IMAConfig ima = FromBytes<IMAConfig>(ByteList({0x03, 0, 0x00, 0x00, 0, 10, 6, 0}));
  EXPECT_EQ(ima.mod, 0u);
  // A mod of 0 yields a rate of 0 rather than a division by zero.
  EXPECT_NE(ima.ToSimpleString(100).find(L", Sampling Rate: 0 Hz, "), std::wstring::npos);
}

TEST(MotionBlock, AdoptFlagsAreWritten) {
  const GyroConfig g(L"GyroConfig --adoptOffset=true --adoptScale=true --fullscale=false");
  EXPECT_EQ(BytesOf(g)[0], 0x33);
}

TEST(Gyro, RateDividerAndFilterBytes) {
  std::vector<uint8_t> bytes = BytesOf(GyroConfig());
  EXPECT_EQ(bytes[0] & 0x40, 0x40);
  EXPECT_EQ(bytes[16], 0x00);
  // The byte holds the divider minus 1. 0xFF therefore means 256, which wraps to 0 in the 8-bit
  // field, and writing 0 wraps back to 0xFF.
  bytes[16] = 0xFF;
  bytes[17] = 0x05;
  const GyroConfig g = FromBytes<GyroConfig>(bytes);
  EXPECT_EQ(g.rateDivider, 0);
  EXPECT_EQ(g.filter, 5u);
  EXPECT_EQ(BytesOf(g)[16], 0xFF);
  bytes[16] = 0x00;
  EXPECT_EQ(FromBytes<GyroConfig>(bytes).rateDivider, 1);
  EXPECT_EQ(ErrorOf([] { GyroConfig(L"GyroConfig --rateDivider=0"); }),
            "number=0 out of range[1,255]");
  EXPECT_EQ(ErrorOf([] { GyroConfig(L"GyroConfig --filter=8"); }), "number=8 out of range[0,7]");
  EXPECT_DOUBLE_EQ(g.GetRangeFactor(), 1.0 / 14.375);
  EXPECT_EQ(g.GetMaxRate(), 400);
}

TEST(Gyro, TextForm) {
  EXPECT_EQ(GyroConfig().ToString(),
            L"GyroConfig --rateDivider=1 --filter=0 --fullscale=true --enableSampling=true "
            L"--enableTransmit=true --enableLogging=false --adoptMod=false --mod=1 "
            L"--adoptScale=false --scaleX=1 --scaleY=1 --scaleZ=1 --adoptOffset=false "
            L"--offsetX=0 --offsetY=0 --offsetZ=0");
  // mod appears in the text although the two-byte form does not carry it.
  EXPECT_EQ(HeartBeatConfig().ToString(),
            L"HeartBeatConfig --enableSampling=true --enableTransmit=true --enableLogging=false "
            L"--adoptMod=false --mod=1");
}

}  // namespace sampling_bases_test
}  // namespace velmora::test
