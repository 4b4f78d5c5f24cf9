// Analogue, correlation, detection and global sampling records.

#include <gtest/gtest.h>

#include "data/config/ADCConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace processing_records_test {

using C = ADCChannel;

// Checks the byte and text forms of four records. Tests set fields directly or through the text
// constructor, write the record with BytesOf and compare single bytes or the whole vector, and
// some read it back with FromBytes. Multi-byte numbers are big-endian. A value too large for its
// field is either cut to the field's width or refused with a range error, depending on the key, so
// both outcomes are covered.
TEST(ADC, SetAndGetChannels) {
  struct SetRow {
    C first, second;
    uint8_t map;
  };
  // A second channel without a first is ignored, so None with A1 gives 0x00. The start value 0x55
  // shows that Set replaces the whole map.
  for (const SetRow& r : {SetRow{C::None, C::A1, 0x00}, SetRow{C::A3, C::None, 0x08},
                          SetRow{C::A2_VBAT, C::A7, 0x81}}) {
    ADCConfig a;
    a.channelMap = 0x55;
    a.Set(r.first, r.second);
    EXPECT_EQ(a.channelMap, r.map);
  }
  struct GetRow {
    uint8_t map;
    C first, second;
  };
  // Get hands out channels from the lowest bit up and stops after two: 0x16 has three bits set but
  // yields only A0 and A1.
  for (const GetRow& r : {GetRow{0x81, C::A2_VBAT, C::A7}, GetRow{0x80, C::A7, C::None},
                          GetRow{0x00, C::None, C::None}, GetRow{0x16, C::A0, C::A1}}) {
    ADCConfig a;
    a.channelMap = r.map;
    C first, second;
    a.Get(first, second);
    EXPECT_EQ(first, r.first) << int(r.map);
    EXPECT_EQ(second, r.second) << int(r.map);
  }
}

TEST(ADC, BlockLayout) {
  EXPECT_EQ(BytesOf(ADCConfig()),
            ByteList({0x03, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x08, 0x00, 0x08, 0x00, 0, 0}));
  std::vector<uint8_t> bytes = BytesOf(ADCConfig());
  // 0xF3 sets bits 4 to 7 besides the two sampling flags. The GPIO bits come back, but the adopt
  // bits 4 and 5 read as false.
  bytes[0] = 0xF3;
  const ADCConfig a = FromBytes<ADCConfig>(bytes);
  EXPECT_TRUE(a.enableSampling && a.enableTransmit && a.asGPIO1 && a.asGPIO2);
  EXPECT_FALSE(a.adoptOffset || a.adoptScale);

  // Scales are stored as value times 2048 in signed 16 bits: -16 becomes -32768, or 0x8000. Byte 0
  // is 0x03 plus 0x20 for adoptScale.
  const ADCConfig t(L"ADCConfig --scale1=-16 --offset2=-2 --channelMap=6 --adoptScale=true");
  const auto tb = BytesOf(t);
  EXPECT_EQ(tb[0], 0x23);
  EXPECT_EQ(tb[1], 0x06);
  EXPECT_EQ(tb[6], 0xFF);
  EXPECT_EQ(tb[7], 0xFE);
  EXPECT_EQ(tb[10], 0x80);
  EXPECT_EQ(tb[11], 0x00);
}

TEST(ADC, TextFormAndScaleRange) {
  // 16 is refused although the message prints it as the bound: 16 * 2048 = 32768 is one more than
  // a signed 16-bit value holds.
  EXPECT_EQ(ErrorOf([] { ADCConfig(L"ADCConfig --scale1=16"); }), "number=16 out of range[-16,16]");
  EXPECT_EQ(
      ADCConfig().ToString(),
      L"ADCConfig --channelMap=0 --asGPIO1=false --asGPIO2=false --enableSampling=true "
      L"--enableTransmit=true --enableLogging=false --adoptMod=false --mod=1 "
      L"--adoptScale=false --scale1=1 --scale2=1 --adoptOffset=false --offset1=0 --offset2=0");
  ADCConfig bad;
  bad.scale2 = std::numeric_limits<float>::infinity();
  EXPECT_THROW(BytesOf(bad), std::runtime_error);
}

TEST(Correlation, BytesAndText) {
  EXPECT_EQ(BytesOf(CorrelationConfig()), ByteList({0x01, 0x01, 0x04, 0x01, 0x00, 0x00}));
  const CorrelationConfig c(L"CorrelationConfig --windowSize=30 --history=258");
  EXPECT_EQ(c.windowSize, 30);  // described range, not checked
  EXPECT_EQ(c.history, 2);      // low 8 bits
  EXPECT_EQ(CorrelationConfig().ToString(),
            L"CorrelationConfig --windowSize=1 --windowOverlap=1 --history=4 --minimumHistory=1");
  LogCapture log(-1);
  // rfind with position 0 can match only at the start, so a result of 0 means the message begins
  // with this prefix.
  EXPECT_EQ(
      ErrorOf([] { CorrelationConfig(L"--history=x"); }).rfind("CorrelationConfig exception: ", 0),
      0u);
  EXPECT_EQ(log.Messages().size(), 1u);
}

TEST(Detection, SharedPlacesWithTheSamplingPart) {
  // mod defaults to 1, yet bytes 2 and 3 are zero here because detection fields are written in its
  // place.
  std::vector<uint8_t> expected(17, 0);
  expected[0] = 0x03;
  EXPECT_EQ(BytesOf(DetectionConfig()), expected);

  DetectionConfig d;
  d.type = 4;
  d.adoptSettings = true;
  d.enableAlgorithm = true;
  const auto bytes = BytesOf(d);
  // type sits in bits 3 to 5, so 4 adds 0x20; the two flags add 0xC0.
  EXPECT_EQ(bytes[0], 0xE3);
  const DetectionConfig back = FromBytes<DetectionConfig>(bytes);
  EXPECT_EQ(back.type, 4u);
  EXPECT_TRUE(back.adoptSettings && back.enableAlgorithm);
  EXPECT_FALSE(back.adoptMod);

  DetectionConfig t3;
  // 3 sets bits 3 and 4, and bit 3 is also the place of adoptMod.
  t3.type = 3;
  EXPECT_TRUE(FromBytes<DetectionConfig>(BytesOf(t3)).adoptMod);

  DetectionConfig sel;
  sel.inputSelection = 2;
  sel.actionThreshold = 0x1234;
  sel.globalSettings = 0xA1B2C3D4;
  sel.resetAlgorithm = true;
  sel.adoptGlobal = true;
  const auto sb = BytesOf(sel);
  // mod is read from bytes 2 and 3, which hold inputSelection 0x02 and the high byte 0x12 of
  // actionThreshold.
  EXPECT_EQ(FromBytes<DetectionConfig>(sb).mod, 0x0212u);
  EXPECT_EQ(sb[1], 0x03);
  EXPECT_EQ(std::vector<uint8_t>(sb.begin() + 13, sb.end()), ByteList({0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ(sb[4], 0x34);
}

TEST(Detection, TextForm) {
  EXPECT_EQ(DetectionConfig().ToString(),
            L"DetectionConfig --adoptSettings=false --enableAlgorithm=false --resetAlgorithm=false "
            L"--adoptGlobal=false --type=0 --enableSampling=true --enableTransmit=true "
            L"--enableLogging=false --adoptMod=false --mod=1 --inputSelection=0 "
            L"--actionThreshold=0 --offsetThreshold=0 --restThreshold=0 --smashThreshold=0 "
            L"--minimumVolume=0 --globalSettings=0");
  EXPECT_EQ(DetectionConfig(L"--actionThreshold=65537").actionThreshold, 1);
}

TEST(GlobalSampling, BytesTextAndSummary) {
  EXPECT_EQ(BytesOf(GlobalSamplingConfig()),
            ByteList({0x07, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00}));
  // freq is cut to 16 bits, 70000 - 65536 = 4464, whereas frameSize and transmitTypes are
  // range-checked.
  EXPECT_EQ(GlobalSamplingConfig(L"--freq=70000").freq, 4464);
  EXPECT_EQ(ErrorOf([] { GlobalSamplingConfig(L"--frameSize=0"); }),
            "number=0 out of range[1,255]");
  EXPECT_EQ(ErrorOf([] { GlobalSamplingConfig(L"--transmitTypes=256"); }),
            "number=256 out of range[0,255]");
  EXPECT_EQ(GlobalSamplingConfig().ToString(),
            L"GlobalSamplingConfig --globalEnable=true --transmitEnable=true --zeroPackets=true "
            L"--freq=200 --timerSource=0 --triggerSource=0 --frameSize=4 --transmitTypes=1");

  struct Row {
    uint8_t types;
    int trigger;
    const wchar_t* tail;
  };
  // transmitTypes is a bit mask: 7 is 1 + 2 + 4 and names three types, while 8 matches none and
  // leaves the list empty.
  const Row rows[] = {
      {7, 0, L"Sampling Mode: Synchronous, Transmit Type: Radio&USB&Bluetooth"},
      {4, 1, L"Sampling Mode: Stand-alone, Transmit Type: Bluetooth"},
      {8, 2, L"Sampling Mode: Stand-alone, Transmit Type: "},
  };
  for (const Row& r : rows) {
    GlobalSamplingConfig g;
    g.transmitTypes = r.types;
    g.triggerSource = r.trigger;
    EXPECT_EQ(g.ToSimpleString(),
              std::wstring(L"  Global: Transmit Data: yes, Sampling Rate: 200 Hz, ") + r.tail);
  }
  EXPECT_TRUE(GlobalSamplingConfig::CheckTransmitType(6, TransmitType::Serial));
  EXPECT_FALSE(GlobalSamplingConfig::CheckTransmitType(5, TransmitType::Serial));
  EXPECT_TRUE(GlobalSamplingConfig().CheckTransmitType(TransmitType::Radio));
}

}  // namespace processing_records_test
}  // namespace velmora::test
