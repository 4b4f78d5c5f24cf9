#include "data/VelmoraSamples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "data/SampleSlots.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GyroConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/ConnectionSettings.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/SampleDataPath.h"
#include "support/SampleDecodingInput.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace sample_decoding_test {

using test::concat;
using test::sampleMessage;
using test::words;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kNode = 5;
constexpr uint32_t kSn = 100;
constexpr uint32_t kIndex = 0;
constexpr uint64_t kSerial = 0xD0C0DE01;

Channel custom(uint8_t wordSize, uint8_t values, std::vector<double> factors = {}) {
  Channel c(wordSize, values, ConfigType::Custom);
  if (!factors.empty()) c.conversionFactors = std::move(factors);
  return c;
}

Channel statusEntryChannel() {
  Channel c(0, 0, ConfigType::StatusConfig);
  c.conversionFactors = TransformSample::getStatusFactors(1);
  return c;
}

class SampleDecodingTest : public ::testing::Test {
protected:
  void SetUp() override { transformer->setSerialNr(kNode, test::serialReply(kSerial)); }
  void TearDown() override { TransformSample::removeCustomChannel(kSerial, -1); }

  // A new transformer for the node, with no channel layouts: each row of a
  // table starts from nothing the row before left.
  void FreshTransformer() {
    TransformSample::removeCustomChannel(kSerial, -1);
    transformer = std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
    transformer->setSerialNr(kNode, test::serialReply(kSerial));
  }

  // Lays channel `number` of the node out as `layout`.
  void Layout(uint32_t number, const Channel& layout) {
    TransformSample::addCustomChannel(kSerial, static_cast<int32_t>(number), layout);
  }

  struct Decoded {
    uint32_t count = 0;
    uint32_t sampleSize = 0;
    std::vector<Sample> samples;
    std::wstring mask;  // the decoder's channel mask, as text
  };
  // Parses the message from an exactly sized heap copy (the sanitizers see
  // any read past it) and takes every sample. `length` 0: the message's size.
  Decoded Decode(const Bytes& message, uint32_t length = 0) {
    auto bytes = std::make_unique<uint8_t[]>(message.size());
    std::memcpy(bytes.get(), message.data(), message.size());
    VelmoraSamples decoder(kSn, kIndex, kNode, *transformer);
    decoder.parse(bytes.get(), length != 0 ? length : static_cast<uint32_t>(message.size()));
    Decoded d{decoder.count, decoder.sampleSize, {}, decoder.GetChannelMask().ToString()};
    for (uint32_t k = 0; k < decoder.count; ++k) decoder.getSample(*transformer, k, d.samples);
    return d;
  }

  // Decode with the sample bytes read in place (parseInPlace) or copied, and
  // the samples taken in one call (getSamples) or one by one; `taken` gets
  // getSamples' count.
  Decoded DecodeBy(const Bytes& message, bool inPlace, bool oneCall, uint32_t& taken) {
    auto bytes = std::make_unique<uint8_t[]>(message.size());
    std::memcpy(bytes.get(), message.data(), message.size());
    VelmoraSamples decoder(kSn, kIndex, kNode, *transformer);
    const auto length = static_cast<uint32_t>(message.size());
    if (inPlace) {
      decoder.parseInPlace(bytes.get(), length);
    } else {
      decoder.parse(bytes.get(), length);
    }
    Decoded d{decoder.count, decoder.sampleSize, {}, decoder.GetChannelMask().ToString()};
    taken = 0;
    if (oneCall) {
      decoder.getSamples(*transformer, d.samples, taken);
    } else {
      for (uint32_t k = 0; k < decoder.count; ++k) decoder.getSample(*transformer, k, d.samples);
    }
    return d;
  }

  test::LogCapture log{3};
  std::shared_ptr<TransformSample> transformer =
      std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
};

TEST_F(SampleDecodingTest, LegacyAccelerometerSamplesAreCutBySixBytes) {
  auto accel = std::make_shared<AccelConfig>();
  transformer->addConfig(kNode, test::setOf({accel}));
  const double factor = accel->GetRangeFactor();

  // 9 bytes of samples are not a multiple of 6.
  const Bytes nine = concat({{11, 0x02}, words({1, 2, 3}), {4, 5, 6}});
  const Decoded rejected = Decode(nine);
  EXPECT_EQ(rejected.count, 0u);
  EXPECT_EQ(rejected.sampleSize, 6u);
  EXPECT_TRUE(log.Contains("Invalid sampleSize: packetSize=10, sampleSize=6, dbfPackLen=1, DBF="));
  EXPECT_TRUE(log.Contains(", packet=[0,10) 02000100 02000304 0506"));

  const Bytes twelve = concat({{14, 0x02}, words({1, 2, 3, -100, 0, 32767})});
  const Decoded two = Decode(twelve);
  ASSERT_EQ(two.count, 2u);
  ASSERT_EQ(two.samples.size(), 2u);
  EXPECT_TRUE(two.samples[1].hasAccelerometer);
  EXPECT_DOUBLE_EQ(two.samples[1].accelerometer.x, -100 * factor);
  EXPECT_DOUBLE_EQ(two.samples[1].accelerometer.z, 32767 * factor);
  EXPECT_EQ(two.samples[0].seqNr, kSn);
  EXPECT_EQ(two.samples[0].index, kIndex);
  EXPECT_EQ(two.samples[1].index, kIndex + 1);
}

TEST_F(SampleDecodingTest, MessagesWithoutASampleAreaAreRejected) {
  struct Row {
    const char* what;
    Bytes message;
    const char* logged;
  };
  Layout(0, statusEntryChannel());
  const Row rows[] = {
      {"no mask bit set",
       {4, 0x00, 1, 2},
       "Invalid sampleSize: packetSize=3, sampleSize=0, dbfPackLen=1"},
      {"mask runs to the end",
       {3, 0x03, 0x01},
       "Invalid sampleSize: packetSize=2, sampleSize=0, dbfPackLen=2"},
      {"length byte only", {1}, "Invalid sampleSize: packetSize=0"},
      {"status byte past the end", {2, 0x02}, "ends inside its first sample"},
      {"count byte past the end", {3, 0x01, 0x04}, "ends inside its first sample"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    log.Clear();
    const Decoded d = Decode(row.message);
    EXPECT_EQ(d.count, 0u);
    EXPECT_TRUE(log.Contains(row.logged));
  }
}

TEST_F(SampleDecodingTest, CountedChannelIsCutByTheFirstSamplesCount) {
  // Legacy channel 7: a count byte, then that many 16-bit values. The first
  // sample's count fixes the sample size at 5; later counts are their own,
  // but never reach past their sample.
  const Bytes message =
      sampleMessage({7}, {concat({{2}, words({1, 2})}), concat({{1}, words({7}), {0xAA, 0xBB}}),
                          concat({{3}, words({4, 5})})});
  const Decoded d = Decode(message);
  ASSERT_EQ(d.sampleSize, 5u);
  ASSERT_EQ(d.count, 3u);
  EXPECT_EQ(d.samples[0].ima, (std::vector<double>{1, 2}));
  EXPECT_EQ(d.samples[1].ima, (std::vector<double>{7}));
  EXPECT_EQ(d.samples[2].ima, (std::vector<double>{4, 5}));
}

TEST_F(SampleDecodingTest, StatusEntryIdDecidesTheMessage) {
  Layout(0, statusEntryChannel());
  Layout(1, custom(16, 1));

  // An undefined measurement id in the first sample rejects the message.
  const Decoded unknown = Decode(sampleMessage({0, 1}, {concat({{0x90, 0x00}, words({1})})}));
  EXPECT_EQ(unknown.count, 0u);
  EXPECT_TRUE(log.Contains("Unknown StatusMeasurementID nodeID=5, sn=100, statusID=9"));

  // A defined one takes 2 bytes; the next channel starts right after them.
  const Decoded d = Decode(sampleMessage({0, 1}, {concat({{0x03, 0x02}, words({0x1234})})}));
  ASSERT_EQ(d.count, 1u);
  EXPECT_EQ(d.sampleSize, 4u);
  const Sample& s = d.samples[0];
  ASSERT_EQ(s.status.count(0), 1u);
  EXPECT_EQ(s.status.at(0).raw, 0x302u);
  EXPECT_DOUBLE_EQ(s.status.at(0).value, 0x302 * 0.005);
  EXPECT_EQ(s.custom.at(1), (std::vector<double>{0x1234}));
}

TEST_F(SampleDecodingTest, WordsAreBroughtToTheSensorsResolution) {
  // An accelerometer of 16-bit resolution, sent in words of 8, 16 and 24
  // bits: the divisor is 2 to the power of the difference.
  struct Row {
    uint8_t wordSize;
    Bytes block;
    Vector3 expected;
  };
  const Row rows[] = {
      {8, {0x01, 0xFE, 0x04}, {256, -512, 1024}},
      {16, words({256, -512, 1024}), {256, -512, 1024}},
      {24, {0x00, 0x01, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0x04, 0x00}, {1, -2, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.wordSize));
    Layout(0, Channel(row.wordSize, 3, ConfigType::TripleAxisConfig, 1, 0));
    const Decoded d = Decode(sampleMessage({0}, {row.block}));
    ASSERT_EQ(d.count, 1u);
    const Sample& s = d.samples[0];
    ASSERT_TRUE(s.hasAccelerometer);
    EXPECT_EQ(s.accelerometer.x, row.expected.x);
    EXPECT_EQ(s.accelerometer.y, row.expected.y);
    EXPECT_EQ(s.accelerometer.z, row.expected.z);
  }
}

TEST_F(SampleDecodingTest, UnknownTripleSensorIsReadAt8BitsAndNotStored) {
  Layout(0, Channel(16, 3, ConfigType::TripleAxisConfig, 1, 4));
  const Decoded d = Decode(sampleMessage({0}, {words({1, 2, 3}), words({4, 5, 6})}));
  ASSERT_EQ(d.count, 2u);
  size_t lines = 0;
  for (const std::string& m : log.Messages()) lines += m == "unknown sensorID= 4";
  EXPECT_EQ(lines, 2u);  // once per sample
  for (const Sample& s : d.samples) {
    EXPECT_FALSE(s.hasAccelerometer || s.hasGyroscope || s.hasCompass || s.hasAccelerometerHighG);
  }
}

TEST_F(SampleDecodingTest, ValuePositionsAndDataTypes) {
  struct Row {
    const char* what;
    Channel layout;
    Bytes block;
    std::vector<double> values;
  };
  Channel disabled = custom(16, 3);
  disabled.disabledAxes = 2;
  Channel fixed = custom(16, 1, {0.5});
  fixed.dataType = 2;
  Channel unsignedWord = custom(16, 1);
  unsignedWord.dataType = 1;
  Channel otherType = custom(16, 1);
  otherType.dataType = 7;
  Channel oddWidth = custom(12, 2);
  const Row rows[] = {
      {"a left-out position reads 0 and takes no word", disabled, words({11, 33}), {11, 0, 33}},
      {"fixed point, 11 fraction bits", fixed, words({2048}), {0.5}},
      {"unsigned", unsignedWord, words({-1}), {65535}},
      {"signed", custom(16, 1), words({-1}), {-1}},
      {"an undefined data type reads 0", otherType, words({-1}), {0}},
      {"a missing factor counts as 1.0", custom(16, 3, {2.0}), words({3, 4, 5}), {6, 4, 5}},
      {"an unsupported width reads 0", oddWidth, {0x12, 0x34, 0x56}, {0, 0}},
      {"32-bit words", custom(32, 1), {0x80, 0, 0, 1}, {-2147483647.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Layout(20, row.layout);
    const Decoded d = Decode(sampleMessage({20}, {row.block}));
    ASSERT_EQ(d.count, 1u);
    EXPECT_EQ(d.samples[0].custom.at(20), row.values);
  }
  EXPECT_TRUE(log.Contains("unsupported sample size: 12"));
}

TEST_F(SampleDecodingTest, AFieldOutsideTheSampleReadsZero) {
  // Every position of an IMA block is read, left out or not, so this layout
  // needs a word more than its 5 bytes: the one outside the sample reads 0.
  Channel ima(16, 3, ConfigType::IMAConfig);
  ima.disabledAxes = 1;
  ASSERT_EQ(ima.Size(), 5);
  Layout(20, ima);
  const Decoded d = Decode(sampleMessage({20}, {concat({{3}, words({5, 6})})}));
  ASSERT_EQ(d.count, 1u);
  EXPECT_EQ(d.samples[0].ima, (std::vector<double>{5, 6, 0}));
}

TEST_F(SampleDecodingTest, LegacyChannels) {
  struct Row {
    uint32_t channel;
    Bytes block;
    std::function<void(const Sample&)> check;
  };
  const Row rows[] = {
      {8, words({-3, 7}),
       [](const Sample& s) {
         EXPECT_EQ(s.adc, (std::map<uint32_t, double>{{1, -3}, {2, 7}}));
       }},
      {9,
       {0xFF, 0xFF, 0xFF, 0xFE},
       [](const Sample& s) {
         EXPECT_TRUE(s.hasRtc);
         EXPECT_EQ(s.rtc, 0xFFFFFFFEu);
       }},
      {11, words({16384, 0, 0, 0}),
       [](const Sample& s) {
         ASSERT_TRUE(s.hasQuaternion);
         EXPECT_EQ(s.quaternion.w, 1.0);
         EXPECT_EQ(s.quaternion.x, 0.0);
         EXPECT_TRUE(s.hasEuler);
         EXPECT_NEAR(s.euler.roll, 0.0, 1e-12);
       }},
      {11, words({0, -16384, 8192, 0}),
       [](const Sample& s) {
         EXPECT_EQ(s.quaternion.x, -1.0);
         EXPECT_EQ(s.quaternion.y, 0.5);
       }},
      {3, {1, 2}, [](const Sample& s) { EXPECT_TRUE(s.adc.empty() && s.ima.empty()); }},
      {10, Bytes(16, 0xEE), [](const Sample& s) { EXPECT_FALSE(s.hasQuaternion || s.hasRtc); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.channel);
    // The custom word after the block shows that the block took its size.
    Layout(20, custom(16, 1));
    const Decoded d = Decode(sampleMessage({row.channel, 20}, {concat({row.block, words({77})})}));
    ASSERT_EQ(d.count, 1u);
    row.check(d.samples[0]);
    EXPECT_EQ(d.samples[0].custom.at(20), (std::vector<double>{77}));
  }
  EXPECT_TRUE(log.Contains("RTC sample: sn=100, index=0, RTC=-2"));
}

TEST_F(SampleDecodingTest, HighChannelsWithoutLayoutTakeNoBytes) {
  transformer->addConfig(kNode, test::setOf({std::make_shared<AccelConfig>()}));
  const Decoded d = Decode(sampleMessage({0, 20}, {words({1, 2, 3})}));
  EXPECT_EQ(d.sampleSize, 6u);
  ASSERT_EQ(d.count, 1u);
  EXPECT_TRUE(d.samples[0].hasAccelerometer);
  EXPECT_TRUE(log.Contains("non-legacy channel=20 without mapping"));
}

TEST_F(SampleDecodingTest, AChannelOfAnotherTypeIsSkippedBySize) {
  Layout(20, Channel(16, 2, ConfigType::RadioConfig));
  Layout(21, custom(16, 1));
  const Decoded d = Decode(sampleMessage({20, 21}, {words({1, 2, 3})}));
  ASSERT_EQ(d.count, 1u);
  EXPECT_EQ(d.samples[0].custom.at(21), (std::vector<double>{3}));
  EXPECT_TRUE(log.Contains(
      "Unexpected configType, channel=Channel --wordSize=16 --nValues=2 --configType=0"));
}

TEST_F(SampleDecodingTest, LongMessageKeepsTheLengthItWasGiven) {
  // 300 bytes: the length byte holds 300 modulo 256.
  Layout(0, custom(16, 1));
  std::vector<Bytes> samples;
  for (int i = 0; i < 149; ++i) samples.push_back(words({i}));
  const Bytes message = sampleMessage({0}, samples);
  ASSERT_EQ(message.size(), 300u);
  ASSERT_EQ(message[0], 44);
  const Decoded d = Decode(message, 300);
  EXPECT_TRUE(log.Contains("size mismatch: qdpLength=44, dataSize=300"));
  ASSERT_EQ(d.count, 149u);
  EXPECT_EQ(d.samples[148].custom.at(0), (std::vector<double>{148}));
  EXPECT_EQ(d.samples[148].index, 148u);
}

// Masks of few and of many channels (the plan is kept in two ways): every
// channel's value lands in its own place, in every sample.
TEST_F(SampleDecodingTest, EveryChannelOfAWideMaskIsDecoded) {
  for (const uint32_t channels : {1u, 8u, 9u, 24u}) {
    SCOPED_TRACE(channels);
    std::vector<uint32_t> mask;
    Bytes first;
    Bytes second;
    const auto value = [](uint32_t c, bool later) {
      return later ? -static_cast<int32_t>(c) - 100 : static_cast<int32_t>(c) + 1;
    };
    for (uint32_t c = 0; c < channels; ++c) {
      Layout(20 + c, custom(16, 1));
      mask.push_back(20 + c);
      first = concat({first, words({value(c, false)})});
      second = concat({second, words({value(c, true)})});
    }
    const Decoded d = Decode(sampleMessage(mask, {first, second}));
    EXPECT_EQ(d.sampleSize, 2 * channels);
    ASSERT_EQ(d.count, 2u);
    for (uint32_t c = 0; c < channels; ++c) {
      EXPECT_EQ(d.samples[0].custom.at(20 + c), (std::vector<double>{1.0 * value(c, false)}));
      EXPECT_EQ(d.samples[1].custom.at(20 + c), (std::vector<double>{1.0 * value(c, true)}));
    }
    EXPECT_EQ(d.samples[1].custom.size(), channels);
  }
}

// A node whose messages mix two layouts (motion samples, then a status
// sub-message): each layout is cut once and keeps its plan, and every message
// is decoded by the plan of its own layout.
TEST_F(SampleDecodingTest, EachLayoutOfANodeIsCutOnce) {
  transformer->addConfig(kNode, test::motionNodeConfig(200));
  const Bytes motion = sampleMessage(test::motionChannels(),
                                     {test::motionSample(0, 3850), test::motionSample(7, 3600)});
  const uint16_t battery = 3700 / 5;
  const Bytes status = sampleMessage(
      {3}, {{static_cast<uint8_t>(battery >> 8), static_cast<uint8_t>(battery & 0xFF)}});
  const Decoded firstMotion = Decode(motion);
  const Decoded firstStatus = Decode(status);
  ASSERT_EQ(firstMotion.count, 2u);
  ASSERT_EQ(firstStatus.count, 1u);
  const uint64_t cuts = VelmoraSamples::CutsMade();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const Decoded m = Decode(motion);
    const Decoded st = Decode(status);
    EXPECT_EQ(m.sampleSize, 20u);
    ASSERT_EQ(m.count, 2u);
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_TRUE(m.samples[k].hasAccelerometer);
      EXPECT_EQ(m.samples[k].accelerometer.x, firstMotion.samples[k].accelerometer.x);
      EXPECT_EQ(m.samples[k].gyroscope.y, firstMotion.samples[k].gyroscope.y);
      EXPECT_EQ(m.samples[k].compass.z, firstMotion.samples[k].compass.z);
      EXPECT_EQ(m.samples[k].status.at(0).raw, firstMotion.samples[k].status.at(0).raw);
    }
    EXPECT_NE(m.samples[0].accelerometer.x, m.samples[1].accelerometer.x);
    EXPECT_EQ(st.sampleSize, 2u);
    ASSERT_EQ(st.count, 1u);
    EXPECT_FALSE(st.samples[0].hasAccelerometer);
    EXPECT_EQ(st.samples[0].status.at(0).raw, battery);
  }
  EXPECT_EQ(VelmoraSamples::CutsMade(), cuts) << "a layout was cut again";
}

uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }

// Every value group of two samples, doubles by their bits.
void expectSameSample(const Sample& x, const Sample& y) {
  EXPECT_EQ(x.seqNr, y.seqNr);
  EXPECT_EQ(x.slot, y.slot);
  EXPECT_EQ(x.index, y.index);
  const auto same3 = [](const Vector3& a, const Vector3& b) {
    EXPECT_EQ(bitsOf(a.x), bitsOf(b.x));
    EXPECT_EQ(bitsOf(a.y), bitsOf(b.y));
    EXPECT_EQ(bitsOf(a.z), bitsOf(b.z));
  };
  EXPECT_EQ(x.hasAccelerometer, y.hasAccelerometer);
  same3(x.accelerometer, y.accelerometer);
  EXPECT_EQ(x.hasCompass, y.hasCompass);
  same3(x.compass, y.compass);
  EXPECT_EQ(x.hasGyroscope, y.hasGyroscope);
  same3(x.gyroscope, y.gyroscope);
  EXPECT_EQ(x.hasAccelerometerHighG, y.hasAccelerometerHighG);
  same3(x.accelerometerHighG, y.accelerometerHighG);
  EXPECT_EQ(x.hasPressure, y.hasPressure);
  EXPECT_EQ(bitsOf(x.pressure), bitsOf(y.pressure));
  EXPECT_EQ(x.hasTemperature, y.hasTemperature);
  EXPECT_EQ(bitsOf(x.temperature), bitsOf(y.temperature));
  EXPECT_EQ(x.hasRtc, y.hasRtc);
  EXPECT_EQ(x.rtc, y.rtc);
  EXPECT_EQ(x.hasQuaternion, y.hasQuaternion);
  EXPECT_EQ(bitsOf(x.quaternion.w), bitsOf(y.quaternion.w));
  EXPECT_EQ(bitsOf(x.quaternion.x), bitsOf(y.quaternion.x));
  EXPECT_EQ(x.hasEuler, y.hasEuler);
  EXPECT_EQ(bitsOf(x.euler.roll), bitsOf(y.euler.roll));
  EXPECT_EQ(x.ima, y.ima);
  EXPECT_EQ(x.adc, y.adc);
  EXPECT_EQ(x.io, y.io);
  EXPECT_EQ(x.custom, y.custom);
  ASSERT_EQ(x.status.size(), y.status.size());
  for (auto a = x.status.begin(), b = y.status.begin(); a != x.status.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_EQ(bitsOf(a->second.value), bitsOf(b->second.value));
    EXPECT_EQ(a->second.raw, b->second.raw);
    EXPECT_EQ(a->second.statusVersion, b->second.statusVersion);
  }
}

// A message decoded by a cached plan (its layout seen before on the thread)
// gives what the full cut gives, to the bit, for every kind of block and
// for mixed layouts; a layout no plan is kept for is cut every time. The
// mask bytes are the plan's key: the masks of one to eight bytes are kept,
// a longer one is not.
TEST_F(SampleDecodingTest, ACachedPlanDecodesAsTheFullCut) {
  Channel narrowTriple(8, 3, ConfigType::TripleAxisConfig, 1, 0);
  Channel leftOutAxis(16, 3, ConfigType::TripleAxisConfig, 1, 2);
  leftOutAxis.disabledAxes = 2;
  Channel fixedPoint = custom(24, 2, {0.5, 3.0});
  fixedPoint.dataType = 2;
  struct Row {
    const char* what;
    std::vector<std::pair<uint32_t, Channel>> layouts;  // none: the motion node's configuration
    std::vector<uint32_t> channels;
    // The samples of the first and of the second message.
    std::vector<Bytes> first;
    std::vector<Bytes> second;
    bool kept;
  };
  const Row rows[] = {
      {"three-axis blocks read straight and a status entry (a motion node)",
       {},
       test::motionChannels(),
       {test::motionSample(0, 3850), test::motionSample(1, 3800)},
       {test::motionSample(5, 3700), test::motionSample(9, 3650), test::motionSample(2, 3600)},
       true},
      {"three-axis blocks through the field reader",
       {{0, narrowTriple}, {1, leftOutAxis}},
       {0, 1},
       {concat({{0x01, 0xFE, 0x04}, words({-7, 9})})},
       {concat({{0x7F, 0x80, 0x00}, words({12345, -32768})}),
        concat({{0x10, 0x20, 0x30}, words({1, 2})})},
       true},
      {"custom fixed-point values and a status entry",
       {{3, statusEntryChannel()}, {20, fixedPoint}},
       {3, 20},
       {concat({{0x03, 0x02}, {0x00, 0x10, 0x00, 0xFF, 0xF0, 0x00}})},
       {concat({{0x13, 0x7F}, {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x01}})},
       true},
      {"legacy blocks beside a mapped channel",
       {{20, custom(16, 1)}},
       {8, 11, 20},
       {concat({words({-3, 7}), words({16384, 0, 0, 0}), words({77})})},
       {concat({words({5, -9}), words({0, -16384, 8192, 0}), words({-1})})},
       true},
      {"a two-byte mask",
       {{2, custom(16, 1)}, {10, custom(16, 2, {0.25, 4.0})}},
       {2, 10},
       {words({1, 2, 3})},
       {words({-4, 5, -6}), words({7, 8, 9})},
       true},
      {"the longest cached mask, eight bytes",
       {{0, custom(16, 1)}, {54, custom(16, 1)}},
       {0, 54},
       {words({1, 2})},
       {words({3, 4})},
       true},
      {"a nine-byte mask",
       {{0, custom(16, 1)}, {55, custom(16, 1)}},
       {0, 55},
       {words({1, 2})},
       {words({3, 4})},
       false},
      {"a counted block, sized by the message's bytes",
       {{20, custom(16, 1)}},
       {7, 20},
       {concat({{2}, words({1, 2}), words({5})})},
       {concat({{1}, words({3}), words({6})})},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FreshTransformer();
    if (row.layouts.empty()) transformer->addConfig(kNode, test::motionNodeConfig(200));
    for (const auto& [number, layout] : row.layouts) Layout(number, layout);
    const Bytes first = sampleMessage(row.channels, row.first);
    const Bytes second = sampleMessage(row.channels, row.second);

    // Each thread starts with no plan: its first message of a layout is cut.
    Decoded byPlan;
    uint64_t cutsForSecond = 0;
    std::thread([&] {
      ASSERT_EQ(Decode(first).count, row.first.size());
      const uint64_t cuts = VelmoraSamples::CutsMade();
      byPlan = Decode(second);
      cutsForSecond = VelmoraSamples::CutsMade() - cuts;
    }).join();
    Decoded byCut;
    std::thread([&] {
      const uint64_t cuts = VelmoraSamples::CutsMade();
      byCut = Decode(second);
      EXPECT_EQ(VelmoraSamples::CutsMade() - cuts, 1u);
    }).join();

    EXPECT_EQ(cutsForSecond, row.kept ? 0u : 1u);
    ASSERT_EQ(byCut.count, row.second.size());
    EXPECT_EQ(byPlan.count, byCut.count);
    EXPECT_EQ(byPlan.sampleSize, byCut.sampleSize);
    EXPECT_EQ(byPlan.mask, byCut.mask);
    ASSERT_EQ(byPlan.samples.size(), byCut.samples.size());
    for (size_t k = 0; k < byCut.samples.size(); ++k) {
      SCOPED_TRACE(k);
      expectSameSample(byPlan.samples[k], byCut.samples[k]);
    }
  }
}

// Samples read in place, and every sample of a message taken in one call,
// are the samples parse and getSample give one by one, to the bit: for the
// message that is cut and for the next one, decoded by the cached plan, for a
// plan of direct triples only (taken without per-block checks) and for every
// other kind of block beside them.
TEST_F(SampleDecodingTest, InPlaceAndOneCallDecodeAsCopiedOneByOne) {
  Channel narrowTriple(8, 3, ConfigType::TripleAxisConfig, 1, 0);
  Channel fixedPoint = custom(24, 2, {0.5, 3.0});
  fixedPoint.dataType = 2;
  // A motion sample whose status entry is `high`, `low`: another
  // measurement id, or (9) an undefined one, which stores nothing in a later
  // sample.
  const auto motionWithStatus = [](int32_t step, uint8_t high, uint8_t low) {
    Bytes sample = test::motionSample(step, 3700);
    sample[18] = high;
    sample[19] = low;
    return sample;
  };
  struct Row {
    const char* what;
    std::vector<std::pair<uint32_t, Channel>> layouts;  // none: the motion node's configuration
    std::vector<uint32_t> channels;
    std::vector<Bytes> first;
    std::vector<Bytes> second;
  };
  const Row rows[] = {
      {"direct triples only",
       {},
       {0, 1, 2},
       {concat({words({1, -2, 3}), words({32767, -32768, 0}), words({-1, 0, 1})})},
       {concat({words({4, 5, 6}), words({7, 8, 9}), words({10, 11, 12})}),
        concat({words({-4, -5, -6}), words({-7, -8, -9}), words({-10, -11, -12})}),
        concat({words({0, 0, 0}), words({1, 1, 1}), words({2, 2, 2})})}},
      {"direct triples and a status entry (a motion node)",
       {},
       test::motionChannels(),
       {test::motionSample(0, 3850), test::motionSample(1, 3800)},
       {test::motionSample(5, 3700), test::motionSample(9, 3650)}},
      {"status entries of other ids, and of an undefined one after the first sample",
       {},
       test::motionChannels(),
       {test::motionSample(0, 3850), motionWithStatus(1, 0x9F, 0xFF)},
       {motionWithStatus(2, 0x2F, 0x38), motionWithStatus(3, 0x93, 0x10),
        motionWithStatus(4, 0x7A, 0x01), motionWithStatus(5, 0x40, 0x01),
        motionWithStatus(6, 0x10, 0x64)}},
      {"a direct triple beside one through the field reader",
       {{0, narrowTriple}},
       {0, 1},
       {concat({{0x01, 0xFE, 0x04}, words({-7, 9, 11})})},
       {concat({{0x7F, 0x80, 0x00}, words({12345, -32768, 1})}),
        concat({{0x10, 0x20, 0x30}, words({1, 2, 3})})}},
      {"custom fixed-point values and a status entry",
       {{3, statusEntryChannel()}, {20, fixedPoint}},
       {3, 20},
       {concat({{0x03, 0x02}, {0x00, 0x10, 0x00, 0xFF, 0xF0, 0x00}})},
       {concat({{0x13, 0x7F}, {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x01}}),
        concat({{0x93, 0x7F}, {0x00, 0x00, 0x01, 0x00, 0x00, 0x02}})}},
      {"legacy blocks beside a mapped channel",
       {{20, custom(16, 1)}},
       {8, 11, 20},
       {concat({words({-3, 7}), words({16384, 0, 0, 0}), words({77})})},
       {concat({words({5, -9}), words({0, -16384, 8192, 0}), words({-1})})}},
      {"a counted block, cut every time",
       {{20, custom(16, 1)}},
       {7, 20},
       {concat({{2}, words({1, 2}), words({5})})},
       {concat({{1}, words({3}), words({6})}), concat({{1}, words({4}), words({7})})}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FreshTransformer();
    transformer->addConfig(kNode, test::motionNodeConfig(200));
    for (const auto& [number, layout] : row.layouts) Layout(number, layout);
    const Bytes first = sampleMessage(row.channels, row.first);
    const Bytes second = sampleMessage(row.channels, row.second);

    for (const bool inPlace : {false, true}) {
      for (const bool oneCall : {false, true}) {
        if (!inPlace && !oneCall) continue;  // the reference itself
        SCOPED_TRACE(std::string(inPlace ? "in place" : "copied") +
                     (oneCall ? ", in one call" : ", one by one"));
        // A thread of its own: the first message is cut, the second taken
        // by the plan the first left.
        std::thread([&] {
          for (const Bytes* message : {&first, &second}) {
            const Decoded reference = Decode(*message);
            uint32_t taken = 0;
            const Decoded other = DecodeBy(*message, inPlace, oneCall, taken);
            ASSERT_EQ(reference.count, message == &first ? row.first.size() : row.second.size());
            EXPECT_EQ(other.count, reference.count);
            EXPECT_EQ(other.sampleSize, reference.sampleSize);
            EXPECT_EQ(other.mask, reference.mask);
            EXPECT_EQ(taken, oneCall ? reference.count : 0u);
            ASSERT_EQ(other.samples.size(), reference.samples.size());
            for (size_t k = 0; k < reference.samples.size(); ++k) {
              SCOPED_TRACE(k);
              expectSameSample(other.samples[k], reference.samples[k]);
            }
          }
        }).join();
      }
    }
  }
}

// A refused message yields nothing in one call either, and a decoder whose
// message is refused after a good one on the thread takes nothing of the
// plan the good one left.
TEST_F(SampleDecodingTest, ARefusedMessageYieldsNoSampleInOneCall) {
  transformer->addConfig(kNode, test::motionNodeConfig(200));
  const Bytes good =
      sampleMessage({0, 1, 2}, {concat({words({1, 2, 3}), words({4, 5, 6}), words({7, 8, 9})})});
  Bytes shortByOne = good;
  shortByOne.pop_back();
  shortByOne[0] = static_cast<uint8_t>(shortByOne.size());
  std::thread([&] {
    uint32_t taken = 0;
    ASSERT_EQ(DecodeBy(good, true, true, taken).samples.size(), 1u);
    EXPECT_EQ(taken, 1u);
    for (const bool inPlace : {false, true}) {
      const Decoded refused = DecodeBy(shortByOne, inPlace, true, taken);
      EXPECT_EQ(refused.count, 0u);
      EXPECT_TRUE(refused.samples.empty());
      EXPECT_EQ(taken, 0u);
    }
  }).join();
}

// The plan's key is the mask's bytes and the node's channel map: a message
// whose mask bytes differ but read as the same channels, a mask of other
// channels, a new map of the node, and more layouts than the thread keeps
// are each decoded by their own layout's plan or cut.
TEST_F(SampleDecodingTest, EveryChangeOfACachedPlansKeyIsSeen) {
  Layout(0, custom(16, 1));
  Layout(1, custom(16, 1, {2.0}));
  Layout(20, custom(16, 1, {3.0}));
  const Bytes both = sampleMessage({0, 1}, {words({5, 6})});
  struct Row {
    const char* what;
    std::function<Bytes()> change;  // the second message, after any change it needs
    // Cuts the second message takes (none: either is sound).
    std::optional<uint64_t> cuts;
    std::map<uint32_t, std::vector<double>> custom;
  };
  const Row rows[] = {
      {"the same layout", [&] { return both; }, 0, {{0, {5}}, {1, {12}}}},
      {"the unused top bit of the mask set: the same channels",
       [&] {
         Bytes m = both;
         m[1] |= 0x80;
         return m;
       },
       std::nullopt,
       {{0, {5}}, {1, {12}}}},
      {"another channel set",
       [&] {
         return sampleMessage({0, 20}, {words({5, 6})});
       },
       1,
       {{0, {5}}, {20, {18}}}},
      {"a new map of the node",
       [&] {
         Layout(1, custom(16, 1, {-1.0}));
         return both;
       },
       1,
       {{0, {5}}, {1, {-6}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::thread([&] {
      ASSERT_EQ(Decode(both).count, 1u);
      const Bytes second = row.change();
      const uint64_t cuts = VelmoraSamples::CutsMade();
      const Decoded d = Decode(second);
      if (row.cuts) {
        EXPECT_EQ(VelmoraSamples::CutsMade() - cuts, *row.cuts);
      }
      ASSERT_EQ(d.count, 1u);
      EXPECT_EQ(d.samples[0].custom, row.custom);
    }).join();
    Layout(1, custom(16, 1, {2.0}));
  }

  // More layouts than a thread keeps: the table starts afresh, and every
  // layout is still decoded by its own plan.
  std::thread([&] {
    constexpr uint32_t kLayouts = 300;  // above the cached plans
    const auto message = [](uint32_t n) {
      std::vector<uint32_t> channels;
      for (uint32_t c = 0; c < 9; ++c) {
        if ((n >> c) & 1u) channels.push_back(30 + c);
      }
      std::vector<int32_t> values(channels.size(), static_cast<int32_t>(n));
      Bytes sample;
      for (int32_t v : values) sample = concat({sample, words({v})});
      return std::pair(sampleMessage(channels, {sample}), channels.size());
    };
    for (uint32_t c = 0; c < 9; ++c) Layout(30 + c, custom(16, 1));
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t n = 1; n <= kLayouts; ++n) {
        const auto [bytes, channels] = message(n);
        const Decoded d = Decode(bytes);
        ASSERT_EQ(d.count, 1u) << n;
        ASSERT_EQ(d.samples[0].custom.size(), channels) << n;
        for (const auto& [channel, values] : d.samples[0].custom) {
          EXPECT_TRUE(((n >> (channel - 30)) & 1u) != 0) << n;
          EXPECT_EQ(values, (std::vector<double>{1.0 * n})) << n;
        }
      }
    }
  }).join();
}

TEST_F(SampleDecodingTest, SamplesBeyondTheCountAreRefused) {
  Layout(0, custom(16, 1));
  const Bytes message = sampleMessage({0}, {words({1}), words({2})});
  VelmoraSamples decoder(kSn, kIndex, kNode, *transformer);
  std::vector<Sample> samples;
  EXPECT_THROW(decoder.getSample(*transformer, 0, samples), std::runtime_error);  // not parsed
  decoder.parse(message.data(), static_cast<uint32_t>(message.size()));
  ASSERT_EQ(decoder.count, 2u);
  try {
    decoder.getSample(*transformer, 2, samples);
    FAIL() << "sample 2 of 2 was given";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "getSample index too high");
  }
  EXPECT_TRUE(samples.empty());
}

TEST_F(SampleDecodingTest, SlotOfTheMessage) {
  struct Row {
    const char* what;
    bool slotted;
    uint32_t slots;
    bool frameCounter;
    uint8_t slot;
  };
  const Row rows[] = {
      {"slotted: sn modulo the slots", true, 40, false, 20},
      {"frame counters", true, 40, true, 1},
      {"not slotted", false, 40, false, 1},
      {"no slots", true, 0, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TimingInfo info;
    info.valid = true;
    info.slotted = row.slotted;
    info.nSlots = row.slots;
    transformer->storeTimingInfo(kNode, info);
    transformer->setFrameCounter(kNode, row.frameCounter);
    transformer->storeTimingInfo(kNode, info);  // a changed flag drops the cached timing
    EXPECT_EQ(VelmoraSamples(kSn, kIndex, kNode, *transformer).slot, row.slot);
  }
}

TEST_F(SampleDecodingTest, ACompassWithoutRangeFactorLeavesOnlyItsTriple) {
  auto compass = std::make_shared<CompassConfig>();
  compass->hardwareType = 2;  // a node can report it; the record has no factor for it
  transformer->addConfig(kNode, test::setOf({std::make_shared<AccelConfig>(), compass,
                                             std::make_shared<GyroConfig>()}));
  const Decoded d = Decode(sampleMessage(
      {0, 1, 2}, {words({1, 2, 3, 4, 5, 6, 7, 8, 9}), words({1, 2, 3, 4, 5, 6, 7, 8, 9})}));
  ASSERT_EQ(d.count, 2u);
  for (const Sample& s : d.samples) {
    EXPECT_TRUE(s.hasAccelerometer);
    EXPECT_FALSE(s.hasCompass);
    EXPECT_TRUE(s.hasGyroscope);
  }
  size_t lines = 0;
  for (const std::string& m : log.Messages()) {
    lines += m.find("no range factor: nodeID=5, CompassConfig") != std::string::npos;
  }
  EXPECT_EQ(lines, 1u);  // once per node
}

TEST_F(SampleDecodingTest, GpsRecordOfTheNodesReceiver) {
  auto gps = std::make_shared<GPSConfiguration>();
  gps->samplingChannel = 9;
  gps->instanceMask = 1;
  gps->enableLatLon = gps->enableAltMSL = gps->enableSOG = gps->enableCOG = false;
  gps->enableSvsInFix = false;
  auto other = std::make_shared<OtherAxisConfig>(2, 1, 0);
  other->specificSensorSettings = gps;
  transformer->addConfig(kNode,
                         test::setOf({test::axisBlock(ConfigType::OtherAxisConfig, {other})}));
  ASSERT_EQ(transformer->getChannelMap(kNode)->at(9).Size(), 10);

  // Flags, date 2024-03-17, time 13:45 and 30.5 s, HDOP 7 (1.4).
  const Bytes record = {0x03, 0x07, 0xE8, 0x03, 0x11, 0x0D, 0x2D, 0x77, 0x24, 0x07};
  const Decoded d = Decode(sampleMessage({9}, {record}));
  ASSERT_EQ(d.count, 1u);
  ASSERT_TRUE(d.samples[0].gps);
  const GPSsample& g = *d.samples[0].gps;
  EXPECT_TRUE(g.navValid && g.velValid);
  ASSERT_TRUE(g.hasUtc);
  EXPECT_EQ(g.year, 2024);
  EXPECT_EQ(g.month, 3);
  EXPECT_EQ(g.day, 17);
  EXPECT_EQ(g.hour, 13);
  EXPECT_EQ(g.minute, 45);
  EXPECT_DOUBLE_EQ(g.second, 30.5);
  ASSERT_TRUE(g.hasHdop);
  EXPECT_DOUBLE_EQ(g.hdop, 1.4);
  EXPECT_FALSE(g.hasLatLon);
}

TEST_F(SampleDecodingTest, OtherAxisRecordsWithoutAReceiverLeaveTheGpsPartOut) {
  // The node reports an other-axis block without a GPS receiver, but its
  // layout has a GPS channel: the rest of the message is still decoded.
  auto unnamed = std::make_shared<OtherAxisConfig>(5, 1, 0);  // a sensor ID without settings
  transformer->addConfig(kNode,
                         test::setOf({test::axisBlock(ConfigType::OtherAxisConfig, {unnamed})}));
  Layout(20, Channel(0, 10, ConfigType::OtherAxisConfig, 1, 2));
  Layout(21, custom(16, 1));
  const Decoded d = Decode(sampleMessage(
      {20, 21}, {concat({Bytes(10, 0x01), words({5})}), concat({Bytes(10, 0x01), words({6})})}));
  ASSERT_EQ(d.count, 2u);
  EXPECT_FALSE(d.samples[0].gps);
  EXPECT_EQ(d.samples[1].custom.at(21), (std::vector<double>{6}));
  size_t lines = 0;
  for (const std::string& m : log.Messages()) {
    lines += m.find("OtherAxisConfig for sensorID not found") != std::string::npos;
  }
  EXPECT_EQ(lines, 1u);  // once per node
}

TEST_F(SampleDecodingTest, MotionNodeMessageEndToEnd) {
  transformer->addConfig(kNode, test::motionNodeConfig(200));
  std::vector<Bytes> samples;
  for (int i = 0; i < 4; ++i) samples.push_back(test::motionSample(i, 3850));
  const Decoded d = Decode(sampleMessage(test::motionChannels(), samples));
  ASSERT_EQ(d.sampleSize, 20u);
  ASSERT_EQ(d.count, 4u);
  const Sample& s = d.samples[3];
  EXPECT_TRUE(s.hasAccelerometer && s.hasGyroscope && s.hasCompass);
  EXPECT_DOUBLE_EQ(s.accelerometer.x, 123 * 4 * 2 * 9.80665 / 65536);
  EXPECT_DOUBLE_EQ(s.gyroscope.x, 15 * 2000 * 2 / 65536.0);
  EXPECT_DOUBLE_EQ(s.compass.y, -1297 * 0.0014990234375);
  EXPECT_EQ(s.status.at(0).raw, 770u);
}

// A node's layout may change between two messages with the same mask: the
// second is cut and scaled by the new layout, never by how the first one was
// cut; and a second message the first one's cut does not fit is refused as
// any message is.
TEST_F(SampleDecodingTest, ALayoutChangedBetweenTwoMessagesDecodesTheSecondByTheNewOne) {
  const Channel accel(16, 3, ConfigType::TripleAxisConfig, 1, 0);
  const Bytes accelMessage = sampleMessage({0, 1}, {concat({words({100, -200, 300}), words({7})})});
  Channel doubled = accel;
  doubled.conversionFactors = {2.0, 2.0, 2.0};
  struct Row {
    const char* what;
    std::function<void()> change;  // between the two messages
    Bytes second;
    std::function<void(const Decoded&)> check;
  };
  const Row rows[] = {
      {"the same message again", [] {}, accelMessage,
       [](const Decoded& d) {
         ASSERT_EQ(d.count, 1u);
         EXPECT_TRUE(d.samples[0].hasAccelerometer);
         EXPECT_EQ(d.samples[0].accelerometer.y, -200.0);
       }},
      {"another sensor", [&] { Layout(0, Channel(16, 3, ConfigType::TripleAxisConfig, 1, 2)); },
       accelMessage,
       [](const Decoded& d) {
         ASSERT_EQ(d.count, 1u);
         EXPECT_FALSE(d.samples[0].hasAccelerometer);
         EXPECT_TRUE(d.samples[0].hasCompass);
       }},
      {"other factors", [&] { Layout(0, doubled); }, accelMessage,
       [](const Decoded& d) {
         ASSERT_EQ(d.count, 1u);
         EXPECT_EQ(d.samples[0].accelerometer.x, 200.0);
         EXPECT_EQ(d.samples[0].accelerometer.z, 600.0);
       }},
      {"a narrower word", [&] { Layout(0, Channel(8, 3, ConfigType::TripleAxisConfig, 1, 0)); },
       sampleMessage({0, 1}, {concat({{0x01, 0xFE, 0x04}, words({7})})}),
       [](const Decoded& d) {
         ASSERT_EQ(d.count, 1u);
         EXPECT_EQ(d.sampleSize, 5u);
         EXPECT_EQ(d.samples[0].accelerometer.y, -512.0);
         EXPECT_EQ(d.samples[0].custom.at(1), (std::vector<double>{7}));
       }},
      {"a status entry in place of the triple", [&] { Layout(0, statusEntryChannel()); },
       sampleMessage({0, 1}, {concat({{0x03, 0x02}, words({7})})}),
       [](const Decoded& d) {
         ASSERT_EQ(d.count, 1u);
         EXPECT_FALSE(d.samples[0].hasAccelerometer);
         EXPECT_EQ(d.samples[0].status.at(0).raw, 0x302u);
       }},
      {"the node's own configuration, without custom channels",
       [&] {
         TransformSample::removeCustomChannel(kSerial, -1);
         transformer->addConfig(kNode, test::motionNodeConfig(200));
       },
       sampleMessage({0, 1}, {concat({words({100, -200, 300}), words({5, -7, 31})})}),
       [](const Decoded& d) {
         ASSERT_EQ(d.count, 1u);
         EXPECT_DOUBLE_EQ(d.samples[0].accelerometer.x, 100 * 4 * 2 * 9.80665 / 65536);
         EXPECT_DOUBLE_EQ(d.samples[0].gyroscope.x, 5 * 2000 * 2 / 65536.0);
         EXPECT_TRUE(d.samples[0].custom.empty());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    transformer = std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
    transformer->setSerialNr(kNode, test::serialReply(kSerial));
    TransformSample::removeCustomChannel(kSerial, -1);
    Layout(0, accel);
    Layout(1, custom(16, 1));
    const Decoded first = Decode(accelMessage);
    ASSERT_EQ(first.count, 1u);
    ASSERT_EQ(first.samples[0].accelerometer.x, 100.0);
    row.change();
    row.check(Decode(row.second));
  }
}

// The decoder sets the stale samples of a lent vector (the last record's)
// anew in place: each sample it decodes there is what a new sample of the
// message is, whatever the stale one held (other value groups, status
// entries, custom values, or what later stages set: time, loss count,
// signal strength, orientation, I/O, GNSS); stale samples it does not need
// are removed, and samples beyond them are appended.
TEST_F(SampleDecodingTest, StaleSamplesSetAnewHoldNothingOfTheirLastMessage) {
  transformer->addConfig(kNode, test::motionNodeConfig(200));
  Layout(20, custom(16, 2, {0.5, 2.0}));
  const auto motion = [](int32_t n) {
    std::vector<Bytes> samples;
    for (int32_t i = 0; i < n; ++i) samples.push_back(test::motionSample(i, 3850 - 10 * i));
    return sampleMessage(test::motionChannels(), samples);
  };
  const Bytes customOnly = sampleMessage({20}, {words({1, 2}), words({-3, 4}), words({5, 6})});
  const Bytes accelOnly = sampleMessage({0}, {words({1, -2, 3})});
  Bytes refused = accelOnly;
  refused.pop_back();
  refused[0] = static_cast<uint8_t>(refused.size());
  struct Row {
    const char* what;
    Bytes last;  // the stale samples' message
    Bytes next;
  };
  const Row rows[] = {
      {"motion samples, then fewer of another layout", motion(4), customOnly},
      {"custom values, then more motion samples with their status", customOnly, motion(4)},
      {"the same layout again", motion(4), motion(4)},
      {"a status entry and three triples, then one triple", motion(2), accelOnly},
      {"then a refused message", motion(4), refused},
  };
  const auto decodeInto = [&](const Bytes& message, SampleSlots::Refill& refill) {
    VelmoraSamples decoder(kSn, kIndex, kNode, *transformer);
    decoder.parseInPlace(message.data(), static_cast<uint32_t>(message.size()));
    uint32_t taken = 0;
    decoder.getSamples(*transformer, refill, taken);
    EXPECT_EQ(taken, decoder.count);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<Sample> samples;
    {
      SampleSlots::Refill appended(samples);
      decodeInto(row.last, appended);
    }
    ASSERT_FALSE(samples.empty());
    for (Sample& stale : samples) {
      stale.SetTimestamp(3.5, true);
      stale.SetLostSamples(2);
      stale.SetRssi(-70);
      stale.SetQuaternion(Quaternion(0.5, 0.5, 0.5, 0.5));
      stale.SetIoValue(1, 1.0);
      stale.SetAdcValue(2, 0.5);
      stale.SetIma({1.0});
      stale.SetStatusValue(9, StatusValue{1, 80.0, 80});
      stale.gps = std::make_shared<GPSsample>();
    }
    const Decoded fresh = Decode(row.next);
    {
      SampleSlots::Lend lend(samples);
      SampleSlots::Refill refill(samples, SampleSlots::Take(samples));
      decodeInto(row.next, refill);
    }
    ASSERT_EQ(samples.size(), fresh.samples.size());
    for (size_t k = 0; k < samples.size(); ++k) {
      SCOPED_TRACE(k);
      const Sample& s = samples[k];
      expectSameSample(s, fresh.samples[k]);
      EXPECT_FALSE(s.timeValid || s.hasRssi || s.hasEuler);
      EXPECT_EQ(bitsOf(s.timestamp), bitsOf(0.0));
      EXPECT_EQ(bitsOf(s.rssi), bitsOf(0.0));
      EXPECT_EQ(bitsOf(s.euler.yaw), bitsOf(0.0));
      EXPECT_EQ(bitsOf(s.quaternion.z), bitsOf(0.0));
      EXPECT_EQ(s.lostSamples, 0u);
      EXPECT_EQ(s.gps, nullptr);
    }
  }
}

// The data decoder's path without a decoder object (decodeCached) decodes a
// message of a cached plan of direct triples (and status entries) as a decoder
// does, to the bit, slot included, and leaves every other message, and
// anything a decoder would check or log, to a decoder, with nothing done.
TEST_F(SampleDecodingTest, ACachedLayoutDecodedWithoutADecoderIsDecodedAsByOne) {
  Channel narrowTriple(8, 3, ConfigType::TripleAxisConfig, 1, 0);
  const auto motionWithStatus = [](int32_t step, uint8_t high, uint8_t low) {
    Bytes sample = test::motionSample(step, 3700);
    sample[18] = high;
    sample[19] = low;
    return sample;
  };
  const Bytes triples = sampleMessage(
      {0, 1, 2}, {concat({words({1, -2, 3}), words({32767, -32768, 0}), words({-1, 0, 1})}),
                  concat({words({4, 5, 6}), words({7, 8, 9}), words({10, 11, 12})})});
  Bytes mislabelled = triples;
  mislabelled[0] = static_cast<uint8_t>(mislabelled.size() + 1);
  Bytes cutShort = triples;
  cutShort.pop_back();
  cutShort[0] = static_cast<uint8_t>(cutShort.size());
  struct Row {
    const char* what;
    std::vector<std::pair<uint32_t, Channel>> layouts;
    Bytes first;  // cut by a decoder, its plan kept
    Bytes next;
    bool withoutDecoder;  // decodeCached takes `next`
  };
  const Row rows[] = {
      {"direct triples", {}, triples, triples, true},
      {"triples and status entries of other ids, an undefined one after the first sample",
       {},
       sampleMessage(test::motionChannels(), {test::motionSample(0, 3850)}),
       sampleMessage(test::motionChannels(),
                     {motionWithStatus(1, 0x2F, 0x38), motionWithStatus(2, 0x9F, 0xFF),
                      motionWithStatus(3, 0x10, 0x64)}),
       true},
      {"an undefined status id in the first sample",
       {},
       sampleMessage(test::motionChannels(), {test::motionSample(0, 3850)}),
       sampleMessage(test::motionChannels(), {motionWithStatus(1, 0x9F, 0xFF)}),
       false},
      {"a length byte other than the length", {}, triples, mislabelled, false},
      {"a sample cut short", {}, triples, cutShort, false},
      {"a layout never cut",
       {},
       triples,
       sampleMessage({0, 1}, {words({1, 2, 3, 4, 5, 6})}),
       false},
      {"a triple through the field reader",
       {{0, narrowTriple}},
       sampleMessage({0, 1}, {concat({{0x01, 0xFE, 0x04}, words({-7, 9, 11})})}),
       sampleMessage({0, 1}, {concat({{0x7F, 0x80, 0x00}, words({12345, -32768, 1})})}),
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FreshTransformer();
    transformer->addConfig(kNode, test::motionNodeConfig(200));
    TimingInfo timing;
    timing.valid = true;
    timing.slotted = true;
    timing.nSlots = 40;
    transformer->storeTimingInfo(kNode, timing);
    for (const auto& [number, layout] : row.layouts) Layout(number, layout);
    std::thread([&] {
      ASSERT_GT(Decode(row.first).count, 0u);
      const auto state = transformer->decodingState(kNode);
      std::vector<Sample> samples;
      uint32_t taken = 3;  // added to
      bool took = false;
      {
        SampleSlots::Refill refill(samples);
        took = VelmoraSamples::decodeCached(row.next.data(), static_cast<uint32_t>(row.next.size()),
                                            kSn, kIndex, *state, transformer->getTimingInfo(kNode),
                                            refill, taken);
      }
      EXPECT_EQ(took, row.withoutDecoder) << row.what;
      // Decoded after: the decoder keeps the plan of a layout it cuts.
      uint32_t referenceTaken = 0;
      const Decoded reference = DecodeBy(row.next, true, true, referenceTaken);
      if (!took) {
        EXPECT_TRUE(samples.empty());
        EXPECT_EQ(taken, 3u);
        return;
      }
      EXPECT_EQ(taken, 3u + referenceTaken);
      ASSERT_EQ(samples.size(), reference.samples.size());
      for (size_t k = 0; k < samples.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(samples[k].slot, kSn % 40);
        expectSameSample(samples[k], reference.samples[k]);
      }
    }).join();
  }
}

// A lend no decoder took is settled: its stale samples go, what was appended
// behind them stays. A decoder takes only the lend of its own vector, and
// only while the vector holds what was lent; the innermost lend is the one
// asked, and an outer one is asked again once the inner one ends.
TEST(SampleSlots, OnlyTheDecoderOfTheLentVectorTakesItsStaleSamples) {
  const auto withSeqNrs = [](std::initializer_list<uint32_t> seqNrs) {
    std::vector<Sample> v;
    for (const uint32_t n : seqNrs) v.emplace_back().seqNr = n;
    return v;
  };
  const auto seqNrsOf = [](const std::vector<Sample>& v) {
    std::vector<uint32_t> out;
    for (const Sample& s : v) out.push_back(s.seqNr);
    return out;
  };
  {
    std::vector<Sample> v = withSeqNrs({1, 2, 3});
    SampleSlots::Lend lend(v);
    v.emplace_back().seqNr = 4;  // someone appended behind the stale ones
    EXPECT_EQ(SampleSlots::Take(v), 0u);
    lend.Settle();
    EXPECT_EQ(seqNrsOf(v), std::vector<uint32_t>{4});
    lend.Settle();
    EXPECT_EQ(seqNrsOf(v), std::vector<uint32_t>{4});
  }
  {
    std::vector<Sample> v = withSeqNrs({1, 2, 3});
    std::vector<Sample> other = withSeqNrs({9});
    {
      SampleSlots::Lend lend(v);
      EXPECT_EQ(SampleSlots::Take(other), 0u);
      {
        SampleSlots::Lend inner(other);
        EXPECT_EQ(SampleSlots::Take(v), 0u);  // not the innermost lend
        EXPECT_EQ(SampleSlots::Take(other), 1u);
        EXPECT_EQ(SampleSlots::Take(other), 0u);  // taken once
      }
      EXPECT_EQ(seqNrsOf(other), std::vector<uint32_t>{9});  // the taker's to trim
      EXPECT_EQ(SampleSlots::Take(v), 3u);
      SampleSlots::Refill refill(v, 3);
      refill.Next().seqNr = 7;
    }
    EXPECT_EQ(seqNrsOf(v), std::vector<uint32_t>{7});
  }
  {
    std::vector<Sample> v = withSeqNrs({1, 2});
    {
      SampleSlots::Lend lend(v);  // settled when it ends
    }
    EXPECT_TRUE(v.empty());
    v = withSeqNrs({1});
    {
      SampleSlots::Lend lend(v);
      SampleSlots::Refill refill(v, SampleSlots::Take(v));
      refill.Next().seqNr = 5;
      refill.Next().seqNr = 6;
      refill.Next().seqNr = 7;
    }
    EXPECT_EQ(seqNrsOf(v), (std::vector<uint32_t>{5, 6, 7}));
  }
}

TEST_F(SampleDecodingTest, ALaterMessageOfTheSameMaskIsCheckedAsTheFirst) {
  Layout(0, statusEntryChannel());
  Layout(1, custom(16, 1));
  const Bytes good = sampleMessage({0, 1}, {concat({{0x03, 0x02}, words({1})})});
  struct Row {
    const char* what;
    Bytes second;
    std::string line;  // logged for the refused message
  };
  const Row rows[] = {
      {"an undefined status id", sampleMessage({0, 1}, {concat({{0x90, 0x00}, words({1})})}),
       "Unknown StatusMeasurementID nodeID=5, sn=100, statusID=9"},
      {"a sample cut short", Bytes(good.begin(), good.end() - 1), "Invalid sampleSize"},
      {"a message ending before the status entry", Bytes(good.begin(), good.begin() + 2),
       "sample message ends inside its first sample"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(Decode(good).count, 1u);
    log.Clear();
    const Decoded refused = Decode(row.second);
    EXPECT_EQ(refused.count, 0u);
    EXPECT_TRUE(log.Contains(row.line));
    const Decoded again = Decode(good);
    ASSERT_EQ(again.count, 1u);
    EXPECT_EQ(again.samples[0].status.at(0).raw, 0x302u);
  }
}

// One seed per test, so that the sanitizer build runs them side by side.
class SampleDecodingMutation : public ::testing::TestWithParam<size_t> {
protected:
  Bytes Seed() const { return test::SampleDecodingSeeds().at(GetParam()); }
  uint32_t Salt() const { return static_cast<uint32_t>(GetParam()); }
};

TEST_P(SampleDecodingMutation, OutsideBytesNeverThrowNorReadOutside) {
  // Decoding never throws for bad bytes: every input is accepted (with no
  // samples when it cannot be cut), and the sanitizers see any stray read.
  const test::MutationStats stats =
      test::MutateAndParse(Seed(), test::FeedSampleMessage, 30000, 1 + Salt());
  EXPECT_EQ(stats.rejected, 0u);
  EXPECT_EQ(stats.accepted, stats.runs);
}

TEST_P(SampleDecodingMutation, LogLinesOfBadMessagesAreWritten) {
  // The same inputs with every log line formatted.
  test::LogCapture log{3};
  test::MutateAndParse(Seed(), test::FeedSampleMessage, 1500, 100 + Salt());
  EXPECT_TRUE(log.Contains("Invalid sampleSize"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleDecodingMutation,
                         testing::Range<size_t>(0, test::SampleDecodingSeeds().size()));

TEST(SampleDecodingConcurrent, DataPathBesideConfigurationAndFacadeCalls) {
  // The receive thread decodes the messages of four motion nodes while the
  // listener thread merges configurations and drops cached timing, and a
  // facade caller reads rates, channel maps and battery states.
  auto transformer = std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
  transformer->enableInterpolation();
  constexpr uint32_t kNodes = 4;
  for (uint32_t node = 1; node <= kNodes; ++node) {
    transformer->setVersion(node, test::versionReply(ServiceHardwareTypeID::TarsynMini));
    transformer->addConfig(node, test::motionNodeConfig(200));
  }
  std::vector<Bytes> motion;
  for (int i = 0; i < 4; ++i) motion.push_back(test::motionSample(i, 3800 + 10 * i));
  const Bytes message = sampleMessage(test::motionChannels(), motion);

  constexpr int kMessages = 400;
  std::latch start(3);
  size_t decoded = 0;
  bool finite = true;
  std::thread receive([&] {
    start.arrive_and_wait();
    std::vector<Sample> samples;
    for (int m = 0; m < kMessages; ++m) {
      const uint32_t node = 1 + m % kNodes;
      // Every node skips a frame now and then, so interpolation runs too.
      const uint32_t sn = 81 + 40 * static_cast<uint32_t>(m / kNodes + m / 40);
      test::DecodeMessage(*transformer, node, sn, message.data(),
                          static_cast<uint32_t>(message.size()), -6000, samples);
      decoded += samples.size();
      for (const Sample& s : samples) finite = finite && std::isfinite(s.timestamp);
    }
  });
  std::thread listener([&] {
    start.arrive_and_wait();
    for (int i = 0; i < kMessages / 4; ++i) {
      const uint32_t node = 1 + i % kNodes;
      transformer->addConfig(node, test::motionNodeConfig(i % 2 ? 200 : 100));
      transformer->clearCachedInfo(i % 3 ? node : TransformSample::kAllNodes);
      transformer->setVersion(node, test::versionReply(ServiceHardwareTypeID::TarsynMini));
    }
  });
  std::thread facade([&] {
    start.arrive_and_wait();
    for (int i = 0; i < kMessages / 2; ++i) {
      const uint32_t node = 1 + i % kNodes;
      transformer->getSamplingFrequency(node, ConfigType::TripleAxisConfig, 0, -1);
      transformer->getChannelMap(node);
      transformer->getBatteryState(node);
      transformer->getSnInRange(node, 81, 201);
      transformer->getLatestTimestamp();
    }
  });
  receive.join();
  listener.join();
  facade.join();
  EXPECT_GE(decoded, static_cast<size_t>(kMessages) * 4);
  EXPECT_TRUE(finite);
  for (uint32_t node = 1; node <= kNodes; ++node) {
    EXPECT_TRUE(transformer->getBatteryState(node)->history.size() > 0);
    EXPECT_TRUE(transformer->getTimingInfo(node).valid);
  }
}

}  // namespace sample_decoding_test
}  // namespace velmora
