// Versioned blocks and the records that report their own channel: IMA,
// radio, RTC, logging and status.

#include <gtest/gtest.h>

#include "data/Utils.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace stream_records_test {

// Each versioned byte constructor refuses a version above 1 with its log line.
TEST(VersionedBlocks, UnknownVersionsAreLoggedAndRefused) {
  // One row holds a block, the constructor to run on it, the exception text and the log line.
  // std::function hides the different config types, so a single loop can drive them all. The
  // exception omits the version number; only the log line carries it.
  struct Row {
    std::vector<uint8_t> bytes;
    std::function<void(ByteReader&)> make;
    std::string error, line;
  };
  // The version sits in the top bits of the first byte: two bits for IMA, RTC and radio, three for
  // status. So 0x80 >> 6 = 2, 0xC3 >> 6 = 3 and 0x40 >> 5 = 2, each above the supported maximum of
  // 1.
  const std::vector<Row> rows = {
      {ByteList({0x80, 0, 0, 1, 0, 10, 6, 0}), [](ByteReader& r) { IMAConfig c(r); },
       "Unsupported IMA configuration version", "Unsupported IMA configuration version: 2, max=1"},
      {ByteList({0xC3, 0, 0, 1, 0, 0, 0, 0}), [](ByteReader& r) { RTCConfig c(r); },
       "Unsupported RTC configuration version", "Unsupported RTC configuration version: 3, max=1"},
      {ByteList({0x80, 10, 11, 0xD0, 40, 7, 3, 0x0F, 0xA0, 0, 0, 0}),
       [](ByteReader& r) { RadioConfig c(r); }, "Unsupported radio configuration version",
       "Unsupported radio configuration version: 2, max=1"},
      {ByteList({0x40, 3, 0, 10, 0, 0}), [](ByteReader& r) { StatusConfig c(r); },
       "Unsupported status configuration version",
       "Unsupported status configuration version: 2, max=1"},
  };
  for (const Row& r : rows) {
    // A new capture for each row keeps the count at one, so a line from an earlier row cannot
    // stand in for a missing one.
    LogCapture log(0);
    ByteReader reader(r.bytes, "test");
    EXPECT_EQ(ErrorOf([&] { r.make(reader); }), r.error);
    ASSERT_EQ(log.Messages().size(), 1u) << r.error;
    EXPECT_EQ(log.Messages()[0], r.line);
  }
}

TEST(IMA, VersionOneChannelsAndText) {
  // First byte 0x43 carries version 1 in its top two bits. The last byte then holds two channels:
  // for 0x52 the low half gives sampling channel 2 and the high half subscribed channel 5.
  const IMAConfig v1 = FromBytes<IMAConfig>(ByteList({0x43, 0, 0, 1, 0, 10, 6, 0x52}));
  EXPECT_EQ(v1.imaVersion, 1u);
  EXPECT_EQ(v1.samplingChannel, 2);
  EXPECT_EQ(v1.subscribedChannel, 5);
  // The same last byte under version 0 is ignored, so the channels become 0xFF and 0. The 0x30
  // bits of the first byte are the two adopt flags.
  const IMAConfig v0 = FromBytes<IMAConfig>(ByteList({0x33, 0, 0, 1, 0, 10, 6, 0x52}));
  EXPECT_EQ(v0.samplingChannel, 0xFF);
  EXPECT_EQ(v0.subscribedChannel, 0);
  EXPECT_TRUE(v0.adoptInterval && v0.adoptValuesPerMessage);

  // Text accepts versions up to 8, but the record has two bits for them: 5 is binary 101, and the
  // low bits 01 are written. As the version is not zero, the channel byte is filled too.
  const IMAConfig wide(L"IMAConfig --imaVersion=5 --samplingChannel=3");
  const auto bytes = BytesOf(wide);
  EXPECT_EQ(bytes[0] >> 6, 1);
  EXPECT_EQ(bytes[7], 0x03);
  EXPECT_EQ(ErrorOf([] { IMAConfig(L"--imaVersion=9"); }), "number=9 out of range[0,8]");
  EXPECT_EQ(ErrorOf([] { IMAConfig(L"--subscribedChannel=16"); }), "number=16 out of range[0,15]");

  // A default config has version 0, so its channel byte stays zero and ToString leaves out both
  // channel keys.
  const IMAConfig plain;
  EXPECT_EQ(BytesOf(plain)[7], 0);
  EXPECT_EQ(plain.ToString(),
            L"IMAConfig --adoptInterval=false --interval=10 --adoptValuesPerMessage=false "
            L"--valuesPerMessage=6 --imaVersion=0 --enableSampling=true --enableTransmit=true "
            L"--enableLogging=false --adoptMod=false --mod=1");
  EXPECT_NE(wide.ToString().find(L"--imaVersion=5 --samplingChannel=3 --subscribedChannel=0 "),
            std::wstring::npos);
  EXPECT_EQ(plain.ToSimpleString(100),
            L"  IMA: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, "
            L"IMA Interval: 10 s, Values per Message: 6");
}

TEST(IMA, Channel) {
  LogCapture log(1);
  IMAConfig c(L"--imaVersion=1 --samplingChannel=4 --valuesPerMessage=2");
  const auto [n, ch] = c.GetChannel();
  EXPECT_EQ(n, 4u);
  // The lambda is called on the spot to build the expected channel inside the expression, because
  // dataType has to be set after construction.
  EXPECT_EQ(ch, [] {
    Channel e(16, 2, ConfigType::IMAConfig);
    e.dataType = 1;
    return e;
  }());
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "4 => " + utils::wstr2str(ch.ToString()));
  // This comes after the log count was checked, so lines from the further GetChannel calls do not
  // matter. With no values per message the factor list must be empty as well, keeping one factor
  // per value.
  c.valuesPerMessage = 0;
  EXPECT_EQ(c.GetChannel().second.nValues, 0);
  EXPECT_TRUE(c.GetChannel().second.conversionFactors.empty());
}

TEST(Radio, BlocksOfBothVersions) {
  // The slot frequency is split around the slot count: byte 3 is its low part, byte 4 holds 0x28 =
  // 40 slots, and byte 5 is its high part, giving 0x07D0 = 2000. Chip, rate and the radio enable
  // flag are not in this 6-byte form and take their defaults.
  const RadioConfig v0 = FromBytes<RadioConfig>(ByteList({0x06, 0x0A, 0x0B, 0xD0, 0x28, 0x07}));
  EXPECT_TRUE(v0.highGain && v0.listenAllSlots && v0.enableRadio);
  EXPECT_EQ(v0.radioConfigVersion, 0u);
  EXPECT_EQ(v0.transmitPower, 10);
  EXPECT_EQ(v0.channel, 11);
  EXPECT_EQ(v0.nSlots, 40);
  EXPECT_EQ(v0.slotFrequency, 2000);
  EXPECT_EQ(v0.radioChip, 3u);
  EXPECT_EQ(v0.transmissionRate, 4000);
  EXPECT_EQ(BytesOf(v0).size(), 6u);

  // GetLength gets a pointer to a single byte, so it must decide from that byte alone. 0x3F is the
  // highest first byte with version 0 and 0x40 the lowest with version 1, which tests both sides
  // of the boundary.
  const uint8_t first3F = 0x3F, first40 = 0x40;
  EXPECT_EQ(RadioConfig::GetLength(&first3F), 6u);
  EXPECT_EQ(RadioConfig::GetLength(&first40), 12u);

  EXPECT_EQ(BytesOf(RadioConfig()),
            ByteList({0x48, 0x0A, 0x0B, 0xD0, 0x28, 0x07, 0x03, 0x0F, 0xA0, 0x00, 0x00, 0x00}));
  auto v1bytes = BytesOf(RadioConfig());
  // Version 1 reads the power byte as signed: 0xFB is 251, and 251 - 256 = -5. The value lands in
  // transmitPowerDbm, which ToString prints under the key transmitPower.
  v1bytes[1] = 0xFB;
  const RadioConfig v1 = FromBytes<RadioConfig>(v1bytes);
  EXPECT_EQ(v1.transmitPowerDbm, -5);
  EXPECT_NE(v1.ToString().find(L" --transmitPower=-5 "), std::wstring::npos);
  // The default of 40 slots is reported as 39 nodes.
  EXPECT_EQ(RadioConfig().ToSimpleString(), L"  Global: No. of Nodes: 39, Frequency Channel: 11");
}

// The allowed power range depends on the version: signed for version 1, 0 to 255 for version 0.
// There the text is read as unsigned, so -1 is reported as 4294967295, which is 2^32 - 1.
TEST(Radio, TextVersionsAndTransmitPower) {
  EXPECT_EQ(ErrorOf([] { RadioConfig(L"--radioConfigVersion=1 --transmitPower=200"); }),
            "number=200 out of range[-128,127]");
  EXPECT_EQ(RadioConfig(L"--radioConfigVersion=0 --transmitPower=200").transmitPower, 200);
  EXPECT_EQ(ErrorOf([] { RadioConfig(L"--radioConfigVersion=0 --transmitPower=-1"); }),
            "number=4294967295 out of range[0,255]");
  EXPECT_EQ(ErrorOf([] { RadioConfig(L"--channel=27"); }), "number=27 out of range[11,26]");
  EXPECT_EQ(ErrorOf([] { RadioConfig(L"--radioConfigVersion=4"); }), "number=4 out of range[0,3]");
  // Two bad values: the first reported is the same whatever the key order.
  EXPECT_EQ(ErrorOf([] { RadioConfig(L"--nSlots=0 --radioChip=128"); }),
            "number=128 out of range[0,127]");
  // The channel is reported although it comes last in the text, so the checks follow a fixed order
  // of their own: channel before power and slot count, and radioChip before nSlots.
  EXPECT_EQ(ErrorOf([] { RadioConfig(L"--nSlots=0 --transmitPower=-129 --channel=10"); }),
            "number=10 out of range[11,26]");
  EXPECT_EQ(ErrorOf([] { RadioConfig(L"--nSlots=256"); }), "number=256 out of range[1,255]");

  // 99 would fit either version's range, so both power fields staying at 10 shows that version 2
  // ignores the key. Such a config can still be written, in the 12-byte form, but the byte
  // constructor refuses to read it.
  const RadioConfig v2(L"--radioConfigVersion=2 --transmitPower=99");
  EXPECT_EQ(v2.transmitPower, 10);
  EXPECT_EQ(v2.transmitPowerDbm, 10);
  const auto bytes = BytesOf(v2);
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(bytes[0] >> 6, 2);
  EXPECT_THROW(FromBytes<RadioConfig>(bytes), std::runtime_error);

  // Version 0 text leaves out enableRadio, radioChip and transmissionRate, the values its 6-byte
  // block cannot carry.
  EXPECT_EQ(RadioConfig(L"--radioConfigVersion=0").ToString(),
            L"RadioConfig --highGain=false --listenAllSlots=false --radioConfigVersion=0 "
            L"--channel=11 --transmitPower=10 --slotFrequency=2000 --nSlots=40");
  EXPECT_EQ(RadioConfig().ToString(),
            L"RadioConfig --highGain=false --listenAllSlots=false --radioConfigVersion=1 "
            L"--channel=11 --transmitPower=10 --slotFrequency=2000 --nSlots=40 "
            L"--enableRadio=true --radioChip=3 --transmissionRate=4000");
}

TEST(RTC, WideModVersionAndChannel) {
  // The divider fills bytes 2 to 5, high byte first, so 00 01 00 00 is 65536, a value a 16-bit
  // field would turn into 0. Version 0 does not take a channel from byte 6 and reports 0xFF.
  const RTCConfig m = FromBytes<RTCConfig>(ByteList({0x03, 0, 0x00, 0x01, 0x00, 0x00, 0, 0}));
  EXPECT_EQ(m.mod, 65536u);
  EXPECT_EQ(m.samplingChannel, 0xFF);
  EXPECT_EQ(BytesOf(m), ByteList({0x03, 0, 0x00, 0x01, 0x00, 0x00, 0, 0}));

  // 0x51 combines version 1 (0x40), the external trigger (0x10) and sampling (0x01). The divider
  // is 2, which is why the 100 Hz base rate is printed as 50 Hz.
  const RTCConfig v1 = FromBytes<RTCConfig>(ByteList({0x51, 0, 0, 0, 0, 2, 9, 0}));
  EXPECT_EQ(v1.rtcVersion, 1u);
  EXPECT_TRUE(v1.enableSampling && v1.externalTrigger);
  EXPECT_EQ(v1.samplingChannel, 9);
  EXPECT_EQ(v1.ToSimpleString(100),
            L"  RTC: Enabled: yes, Transmit Data: no, Log to Flash: no, Sampling Rate: 50 Hz, "
            L"External Triggered: yes");
  EXPECT_EQ(RTCConfig(L"RTCConfig").samplingChannel, 0);
  EXPECT_EQ(ErrorOf([] { RTCConfig(L"--rtcVersion=9"); }), "number=9 out of range[0,8]");

  LogCapture log(1);
  const auto [n, ch] = v1.GetChannel();
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(ch.wordSize, 32);
  EXPECT_EQ(ch.nValues, 1);
  EXPECT_EQ(ch.dataType, 1u);
  EXPECT_EQ(ch.configType, ConfigType::RTCConfig);
  EXPECT_EQ(ch.conversionFactors, std::vector<double>{1.0});
  EXPECT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(RTCConfig().ToString(),
            L"RTCConfig --externalTrigger=false --rtcVersion=0 --enableSampling=true "
            L"--enableTransmit=true --enableLogging=false --adoptMod=false --mod=1");
}

TEST(LoggingRecord, WideTypeAndFrameSize) {
  // Only the low byte of the type reaches the record: 300 - 256 = 44. The text form keeps the full
  // 300, so a trip through bytes changes the type while a trip through text does not.
  const LoggingConfig l(L"LoggingConfig --type=300 --autoStart=true");
  EXPECT_EQ(BytesOf(l), ByteList({0x01, 0, 44, 4, 0, 0}));
  EXPECT_EQ(l.ToString(), L"LoggingConfig --autoStart=true --type=300 --frameSize=4");
  EXPECT_EQ(ErrorOf([] { LoggingConfig(L"--frameSize=0"); }), "number=0 out of range[1,255]");
}

TEST(Status, BytesAndText) {
  // 0x25 >> 5 = 1 is the version, and the remaining bits 0x05 switch on battery and temperature
  // only. The interval takes two bytes, 00 0A = 10.
  const StatusConfig s = FromBytes<StatusConfig>(ByteList({0x25, 0x03, 0x00, 0x0A, 0, 0}));
  EXPECT_EQ(s.statusVersion, 1);
  EXPECT_TRUE(s.enableBattery && s.enableTemperature);
  EXPECT_FALSE(s.enablePowerInput || s.enablePowerConsumption);
  EXPECT_EQ(s.samplingChannel, 3);
  EXPECT_EQ(s.interval, 10);

  EXPECT_EQ(BytesOf(StatusConfig(L"--statusVersion=2"))[0] >> 5, 2);
  EXPECT_EQ(ErrorOf([] { StatusConfig(L"--interval=61"); }), "number=61 out of range[1,60]");
  EXPECT_EQ(StatusConfig(L"--interval=60").interval, 60);
  EXPECT_EQ(StatusConfig().ToString(),
            L"StatusConfig --enableBattery=true --enablePowerInput=true --enableTemperature=true "
            L"--enablePowerConsumption=true --statusVersion=0 --samplingChannel=3 --interval=10");
}

TEST(Status, ChannelByVersion) {
  struct Row {
    uint8_t version, wordSize, nValues;
    uint32_t dataType;
    std::vector<double> factors;
  };
  // Version 0 describes three 8-bit values with one factor each. Version 1 reports word size and
  // count as 0 yet supplies eight factors, so code using the channel cannot size the factor list
  // from nValues. Version 2 gets an empty description.
  const Row rows[] = {
      {0, 8, 3, 1, {0.02, 0.5, 0.1}},
      {1, 0, 0, 0, {0.005, 0.025, 0.0635, 0.0635, 1.0, 0.5, 0.005, 0.005}},
      {2, 0, 0, 0, {}},
  };
  for (const Row& r : rows) {
    LogCapture log(1);
    StatusConfig s;
    // The field is set directly because the byte constructor refuses version 2, while GetChannel
    // must still cope with it.
    s.statusVersion = r.version;
    const auto [n, ch] = s.GetChannel();
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(ch.configType, ConfigType::StatusConfig);
    EXPECT_EQ(ch.wordSize, r.wordSize);
    EXPECT_EQ(ch.nValues, r.nValues);
    EXPECT_EQ(ch.dataType, r.dataType);
    EXPECT_EQ(ch.conversionFactors, r.factors);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind("3 => Channel --wordSize=", 0), 0u);
  }
}

}  // namespace stream_records_test
}  // namespace velmora::test
