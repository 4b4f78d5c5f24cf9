// Properties every fixed-length record shares: bytes -> record -> bytes and
// text -> record -> text are stable, GetBytes and the checked writer agree,
// and no buffer, short or mutated, is read outside its bounds.

#include <gtest/gtest.h>

#include "data/config/ADCConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/HeartBeatConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TemperatureConfig.h"
#include "support/Bytes.h"
#include "support/GoldenRows.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace fixed_records_test {

template <class R>
class FixedRecord : public ::testing::Test {};

using Records = ::testing::Types<AccelConfig, AccelConfigExt, CompassConfig, ADCConfig,
                                 CorrelationConfig, DetectionConfig, GlobalSamplingConfig,
                                 GyroConfig, HeartBeatConfig, TemperatureConfig, IMAConfig,
                                 RadioConfig, RTCConfig, LoggingConfig, StatusConfig>;
TYPED_TEST_SUITE(FixedRecord, Records);

// A record whose fields are far from the defaults, built through the text form.
template <class R>
std::wstring NonDefaultText();
template <>
std::wstring NonDefaultText<AccelConfig>() {
  return L"AccelConfig --hardwareType=1 --hardwareRate1=13 --hardwareScale1=3 --mod=9 "
         L"--enableLogging=true --offsetY=-7 --scaleZ=-2.5";
}
template <>
std::wstring NonDefaultText<AccelConfigExt>() {
  return L"AccelConfigExt --instance=2 --samplingChannel=9 --wordSize=12 --channelPositionMask=5 "
         L"--hardwareType=1 --hardwareRate1=7 --scaleX=0.5";
}
template <>
std::wstring NonDefaultText<CompassConfig>() {
  return L"CompassConfig --hardwareRate=5 --hardwareGain=6 --hardwareType=0 --offsetZ=300 "
         L"--scaleY=1.25";
}
template <>
std::wstring NonDefaultText<ADCConfig>() {
  return L"ADCConfig --channelMap=129 --asGPIO2=true --offset1=-4 --offset2=12 --scale1=-1.5 "
         L"--scale2=3 --mod=5";
}
template <>
std::wstring NonDefaultText<CorrelationConfig>() {
  return L"CorrelationConfig --windowSize=24 --windowOverlap=3 --history=12 --minimumHistory=6";
}
template <>
std::wstring NonDefaultText<DetectionConfig>() {
  return L"DetectionConfig --type=4 --adoptSettings=true --enableAlgorithm=true "
         L"--resetAlgorithm=true --adoptGlobal=true --inputSelection=2 --actionThreshold=4660 "
         L"--offsetThreshold=7 --restThreshold=8 --smashThreshold=9 --minimumVolume=10 "
         L"--globalSettings=305419896 --mod=530";
}
template <>
std::wstring NonDefaultText<GlobalSamplingConfig>() {
  return L"GlobalSamplingConfig --globalEnable=false --zeroPackets=false --freq=1000 "
         L"--timerSource=1 --triggerSource=1 --frameSize=9 --transmitTypes=6";
}
template <>
std::wstring NonDefaultText<GyroConfig>() {
  return L"GyroConfig --rateDivider=9 --filter=5 --fullscale=false --offsetX=-100 --scaleX=2 "
         L"--mod=3";
}
template <>
std::wstring NonDefaultText<HeartBeatConfig>() {
  return L"HeartBeatConfig --enableSampling=false --enableLogging=true --adoptMod=true";
}
template <>
std::wstring NonDefaultText<TemperatureConfig>() {
  return L"TemperatureConfig --enableTransmit=false --enableLogging=true";
}
template <>
std::wstring NonDefaultText<IMAConfig>() {
  return L"IMAConfig --imaVersion=1 --interval=300 --valuesPerMessage=12 --samplingChannel=4 "
         L"--subscribedChannel=7 --adoptInterval=true --mod=2";
}
template <>
std::wstring NonDefaultText<RadioConfig>() {
  return L"RadioConfig --radioConfigVersion=1 --highGain=true --channel=26 --transmitPower=-20 "
         L"--slotFrequency=1000 --nSlots=17 --radioChip=1 --transmissionRate=250 "
         L"--enableRadio=false";
}
template <>
std::wstring NonDefaultText<RTCConfig>() {
  return L"RTCConfig --rtcVersion=1 --externalTrigger=true --samplingChannel=6 --mod=65536";
}
template <>
std::wstring NonDefaultText<LoggingConfig>() {
  return L"LoggingConfig --autoStart=true --type=1 --frameSize=200";
}
template <>
std::wstring NonDefaultText<StatusConfig>() {
  return L"StatusConfig --statusVersion=1 --enablePowerInput=false --samplingChannel=9 "
         L"--interval=60";
}

TYPED_TEST(FixedRecord, BytesRoundTripOfDefaultAndNonDefault) {
  for (const TypeParam& record : {TypeParam(), TypeParam(NonDefaultText<TypeParam>())}) {
    const std::vector<uint8_t> bytes = BytesOf(record);
    const TypeParam back = FromBytes<TypeParam>(bytes);
    EXPECT_EQ(BytesOf(back), bytes) << record.ToString();

    // The classic form writes the same bytes into the conventional room.
    std::vector<uint8_t> room(AbstractConfig::kOutputRoom, 0xEE);
    ASSERT_EQ(record.GetBytes(room.data()), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), room.begin()));
    // The pointer constructor reads the same block.
    EXPECT_EQ(BytesOf(TypeParam(room.data())), bytes);
  }
}

TYPED_TEST(FixedRecord, TextRoundTripAndUnknownKeysIgnored) {
  const TypeParam record(NonDefaultText<TypeParam>());
  const std::wstring text = record.ToString();
  const TypeParam back(text);
  EXPECT_EQ(back.ToString(), text);
  EXPECT_EQ(BytesOf(back), BytesOf(record));
  // Keys of other records pass every level of parsing.
  EXPECT_EQ(TypeParam(text + L" --noSuchKey=5 --offsetQ=abc").ToString(), text);
  EXPECT_NE(TypeParam().ToString(), text);
}

// The deliberate differences between a default-constructed record and one
// read from its class name alone, applied to the latter.
template <class R>
void ApplyDeliberateDefaults(R& /*fromText*/) {}
// A new extended accelerometer is the type 1 part; its text without the key
// reads type 0.
template <>
void ApplyDeliberateDefaults(AccelConfigExt& fromText) {
  EXPECT_EQ(fromText.hardwareType, 0);
  fromText.hardwareType = 1;
}

// Defaults are stated twice, as member initialisers and as the defaults of
// the text declaration: a record read from its class name alone prints as a
// default-constructed one.
TYPED_TEST(FixedRecord, TextDefaultsAgreeWithMemberDefaults) {
  const std::wstring text = TypeParam().ToString();
  const std::wstring className = text.substr(0, text.find(L' '));
  ASSERT_FALSE(className.empty());
  TypeParam fromText(className);
  ApplyDeliberateDefaults(fromText);
  EXPECT_EQ(fromText.ToString(), text);
}

TYPED_TEST(FixedRecord, CheckedWriterRefusesTooSmallRoom) {
  const TypeParam record;
  const size_t n = BytesOf(record).size();
  std::vector<uint8_t> room(n - 1);
  ByteWriter writer(room.data(), room.size(), "test");
  EXPECT_THROW(record.Encode(writer), std::runtime_error);
}

TYPED_TEST(FixedRecord, MutatedAndTruncatedBytesStayInBounds) {
  const std::vector<uint8_t> valid = BytesOf(TypeParam(NonDefaultText<TypeParam>()));
  const MutationStats stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
    ByteReader reader(p, n, "test");
    const TypeParam record(reader);
    EXPECT_LE(reader.Position(), n);
  });
  // Every truncation is refused, never read past.
  EXPECT_GE(stats.rejected, valid.size());
  EXPECT_GT(stats.accepted, 0u);
}

// Records as nodes send them, through the shared golden-row runner.
using RecordPtr = std::shared_ptr<AbstractConfig>;

template <class R>
GoldenFaces<RecordPtr> RecordFaces() {
  return {[](const std::vector<uint8_t>& b) -> RecordPtr {
            return std::make_shared<R>(FromBytes<R>(b));
          },
          [](const std::wstring& t) -> RecordPtr { return std::make_shared<R>(t); },
          [](const RecordPtr& r) { return r->ToString(); },
          [](const RecordPtr& r) { return BytesOf(*r); }};
}

TEST(FixedRecordGolden, BytesToTextToBytesToText) {
  const struct {
    GoldenRow row;
    GoldenFaces<RecordPtr> faces;
  } rows[] = {
      {{"accelerometer defaults",
        ByteList({0x83, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00}),
        L"AccelConfig --hardwareType=0 --hardwareRate0=2 --hardwareScale0=true "
        L"--enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=false "
        L"--mod=1 --adoptScale=false --scaleX=1 --scaleY=1 --scaleZ=1 --adoptOffset=false "
        L"--offsetX=0 --offsetY=0 --offsetZ=0",
        {}},
       RecordFaces<AccelConfig>()},
      {{"IMA version 1",
        ByteList({0x43, 0, 0, 1, 0, 10, 6, 0x52}),
        L"IMAConfig --adoptInterval=false --interval=10 --adoptValuesPerMessage=false "
        L"--valuesPerMessage=6 --imaVersion=1 --samplingChannel=2 --subscribedChannel=5 "
        L"--enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=false "
        L"--mod=1",
        {}},
       RecordFaces<IMAConfig>()},
      // Version 0 has no radio switch: it reads as on and is written for every version.
      {{"radio version 0", ByteList({0x06, 0x0A, 0x0B, 0xD0, 0x28, 0x07}),
        L"RadioConfig --highGain=true --listenAllSlots=true --radioConfigVersion=0 --channel=11 "
        L"--transmitPower=10 --slotFrequency=2000 --nSlots=40",
        ByteList({0x0E, 0x0A, 0x0B, 0xD0, 0x28, 0x07})},
       RecordFaces<RadioConfig>()},
      {{"clock version 1",
        ByteList({0x51, 0, 0, 0, 0, 2, 9, 0}),
        L"RTCConfig --externalTrigger=true --rtcVersion=1 --samplingChannel=9 "
        L"--enableSampling=true --enableTransmit=false --enableLogging=false --adoptMod=false "
        L"--mod=2",
        {}},
       RecordFaces<RTCConfig>()},
      {{"status",
        ByteList({0x25, 0x03, 0x00, 0x0A, 0, 0}),
        L"StatusConfig --enableBattery=true --enablePowerInput=false --enableTemperature=true "
        L"--enablePowerConsumption=false --statusVersion=1 --samplingChannel=3 --interval=10",
        {}},
       RecordFaces<StatusConfig>()},
      {{"heart beat",
        ByteList({0x0D, 0x00}),
        L"HeartBeatConfig --enableSampling=true --enableTransmit=false --enableLogging=true "
        L"--adoptMod=true --mod=1",
        {}},
       RecordFaces<HeartBeatConfig>()},
      // The two-byte form carries no modulus: the second byte is not kept.
      {{"temperature", ByteList({0x02, 0xFF}),
        L"TemperatureConfig --enableSampling=false --enableTransmit=true --enableLogging=false "
        L"--adoptMod=false --mod=1",
        ByteList({0x02, 0x00})},
       RecordFaces<TemperatureConfig>()},
  };
  for (const auto& r : rows) ExpectGoldenRow(r.row, r.faces);
}

}  // namespace fixed_records_test
}  // namespace velmora::test
