// Single-axis configurations and capabilities: barometer, temperature and the
// data-acquisition channel.

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "data/Utils.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/SingleSensorInfo.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace single_axis_config_test {

// Pins down how one-value sensor settings look as bytes, as text and as a channel description.
// Tests build a record, turn it into bytes with BytesOf, parse those bytes back with a pointer and
// a length, and compare fields or the ToString text. The sensor ID steers the outcome: it selects
// the width of offset and scale, the conversion factor, the printed name and the kind of settings
// object attached. Later tests cover damaged input: unusable settings text is dropped with a log
// line, while bad lengths or bad field values raise an exception.
TEST(SingleSensorInfo, TableBySensorID) {
  // The expected factor is given as a bit pattern because the table is compared with EXPECT_EQ,
  // which allows no rounding. The check after the loop ties the pattern to its readable decimal
  // value.
  const double daq = std::bit_cast<double>(uint64_t{0x3EC580000CE6666E});
  const struct {
    uint8_t id;
    uint32_t rate, bits;
    double factor;
  } rows[] = {{0, 25, 24, 0.000244140625},
              {1, 2000, 16, 0.01},
              {2, 0, 24, daq},
              {3, 100, 24, 0.000244140625},
              {4, 2000, 16, 0.01},
              {5, 2000, 16, 0.01},
              {6, 0, 8, 1.0},
              {255, 0, 8, 1.0}};
  for (const auto& r : rows) {
    const SingleSensorInfo info(r.id);
    EXPECT_EQ(info.maxRate, r.rate) << int(r.id);
    EXPECT_EQ(info.resolution, r.bits) << int(r.id);
    EXPECT_EQ(info.factor, r.factor) << int(r.id);
  }
  EXPECT_EQ(daq, 2.562999817001813e-6);
  // Capture starts after the loop, so anything logged while the table rows were built cannot
  // disturb the count of exactly one message.
  LogCapture log(1);
  SingleSensorInfo(9);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "unknown sensorID= 9");
}

TEST(SingleAxis, BarometerVector) {
  SingleAxisConfig baro(0, 1, 0);
  // The 16 bytes are a 3-byte header, 5 sampler bytes, a 24-bit offset, a 24-bit scale and a
  // 16-bit sensitivity. Byte 1 states the length, 0x10 = 16. Scales are stored times 4096, so 1.0
  // becomes 00 10 00. The word size is stored less one in the top five bits of its byte: (16 - 1)
  // << 3 = 0x78.
  EXPECT_EQ(BytesOf(baro), ByteList({0x40, 0x10, 0x00, 0x00, 0xFF, 0x33, 0x00, 0x78, 0, 0, 0, 0x00,
                                     0x10, 0x00, 0x00, 0x01}));
  // Attaching default settings adds no bytes. It only sets the interpolation bit, so byte 6 goes
  // from 0x00 to 0x08 and the length stays 16.
  baro.specificSensorSettings = std::make_shared<BarometerSpecificSettings>();
  const auto bytes = BytesOf(baro);
  EXPECT_EQ(bytes, ByteList({0x40, 0x10, 0x00, 0x00, 0xFF, 0x33, 0x08, 0x78, 0, 0, 0, 0x00, 0x10,
                             0x00, 0x00, 0x01}));
  const SingleAxisConfig back(bytes.data(), 16);
  ASSERT_NE(dynamic_cast<BarometerSpecificSettings*>(back.specificSensorSettings.get()), nullptr);
  EXPECT_EQ(back.scale1, 1.0f);
  EXPECT_FALSE(back.adoptScale);
  EXPECT_EQ(back.ToString(), baro.ToString());
  // rfind with start position 0 can only match at the beginning, so comparing its result with 0 is
  // a prefix test that ignores the rest of the text.
  EXPECT_EQ(back.ToString().rfind(L"BarometerConfig --headerRevision=1", 0), 0u);
  EXPECT_EQ(
      back.ToSimpleString(100),
      L"  Barometer: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, "
      L"Range: 260 - 1260 hPa\n");
}

TEST(SingleAxis, InterpolationBitSharesTheWordSizeByteWithATwoByteHeader) {
  // With a 2-byte header record byte 6 is the word-size byte: the barometer's
  // interpolation bit lands on the lowest word-size bit, as nodes expect.
  SingleAxisConfig baro(0, 0, 0);
  // 17 is chosen because its stored form, (17 - 1) << 3 = 0x80, leaves the lowest word-size bit
  // clear. Adding 0x08 gives 0x88, which reads back as (0x88 >> 3) + 1 = 18. With 16 the stored
  // 0x78 already has that bit set and the overlap would not show.
  baro.wordSize = 17;
  baro.specificSensorSettings = std::make_shared<BarometerSpecificSettings>();
  const auto bytes = BytesOf(baro);
  EXPECT_EQ(bytes[6], 0x88);
  const SingleAxisConfig back(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(back.wordSize, 18);
  EXPECT_TRUE(
      dynamic_cast<BarometerSpecificSettings&>(*back.specificSensorSettings).bInterpolation);
}

TEST(SingleAxis, ValueWidthFollowsTheSensor) {
  SingleAxisConfig temp(1, 1, 0);
  // 8.0 * 4096 = 32768 = 0x8000, one more than a signed 16-bit field can hold, so it returns as
  // -32768 / 4096 = -8.0. The offset -3 fits and is stored in two's complement as FF FD.
  temp.scale1 = 8.0f;
  temp.offset1 = -3;
  temp.wakeupFromLowPower = true;
  const auto bytes = BytesOf(temp);
  EXPECT_EQ(bytes, ByteList({0x40, 0x0E, 0x01, 0x00, 0xFF, 0x73, 0x00, 0x78, 0xFF, 0xFD, 0x80, 0x00,
                             0x00, 0x01}));
  const SingleAxisConfig back(bytes.data(), 14);
  EXPECT_EQ(back.scale1, -8.0f);  // 16 bits keep the sign bit only
  EXPECT_EQ(back.offset1, -3);
  EXPECT_TRUE(back.wakeupFromLowPower);

  SingleAxisConfig unknown(7, 1, 0);
  // Sensor 7 has 8-bit resolution, so only the low byte of 0x1FF is written, and 0xFF reads back
  // as -1. The size is 3 + 5 + 1 + 1 + 2 = 12 bytes.
  unknown.offset1 = 0x1FF;
  const auto ub = BytesOf(unknown);
  EXPECT_EQ(ub.size(), 12u);  // one byte each for offset and scale
  EXPECT_EQ(SingleAxisConfig(ub.data(), 12).offset1, -1);
  EXPECT_EQ(unknown.ToString().rfind(L"SingleAxisConfig --", 0), 0u);
  EXPECT_EQ(SingleAxisConfig(L"x --sensorID=7").specificSensorSettings, nullptr);
  EXPECT_EQ(unknown.ToSimpleString(100), L"\n");

  // A 24-bit scale keeps its low bits; what no field can hold is refused.
  SingleAxisConfig wide(3, 1, 0);
  // 3000 * 4096 = 12288000 fits in 24 bits but has the top bit set. Read as signed it is 12288000
  // - 16777216 = -4489216, and dividing by 4096 gives -1096.
  wide.scale1 = 3000.0f;
  const auto wb = BytesOf(wide);
  EXPECT_EQ(SingleAxisConfig(wb.data(), static_cast<uint32_t>(wb.size())).scale1, -1096.0f);
  // GetBytes receives only a pointer, so the caller must supply enough room for the whole record.
  std::vector<uint8_t> room(2048);
  // Both values fail before any narrowing to the field width could hide them: infinity has no
  // integer form, and 1e6 * 4096 = 4096000000 is beyond the signed 32-bit range.
  for (float bad : {std::numeric_limits<float>::infinity(), 1e6f}) {
    wide.scale1 = bad;
    EXPECT_THROW(wide.GetBytes(room.data()), std::runtime_error) << bad;
  }
}

TEST(SingleAxis, MissingOffsetAndScale) {
  // Flag byte 0x03: neither offset nor scale, sensitivity right after the sampler part.
  const auto bytes = ByteList({0x40, 0x0A, 0x01, 0x00, 0xFF, 0x03, 0x00, 0x78, 0x00, 0x05});
  // Compared with the usual 0x33, flag byte 0x03 has the bits 0x10 and 0x20 clear. The record is
  // then 3 + 5 + 2 = 10 bytes, and the absent values take their neutral defaults, offset 0 and
  // scale 1.0.
  const SingleAxisConfig t(bytes.data(), 10);
  EXPECT_EQ(t.offset1, 0);
  EXPECT_EQ(t.scale1, 1.0f);
  EXPECT_EQ(t.sensitivity, 5);
  EXPECT_EQ(BytesOf(t)[5] & 0x30, 0x30);  // written back, both are present
}

TEST(SingleAxis, ChannelAndSummary) {
  SingleAxisConfig temp(1, 0, 0);
  temp.samplingChannel = 5;
  temp.wordSize = 16;
  temp.instanceMask = 1;
  LogCapture log(1);
  const auto [number, c] = temp.GetChannel();
  EXPECT_EQ(number, 5u);
  EXPECT_EQ(c.wordSize, 16);
  EXPECT_EQ(c.nValues, 1);
  EXPECT_EQ(c.configType, ConfigType::SingleAxisConfig);
  EXPECT_EQ(c.instanceMask, 1);
  EXPECT_EQ(c.sensorID, 1);
  // The factor depends on the sensor ID and equals the table value for sensor 1, so a change to
  // that table entry must be made in both tests.
  EXPECT_EQ(c.conversionFactors, std::vector<double>{0.01});
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "5 => " + utils::wstr2str(c.ToString()));
  EXPECT_EQ(temp.GetInstanceMask(), 1u);
  EXPECT_EQ(temp.ToSimpleString(100).rfind(L"  Temperature: Enabled: yes", 0), 0u);
  EXPECT_NE(temp.ToSimpleString(100).find(L", Range: -40 - 85 \u00B0C\n"), std::wstring::npos);
  EXPECT_EQ(
      SingleAxisConfig(2, 0, 0).ToSimpleString(100),
      L"  ZuvoDAQ Channel: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: "
      L"100 Hz\n");
}

TEST(SingleAxis, TextForm) {
  // The text carries no settings, yet a BarometerSpecificSettings with default values is attached.
  // The sensitivity is cut to 16 bits instead of being refused: 70000 - 65536 = 4464.
  const SingleAxisConfig baro(
      L"BarometerConfig --sensorID=3 --headerRevision=1 --scale1=0.5 "
      L"--sensitivity=70000 --adoptOffset=true");
  EXPECT_NE(dynamic_cast<BarometerSpecificSettings*>(baro.specificSensorSettings.get()), nullptr);
  EXPECT_EQ(baro.sensitivity, 4464);
  EXPECT_EQ(baro.ToString(),
            L"BarometerConfig --headerRevision=1 --sensorRevision=0 --sensorID=3 --descriptorType=2"
            L" --instanceMask=1 --samplingChannel=255 --wordSize=16 --enableSampling=true"
            L" --enableTransmit=true --enableLogging=false --adoptMod=false --mod=1"
            L" --wakeupFromLowPower=false --adoptScale=false --scale1=0.5 --adoptOffset=true"
            L" --offset1=0 --sensitivity=4464 --specificSensorSettings=\"BarometerSpecificSettings"
            L" --bSensorMode=0 --bDiffMode=0 --bInterpolation=true\"");
  // The settings are nested as a quoted string inside the outer text, so this round trip also
  // proves that the quoting written by ToString can be parsed again.
  EXPECT_EQ(SingleAxisConfig(baro.ToString()).ToString(), baro.ToString());

  LogCapture log(0);
  const SingleAxisConfig bad(
      L"x --sensorID=0 --specificSensorSettings=\"BarometerSpecificSettings --bSensorMode=x\"");
  // A settings string that fails to parse costs only the settings: the record is still built, with
  // a null pointer. Bad values in the record's own keys, tested below, raise an exception instead,
  // and its prefix tells which part refused the key.
  EXPECT_EQ(bad.specificSensorSettings, nullptr);
  // The kind's own parse line, then the record's.
  ASSERT_EQ(log.Messages().size(), 2u);
  EXPECT_EQ(log.Messages()[1].rfind("SingleAxisConfig BarometerSpecificSettings exception: ", 0),
            0u);
  EXPECT_EQ(
      ErrorOf([] { SingleAxisConfig(L"--offset1=x"); }).rfind("SingleAxisConfig exception: ", 0),
      0u);
  EXPECT_EQ(ErrorOf([] { SingleAxisConfig(L"--mod=x"); }).rfind("SamplerConfig exception: ", 0),
            0u);
}

TEST(SingleAxis, DataAcquisitionChannelEndsInPadding) {
  for (uint8_t headerRevision : {0, 1}) {
    SingleAxisConfig daq(2, headerRevision, 0);
    daq.specificSensorSettings = std::make_shared<ZuvoDAQSettings>(
        L"ZuvoDAQSettings --channelConfig=\"ZuvoDAQChannelConfigHardwareGain --descrID=4 "
        L"--gain=3\"");
    const auto bytes = BytesOf(daq);
    if (headerRevision == 0) {
      // The items end off a word boundary, so the record ends in padding.
      std::vector<uint8_t> items;
      ByteWriter w(items, "test");
      daq.specificSensorSettings->EncodeInRecord(w, 0);
      // Guards the test data. If someone edits the settings so that the items fill whole words,
      // the test stops here instead of passing without its padding case.
      ASSERT_NE(w.Position() % 4, 0u);
      ASSERT_GT(bytes.size(), 3 + 13 + items.size());
    }
    LogCapture log(0);
    const SingleAxisConfig back(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(back.ToString(), daq.ToString()) << int(headerRevision);
    // The streamed front() is evaluated only when the expectation fails, which means a message
    // exists, so an empty log never reaches it.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
  }
}

TEST(SingleAxisCapability, InstanceMaskAndCapabilities) {
  SingleAxisCapability bare(2, 0, 0);
  bare.instanceMask = 3;
  // With header revision 0 the low four bits of the first byte count 4-byte words, so 0x01 states
  // a 4-byte record.
  const auto bytes = BytesOf(bare);
  EXPECT_EQ(bytes, ByteList({0x01, 0x02, 0x01, 0x03}));  // exactly the header and the mask
  const SingleAxisCapability back(bytes.data(), 4);
  EXPECT_EQ(back.instanceMask, 3);  // the library reads its own record back
  EXPECT_EQ(back.specificSensorSettings, nullptr);
  EXPECT_EQ(back.ToSimpleString(1), L"");

  SingleAxisCapability caps(2, 0, 0);
  caps.instanceMask = 1;
  caps.specificSensorSettings = std::make_shared<ZuvoDAQCapabilities>(
      L"ZuvoDAQCapabilities --channelCapability=\"ZuvoDAQChannelCapabilityInputStage --descrID=0 "
      L"--dcCouplingSupported=true\"");
  const auto cb = BytesOf(caps);
  LogCapture log(0);
  const SingleAxisCapability cr(cb.data(), static_cast<uint32_t>(cb.size()));
  EXPECT_EQ(cr.ToString(), caps.ToString());
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(cr.ToString().rfind(L"ZuvoDAQChannel --", 0), 0u);
  EXPECT_EQ(SingleAxisCapability(cr.ToString()).ToString(), cr.ToString());

  // ZuvoDAQCapabilities does not belong to sensor 0, so it is not attached, and ToString then
  // leaves out the settings key. The instance mask, not given in the text, defaults to 1.
  const SingleAxisCapability other(
      L"x --sensorID=0 --specificSensorSettings=\"ZuvoDAQCapabilities\"");
  EXPECT_EQ(other.specificSensorSettings, nullptr);
  EXPECT_EQ(other.instanceMask, 1);
  EXPECT_EQ(
      other.ToString(),
      L"SingleAxisCapability --headerRevision=0 --sensorRevision=0 --sensorID=0 --descriptorType=2"
      L" --instanceMask=1");
}

// The items of a data-acquisition channel end where its header says the
// record ends, whatever bytes follow it in the buffer.
TEST(SingleAxis, ItemsEndAtTheStatedLength) {
  // Valid items are used on purpose: a reader running past the stated length would accept them
  // quietly, and the extra entries would show up in the ToString comparison.
  const std::vector<uint8_t> after = {0x0D, 0x01, 0x0D, 0x02};  // two valid ADC items
  SingleAxisConfig daq(2, 1, 0);
  daq.specificSensorSettings = std::make_shared<ZuvoDAQSettings>(
      L"x --channelConfig=\"ZuvoDAQChannelConfigHardwareGain --descrID=4 --gain=3\"");
  SingleAxisCapability caps(2, 1, 0);
  caps.specificSensorSettings = std::make_shared<ZuvoDAQCapabilities>(
      L"x --channelCapability=\"ZuvoDAQChannelCapabilityHardwareGain --descrID=4 --gainBits=3\"");
  auto daqBytes = BytesOf(daq);
  auto capBytes = BytesOf(caps);
  // The length passed to the constructors includes these four extra bytes, so only the length in
  // the record's own header can stop the reader in time.
  daqBytes.insert(daqBytes.end(), after.begin(), after.end());
  capBytes.insert(capBytes.end(), after.begin(), after.end());
  LogCapture log(0);
  EXPECT_EQ(SingleAxisConfig(daqBytes.data(), static_cast<uint32_t>(daqBytes.size())).ToString(),
            daq.ToString());
  EXPECT_EQ(
      SingleAxisCapability(capBytes.data(), static_cast<uint32_t>(capBytes.size())).ToString(),
      caps.ToString());
  EXPECT_TRUE(log.Messages().empty());
}

TEST(SingleAxis, MutatedBytesStayWithinStatedLengthAndBuffer) {
  LogCapture quiet(-3);
  // The IDs cover value widths of 24, 16, 24 and 8 bits, and id % 2 alternates the header, so
  // sensors 1 and 7 use revision 1 while 0 and 2 use revision 0.
  for (uint8_t id : {0, 1, 2, 7}) {
    SingleAxisConfig s(id, id % 2, 0);
    s.adoptMod = true;
    if (id == 2) {
      s.specificSensorSettings = std::make_shared<ZuvoDAQSettings>(
          L"x --channelConfig=\"ZuvoDAQChannelConfigHardwareGain --descrID=4 --gain=3\"");
    }
    const auto valid = BytesOf(s);
    const auto stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
      SingleAxisConfig r(p, static_cast<uint32_t>(n));
      SingleAxisCapability c(p, static_cast<uint32_t>(n));
      (void)r;
      (void)c;
    });
    // Both counts must be above zero. Otherwise the run could pass while exercising only the
    // refusing or only the accepting path.
    EXPECT_GT(stats.rejected, 0u) << int(id);
    EXPECT_GT(stats.accepted, 0u) << int(id);
  }
}

}  // namespace single_axis_config_test
}  // namespace velmora::test
