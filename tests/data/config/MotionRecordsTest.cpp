// Accelerometer, extended accelerometer and compass records.

#include <gtest/gtest.h>

#include "data/Utils.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace motion_records_test {

TEST(Accel, DefaultBlock) {
  // Byte 0 is 0x83 because rate 2 sits in bits 7-6 and the low two bits are set. Byte 1 is 0x01
  // because type 0 adds nothing there and the scale0 flag takes bit 0.
  EXPECT_EQ(BytesOf(AccelConfig()), ByteList({0x83, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x08, 0x00,
                                              0x08, 0x00, 0x08, 0x00}));
}

// For type 1 the five-bit rate is split: bits 1-0 go to bits 7-6 of byte 0, bit 2 goes to bit 0 of
// byte 1, and bits 4-3 go to bits 2-1 of byte 1. The range takes bits 4-3 and the type starts at
// bit 5, so rate 19 with range 2 gives 0x20 | 0x10 | 0x04 = 0x34. Writer and reader must agree on
// these shifts, hence the read-back of the same bytes.
TEST(Accel, HardwareBitsByType) {
  struct Row {
    int type, rate0, rate1, scale1;
    bool scale0;
    uint8_t byte0, byte1;
  };
  const Row rows[] = {
      {1, 0, 19, 2, true, 0xC3, 0x34},  // rate 19: bits 1-0 = 3, bit 2 = 0, bits 4-3 = 2
      {1, 0, 5, 3, false, 0x43, 0x39},  // rate 5: 01, bit 2 set; range 3
      {0, 3, 0, 0, false, 0xC3, 0x00},  // type 0, reduced scale
      {2, 3, 19, 3, true, 0x03, 0x40},  // other types: only the type bits
  };
  for (const Row& r : rows) {
    AccelConfig a;
    a.hardwareType = r.type;
    a.hardwareRate0 = r.rate0;
    a.hardwareRate1 = r.rate1;
    a.hardwareScale1 = r.scale1;
    a.hardwareScale0 = r.scale0;
    const auto bytes = BytesOf(a);
    EXPECT_EQ(bytes[0], r.byte0) << r.type << "/" << r.rate1;
    EXPECT_EQ(bytes[1], r.byte1) << r.type << "/" << r.rate1;
    const AccelConfig back = FromBytes<AccelConfig>(bytes);
    EXPECT_EQ(back.hardwareType, r.type);
    // Type 1 carries rate1 and scale1, type 0 carries rate0 and scale0. Type 2 stores neither
    // pair, so nothing but the type can be compared.
    if (r.type == 1) {
      EXPECT_EQ(back.hardwareRate1, r.rate1);
      EXPECT_EQ(back.hardwareScale1, r.scale1);
    } else if (r.type == 0) {
      EXPECT_EQ(back.hardwareRate0, r.rate0);
      EXPECT_EQ(back.hardwareScale0, r.scale0);
    }
  }
}

TEST(Accel, RangeFactorMaxRateAndSummary) {
  struct Row {
    int type, scale1;
    bool scale0;
    double factor;
    uint16_t maxRate;
    const wchar_t* range;
  };
  // The type 1 factors double from 2 g to 8 g, but the 16 g factor is three times the 8 g one, so
  // it cannot be derived by doubling. Type 2 falls back to the 9.80665 / 340 of type 0, while its
  // maximum rate is 0 and its range text is unknown.
  const Row rows[] = {
      {0, 0, true, 9.80665 / 340, 400, L"6"},     {0, 0, false, 9.80665 / 1024, 400, L"2"},
      {1, 0, true, 0.000612915625, 5000, L"2"},   {1, 1, true, 0.00122583125, 5000, L"4"},
      {1, 2, true, 0.0024516625, 5000, L"8"},     {1, 3, true, 0.0073549875, 5000, L"16"},
      {2, 0, true, 9.80665 / 340, 0, L"unknown"},
  };
  for (const Row& r : rows) {
    AccelConfig a;
    a.hardwareType = r.type;
    a.hardwareScale1 = r.scale1;
    a.hardwareScale0 = r.scale0;
    EXPECT_DOUBLE_EQ(a.GetRangeFactor(), r.factor);
    EXPECT_EQ(a.GetMaxRate(), r.maxRate);
    const std::wstring tail = std::wstring(L", Range: \u00B1") + r.range + L" g";
    const std::wstring s = a.ToSimpleString(200);
    // Compares the end of the string. If s were shorter than tail, the unsigned subtraction would
    // wrap and substr would throw, which also fails the test.
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
    // A backward search from position 0 can match at the start alone, so a result of 0 means
    // "begins with".
    EXPECT_EQ(s.rfind(L"  Accelerometer: Enabled: yes, ", 0), 0u);
  }
}

TEST(Accel, RangeFactorOfOutOfTableSettingIsAnError) {
  // Type 1 has factors for settings 0 to 3. These are the first value past the end, a larger one
  // and a negative one.
  for (int bad : {4, 7, -1}) {
    AccelConfig a;
    a.hardwareType = 1;
    a.hardwareScale1 = bad;
    EXPECT_THROW(a.GetRangeFactor(), std::runtime_error) << bad;
  }
}

TEST(Accel, TextFormAndRanges) {
  EXPECT_EQ(AccelConfig().ToString().rfind(
                L"AccelConfig --hardwareType=0 --hardwareRate0=2 --hardwareScale0=true "
                L"--enableSampling=true",
                0),
            0u);
  // The type decides which rate and scale pair is printed: rate0 and scale0 for type 0 above,
  // rate1 and scale1 here.
  const AccelConfig t1(L"AccelConfig --hardwareType=1 --hardwareRate1=7 --hardwareScale1=2");
  EXPECT_EQ(
      t1.ToString().rfind(
          L"AccelConfig --hardwareType=1 --hardwareRate1=7 --hardwareScale1=2 --enableSampling", 0),
      0u);
  // Text is stricter than bytes: type 2 is refused here, yet a record read from bytes can carry
  // it.
  EXPECT_EQ(ErrorOf([] { AccelConfig(L"--hardwareType=2"); }), "number=2 out of range[0,1]");
  EXPECT_EQ(ErrorOf([] { AccelConfig(L"--hardwareScale1=4"); }), "number=4 out of range[0,3]");
  EXPECT_EQ(ErrorOf([] { AccelConfig(L"--hardwareRate0=4"); }), "number=4 out of range[0,3]");
  EXPECT_EQ(ErrorOf([] { AccelConfig(L"--hardwareRate1=20"); }), "number=20 out of range[0,19]");
  // Capturing starts after the range checks, so the single message expected below belongs to the
  // value that is not a number.
  LogCapture log(-1);
  EXPECT_EQ(
      ErrorOf([] { AccelConfig(L"--hardwareRate1=fast"); }).rfind("AccelConfig exception: ", 0),
      0u);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("AccelConfig exception: ", 0), 0u);
}

// The 22 bytes are four of its own, the 16 of an embedded AccelConfig block, and two zero bytes.
// The first four hold instance 0, sampling channel 255, word size and position mask 7.
TEST(AccelExt, DefaultsAndLayout) {
  const AccelConfigExt e;
  EXPECT_EQ(e.hardwareType, 1);
  const auto bytes = BytesOf(e);
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
            ByteList({0x00, 0xFF, 0x0F, 0x07}));
  // A plain AccelConfig starts with type 0 and the extended one with type 1, so the type must be
  // set before the two blocks can match.
  AccelConfig inner;
  inner.hardwareType = 1;
  const auto innerBytes = BytesOf(inner);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 20), innerBytes);
  EXPECT_EQ(bytes[20], 0);
  EXPECT_EQ(bytes[21], 0);
  // From text without hardwareType the type is 0.
  EXPECT_EQ(AccelConfigExt(L"AccelConfigExt --instance=1").hardwareType, 0);
}

TEST(AccelExt, WordSizeAndRevisionBits) {
  struct Row {
    int wordSize;
    uint8_t bits;
    int readBack;
  };
  // The word size is stored minus one in five bits: 12 becomes 11, and with revision 5 in the top
  // three bits the byte is 0xA0 | 0x0B = 0xAB. Size 0 wraps to 31, the same bits as 32, and
  // therefore reads back as 32.
  for (const Row& r : {Row{32, 31, 32}, Row{0, 31, 32}, Row{1, 0, 1}, Row{12, 11, 12}}) {
    AccelConfigExt e;
    e.wordSize = static_cast<uint8_t>(r.wordSize);
    e.revision = 5;
    const auto bytes = BytesOf(e);
    EXPECT_EQ(bytes[2] & 31, r.bits);
    EXPECT_EQ(bytes[2] >> 5, 5);
    const AccelConfigExt back = FromBytes<AccelConfigExt>(bytes);
    EXPECT_EQ(back.wordSize, r.readBack);
    EXPECT_EQ(back.revision, 5);
  }
}

TEST(AccelExt, ChannelFromPositionMask) {
  LogCapture log(1);
  AccelConfigExt e;
  // Mask 5 is binary 101, so the middle axis is off and disabledAxes is its complement within
  // three bits, 2. Two axes of 16 bits make the size 4.
  e.channelPositionMask = 5;
  e.samplingChannel = 7;
  e.instance = 2;
  e.hardwareScale1 = 1;
  const auto [number, channel] = e.GetChannel();
  EXPECT_EQ(number, 7u);
  EXPECT_EQ(channel.disabledAxes, 2);
  EXPECT_EQ(channel.Size(), 4);
  EXPECT_EQ(channel.instanceMask, 2);
  EXPECT_EQ(channel.configType, ConfigType::AccelConfigExt);
  // There are three factors although one axis is disabled. Their value is the type 1 factor for
  // setting 1, the same as in the range table above.
  EXPECT_EQ(channel.conversionFactors, std::vector<double>(3, 0.00122583125));
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "7 => " + utils::wstr2str(channel.ToString()));
}

TEST(AccelExt, TextLeavesOutRevisionButReadsIt) {
  const AccelConfigExt e(L"AccelConfigExt --hardwareType=1 --revision=3 --wordSize=24");
  EXPECT_EQ(e.revision, 3);
  // The revision is accepted from text but not printed, so a trip through ToString() loses it.
  EXPECT_EQ(e.ToString().find(L"revision"), std::wstring::npos);
  EXPECT_EQ(e.ToString().rfind(L"AccelConfigExt --instance=0 --samplingChannel=255 --wordSize=24 "
                               L"--channelPositionMask=7 --hardwareType=1 --hardwareRate1=19",
                               0),
            0u);
}

TEST(Compass, DefaultBlockAndReadBack) {
  const auto bytes = BytesOf(CompassConfig());
  EXPECT_EQ(bytes[0], 0x83);
  EXPECT_EQ(bytes[1], 0x13);
  // The rate, gain and type are checked by decoding, which ties the two literal bytes above to
  // their meaning.
  const CompassConfig c = FromBytes<CompassConfig>(bytes);
  EXPECT_EQ(c.hardwareRate, 6);
  EXPECT_EQ(c.hardwareGain, 1);
  EXPECT_EQ(c.hardwareType, 1);
}

TEST(Compass, FactorsRangesAndErrors) {
  struct Row {
    int type, gain;
    double factor;  // 0: throws `error`
    const char* error;
    uint16_t maxRate;
    const wchar_t* range;
  };
  // The gain is checked before the type: type 2 with gain 9 reports the gain. Gain -1 gets the
  // same "too high" error, while the summary shows 8.1 for it, as for gain 7. The maximum rate
  // depends on the type alone.
  const Row rows[] = {
      {1, 7, 1.0 / 230, "", 75, L"8.1"},
      {0, 7, 1.0 / 280, "", 50, L"6.5"},
      {0, 0, 1.0 / 1620, "", 50, L"0.7"},
      {1, 3, 1.0 / 660, "", 75, L"2.5"},
      {2, 3, 0, "unknown compass hardware type", 0, L"unknown"},
      {2, 9, 0, "compass hardware gain too high", 0, L"unknown"},
      {1, -1, 0, "compass hardware gain too high", 75, L"8.1"},
  };
  for (const Row& r : rows) {
    CompassConfig c;
    c.hardwareType = r.type;
    c.hardwareGain = r.gain;
    // A factor of 0 is no real expectation but marks the rows where the call must throw.
    if (r.factor == 0) {
      EXPECT_EQ(ErrorOf([&] { c.GetRangeFactor(); }), r.error);
    } else {
      EXPECT_DOUBLE_EQ(c.GetRangeFactor(), r.factor);
    }
    EXPECT_EQ(c.GetMaxRate(), r.maxRate);
    const std::wstring tail = std::wstring(L", Range: \u00B1") + r.range + L" gauss";
    const std::wstring s = c.ToSimpleString(75);
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail) << r.type << "/" << r.gain;
  }
}

TEST(Compass, TextForm) {
  LogCapture log(3);
  EXPECT_EQ(ErrorOf([] { CompassConfig(L"CompassConfig --hardwareRate=7"); }),
            "number=7 out of range[0,6]");
  EXPECT_EQ(ErrorOf([] { CompassConfig(L"CompassConfig --hardwareGain=8"); }),
            "number=8 out of range[0,7]");
  // Values that parse but lie outside their range are thrown without a message at this capture
  // level, unlike the unparsable accelerometer rate, which is also logged.
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(
      CompassConfig().ToString().rfind(
          L"CompassConfig --hardwareRate=6 --hardwareGain=1 --hardwareType=1 --enableSampling=true",
          0),
      0u);
}

}  // namespace motion_records_test
}  // namespace velmora::test
