// The data decoder beyond the sample path: where a payload walk ends for long
// and odd sub-messages, the signal strength of a message, the filling of one
// lost sample, the orientation engine's sensor choice, orientation of the
// samples, and command responses (kept for the source's subscribers, node
// status, I/O event samples).

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "data/MessageOrigin.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/IOConfigCommands.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "dll/ConnectionSettings.h"
#include "io/ReceivePipeline.h"
#include "io/headers/APHeader.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/OrientationSensorChoice.h"
#include "io/headers/QDPHeader.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace data_protocol_parse_test {

using Bytes = std::vector<uint8_t>;
using test::concat;
using test::Hex;
using test::sampleMessage;
using test::words;

constexpr uint32_t kNode = 5;
constexpr uint32_t kSn = 1000;

const std::vector<uint32_t> kTriples{0, 1, 2};
Bytes triples(int32_t step) {
  return words({100 + step, -200, 300, 10 * step, 20, -30, 400, 500 + step, 600});
}

struct Decoded {
  size_t pos = 0;
  std::vector<Sample> samples;
  std::vector<VelmoraConfig> configs;
  std::vector<VelmoraCommands> commands;
};

Decoded decode(TransformSample& t, const Bytes& payload, uint32_t node = kNode, uint32_t sn = kSn) {
  Decoded d;
  d.pos = ReceivePipeline::RunData(payload, 0, payload.size(), MessageOrigin::Record(node, sn), t,
                                   d.samples, d.configs, d.commands);
  return d;
}

Bytes commandBytes(const std::shared_ptr<VelmoraCommand>& command) {
  const VelmoraCommands container(command);
  Bytes out(container.GetEncodedSize());
  EXPECT_EQ(container.GetBytes(out.data()), out.size());
  return out;
}

Bytes triggerInput(uint32_t io, uint32_t frame, float phase) {
  auto e = std::make_shared<IOConfigTriggerInputEvent>(L"--modeID=3 --messageID=1 --ioID=" +
                                                       std::to_wstring(io) + L" --frameNumber=" +
                                                       std::to_wstring(frame));
  e->phaseShift = phase;
  return commandBytes(e);
}

// Orientation is process-wide: each test that changes it puts it back.
class OrientationOn {
public:
  explicit OrientationOn(bool on) : was_(isOrientationEnabled()) { enableOrientation(on); }
  ~OrientationOn() { enableOrientation(was_); }

private:
  bool was_;
};

// ---- where a walk ends ----

// A 300-byte payload whose first sub-message has the given length and kind
// bytes; behind that sub-message's own length the rest is 4-byte command
// messages of an unknown group (containers without a command), so the
// number of containers tells where the first sub-message ended.
Bytes longPayload(uint8_t lengthByte, uint8_t kind, size_t firstLength) {
  Bytes payload(300, 0);
  payload[0] = lengthByte;
  payload[1] = kind;
  for (size_t p = firstLength; p + 4 <= payload.size(); p += 4) {
    payload[p] = 4;
    payload[p + 1] = 0xC0;
    payload[p + 2] = 1;
  }
  return payload;
}

TEST(DataProtocolParse, WhereThePayloadEnds) {
  test::LogCapture log{3};
  TransformSample t(L"walk", SourceKind::Serial);
  t.setVersion(kNode, test::versionReply(ServiceHardwareTypeID::Tarsyn3D));
  t.addConfig(kNode, test::motionNodeConfig(200));
  VelmoraConfig set;
  set.AddConfig(test::globalSampling(100));
  const Bytes unknownGroup = Hex("03 C0 01");
  struct Row {
    const char* what;
    Bytes payload;
    uint32_t node;
    size_t returned;
    size_t samples;
    size_t configs;
    size_t commands;
  };
  const std::vector<Row> rows{
      // 256 + 44: the whole payload is one sample message.
      {"long sample message", longPayload(0x2C, 0x01, 300), kNode, 300, 0, 0, 0},
      // 256 + 64 exceeds 300: 64 bytes, then 59 containers.
      {"long form would not fit", longPayload(0x40, 0x01, 64), kNode, 300, 0, 0, 59},
      // Command messages use the length byte: 44 bytes, then 64 containers.
      {"command kind uses the byte", longPayload(0x2C, 0xC0, 44), kNode, 300, 0, 0, 65},
      {"length byte 0 takes the rest", concat({{0x00, 0xC0, 0x01}, Bytes(40, 0)}), kNode, 43, 0, 0,
       1},
      {"one command message", Hex("03 C1 02"), kNode, 3, 0, 0, 1},
      {"one byte left over", concat({Hex("03 C1 02"), {0x07}}), kNode, 3, 0, 0, 1},
      {"too long a sub-message stops the walk",
       concat({sampleMessage(kTriples, {triples(0)}), {0x20, 0xC0, 1}}), kNode, 20, 1, 0, 0},
      {"node 0: the sample message is skipped, the rest decoded",
       concat({sampleMessage(kTriples, {triples(0)}), set.GetBytes(), unknownGroup}), 0,
       20 + set.GetBytes().size() + 3, 0, 1, 1},
      // The damaged command throws in its decoder; the next one is decoded.
      {"a throwing sub-message is skipped", concat({Hex("02 C1"), Hex("03 C1 02")}), kNode, 5, 0, 0,
       1},
  };
  uint32_t sn = kSn;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Decoded d = decode(t, row.payload, row.node, sn += 40);
    EXPECT_EQ(d.pos, row.returned);
    EXPECT_EQ(d.configs.size(), row.configs);
    EXPECT_EQ(d.commands.size(), row.commands);
    // A sample message of zeros holds no whole sample: it yields none.
    EXPECT_EQ(d.samples.size(), row.samples);
  }
  EXPECT_TRUE(log.Contains("Received protocol packet too short, pos=20, size=32, remaining=3"));
  EXPECT_TRUE(log.Contains("Exception parsing data (pos=0,qdpLen=2)"));
  EXPECT_TRUE(log.Contains("sampleIndex=1, pos=20"));
  // The walk's lines name the decoder, not the walk.
  size_t walkLines = 0;
  for (const auto& site : log.Sites()) {
    if (site.message.rfind("Received protocol packet too short", 0) != 0 &&
        site.message.rfind("Exception parsing data", 0) != 0) {
      continue;
    }
    ++walkLines;
    EXPECT_EQ(site.function, "velmora::DataProtocolHeader::parse");
  }
  EXPECT_EQ(walkLines, 2u);

  Decoded empty;
  const Bytes none = Hex("03 C1 02");
  EXPECT_EQ(ReceivePipeline::RunData(none, 2, 2, MessageOrigin::Record(kNode, kSn), t,
                                     empty.samples, empty.configs, empty.commands),
            2u);
  EXPECT_EQ(ReceivePipeline::RunData(none, 0, 9, MessageOrigin::Record(kNode, kSn), t,
                                     empty.samples, empty.configs, empty.commands),
            9u);
  EXPECT_TRUE(empty.samples.empty() && empty.configs.empty() && empty.commands.empty());
}

// ---- the message as a whole ----

class DataProtocolMessage : public ::testing::Test {
protected:
  explicit DataProtocolMessage(uint16_t rate = 200) {
    t.setVersion(kNode, test::versionReply(ServiceHardwareTypeID::Tarsyn3D));
    t.addConfig(kNode, test::motionNodeConfig(rate));
  }
  test::LogCapture log{3};
  TransformSample t{L"COM-payload", SourceKind::Serial};
};

TEST_F(DataProtocolMessage, SignalStrengthOnTheFirstSampleOnly) {
  t.addConfig(kNode, test::setOf({test::radio(2000, 40, 1)}));
  const Bytes payload = sampleMessage(kTriples, {triples(0), triples(1)});
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false);
  auto framing = std::make_shared<FrameEncapsulationHeader>(kSn);
  framing->hasRSSI = true;
  framing->rssi = -6000;
  headers[VelmoraProtocol::FEP] = framing;
  Decoded d;
  EXPECT_EQ(ReceivePipeline::RunData(payload, 0, payload.size(), OriginOf(headers), t, d.samples,
                                     d.configs, d.commands),
            payload.size());
  ASSERT_EQ(d.samples.size(), 2u);
  EXPECT_TRUE(d.samples[0].hasRssi);
  EXPECT_EQ(d.samples[0].rssi, -60.0);
  EXPECT_FALSE(d.samples[1].hasRssi);

  // Without the flag no sample gets one.
  framing->hasRSSI = false;
  Decoded plain;
  ReceivePipeline::RunData(payload, 0, payload.size(), OriginOf(headers), t, plain.samples,
                           plain.configs, plain.commands);
  ASSERT_FALSE(plain.samples.empty());
  EXPECT_FALSE(plain.samples[0].hasRssi);
}

// A stored message's decoding finds its addressing and frame headers
// through the cached headers' index; a map of the same headers gives the same
// samples, positions and log lines, whether a header is there, missing or of
// another class, on a new route or not.
TEST(DataProtocolCachedHeaders, DecodeAsTheirMapDoes) {
  struct Case {
    const char* name;
    bool addressing;         // an addressing header under its type
    bool framing;            // a frame header under its type
    bool strangeAddressing;  // a frame header under the addressing type
    bool routed;
    bool rssi;
  };
  const Case cases[] = {
      {"both, signal strength", true, true, false, false, true},
      {"both, no signal strength", true, true, false, false, false},
      {"both, routed", true, true, false, true, true},
      {"no frame header", true, false, false, false, false},
      {"no addressing", false, true, false, false, true},
      {"addressing of another class", false, true, true, false, true},
      {"no header", false, false, false, false, false},
  };
  const Bytes payload = sampleMessage(kTriples, {triples(0), triples(1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderMap map;
    CachedHeaders kept;
    const auto put = [&](VelmoraProtocol type, std::shared_ptr<SubProtocolHeader> header) {
      map[type] = header;
      kept.Slot(type) = std::move(header);
    };
    auto framing = std::make_shared<FrameEncapsulationHeader>(kSn);
    framing->hasRSSI = c.rssi;
    framing->rssi = -6000;
    if (c.addressing) {
      put(VelmoraProtocol::AP, std::make_shared<AddressingProtocolHeader>(kNode, 0, c.routed));
    }
    if (c.strangeAddressing) put(VelmoraProtocol::AP, framing);
    if (c.framing) put(VelmoraProtocol::FEP, framing);

    // One source name for both (it is in the log lines), one after the
    // other: the orientation engines of the name start afresh for each.
    const std::wstring name = L"COM-kept";
    const auto run = [&](auto&& originOf, std::vector<std::vector<std::string>>& lines,
                         TransformSample& t) {
      t.setVersion(kNode, test::versionReply(ServiceHardwareTypeID::Tarsyn3D));
      t.addConfig(kNode, test::motionNodeConfig(200));
      t.addConfig(kNode, test::setOf({test::radio(2000, 40, 1)}));
      removeOrientationAlgorithms(name);
      // Messages one after another, so the node's state moves on.
      std::vector<Decoded> out(3);
      for (uint32_t step = 0; step < out.size(); ++step) {
        framing->sn = kSn + 40 * step;
        test::LogCapture log{3};
        Decoded& d = out[step];
        d.pos = ReceivePipeline::RunData(payload, 0, payload.size(), originOf(), t, d.samples,
                                         d.configs, d.commands);
        lines.push_back(log.Messages());
      }
      removeOrientationAlgorithms(name);
      return out;
    };
    TransformSample byMap{name, SourceKind::Serial};
    TransformSample byIndex{name, SourceKind::Serial};
    std::vector<std::vector<std::string>> mapLines;
    std::vector<std::vector<std::string>> indexLines;
    const std::vector<Decoded> want = run([&] { return OriginOf(map); }, mapLines, byMap);
    const std::vector<Decoded> got = run([&] { return kept.Origin(); }, indexLines, byIndex);
    EXPECT_EQ(indexLines, mapLines);
    for (size_t step = 0; step < want.size(); ++step) {
      SCOPED_TRACE(step);
      const Decoded& a = want[step];
      const Decoded& b = got[step];
      EXPECT_EQ(b.pos, a.pos);
      EXPECT_EQ(b.configs.size(), a.configs.size());
      EXPECT_EQ(b.commands.size(), a.commands.size());
      ASSERT_EQ(b.samples.size(), a.samples.size());
      for (size_t i = 0; i < a.samples.size(); ++i) {
        const Sample& x = a.samples[i];
        const Sample& y = b.samples[i];
        EXPECT_EQ(y.seqNr, x.seqNr);
        EXPECT_EQ(std::bit_cast<uint64_t>(y.timestamp), std::bit_cast<uint64_t>(x.timestamp));
        EXPECT_EQ(y.lostSamples, x.lostSamples);
        EXPECT_EQ(y.hasRssi, x.hasRssi);
        EXPECT_EQ(y.rssi, x.rssi);
        EXPECT_EQ(y.hasAccelerometer, x.hasAccelerometer);
        EXPECT_EQ(y.accelerometer.x, x.accelerometer.x);
        EXPECT_EQ(y.hasQuaternion, x.hasQuaternion);
        EXPECT_EQ(y.quaternion.w, x.quaternion.w);
        EXPECT_EQ(y.status.size(), x.status.size());
      }
    }
    // The cases with both headers decode samples at all: the comparison is
    // not one of two empty results.
    if (c.addressing && c.framing) {
      EXPECT_GT(byIndex.getLastSn(kNode), 0u);
    }
  }
}

// One sample per frame of 40 slots: consecutive messages are 40 apart.
class SingleLoss : public DataProtocolMessage {
protected:
  SingleLoss() : DataProtocolMessage(50) {}
};

TEST_F(SingleLoss, OneLostSampleIsFilledALongerGapIsCounted) {
  t.enableInterpolation();
  ASSERT_EQ(decode(t, sampleMessage(kTriples, {triples(0)}), kNode, kSn).samples.size(), 1u);

  // One frame missing: the midpoint sample stands in for it.
  const Decoded one = decode(t, sampleMessage(kTriples, {triples(10)}), kNode, kSn + 80);
  ASSERT_EQ(one.samples.size(), 2u);
  const Sample& filled = one.samples[0];
  const Sample& got = one.samples[1];
  EXPECT_EQ(got.lostSamples, 0u);
  EXPECT_EQ(got.seqNr, kSn + 80);
  EXPECT_EQ(filled.seqNr, kSn + 40);
  EXPECT_TRUE(filled.hasAccelerometer);
  EXPECT_TRUE(filled.timeValid);
  EXPECT_NEAR(got.timestamp - filled.timestamp, 1.0 / 50, 1e-9);
  EXPECT_TRUE(log.Contains("Node 5, sample interpolated (sn=1040"));

  // Two frames missing: nothing inserted, the count stays.
  const Decoded two = decode(t, sampleMessage(kTriples, {triples(20)}), kNode, kSn + 200);
  ASSERT_EQ(two.samples.size(), 1u);
  EXPECT_EQ(two.samples[0].lostSamples, 2u);
}

TEST_F(SingleLoss, WithoutInterpolationTheLossIsOnlyCounted) {
  decode(t, sampleMessage(kTriples, {triples(0)}), kNode, kSn);
  const Decoded one = decode(t, sampleMessage(kTriples, {triples(10)}), kNode, kSn + 80);
  ASSERT_EQ(one.samples.size(), 1u);
  EXPECT_EQ(one.samples[0].lostSamples, 1u);
}

// What a message counts as received: empty sample messages count (or stand
// for a sample of their own when the node sends them to keep its grid), and
// a status message of a node that does not transmit data is neither a loss
// nor a short message.
TEST(DataProtocolCounting, EmptyAndStatusMessages) {
  test::LogCapture log{3};
  const Bytes empty = sampleMessage(kTriples, {});
  const Bytes three = sampleMessage(kTriples, {triples(0), triples(1), triples(2)});
  const Bytes status = sampleMessage({3}, {{0x02, 0xE4}});
  struct Row {
    const char* what;
    bool zeroPackets;
    bool transmit;
    Bytes payload;
    size_t samples;
    bool mismatch;  // "sampleCount mismatch" logged
    bool lost;      // the first sample counts the two frames missed
  };
  const std::vector<Row> rows{
      {"an empty message counts as received", false, true, concat({three, empty}), 3, false, true},
      {"three alone are one short", false, true, three, 3, true, true},
      {"an empty message stands for a sample", true, true, concat({three, empty}), 4, false, true},
      {"a status message of a node that does not transmit", false, false, status, 1, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransformSample t(L"counting", SourceKind::Serial);
    t.setVersion(kNode, test::versionReply(ServiceHardwareTypeID::Tarsyn3D));
    t.addConfig(kNode, test::motionNodeConfig(200));
    auto global = test::globalSampling(200);
    global->transmitEnable = row.transmit;
    t.addConfig(kNode, test::setOf({global}));
    decode(t, concat({three, sampleMessage(kTriples, {triples(3)})}), kNode, kSn);
    // Whether a node keeps its grid with empty messages comes with its
    // timing (a node whose channels all run at the full rate never does).
    TimingInfo timing = t.getTimingInfo(kNode);
    ASSERT_TRUE(timing.valid);
    timing.zeroPackets = row.zeroPackets;
    t.storeTimingInfo(kNode, timing);
    log.Clear();

    const Decoded d = decode(t, row.payload, kNode, kSn + 120);  // two frames missed
    ASSERT_EQ(d.samples.size(), row.samples);
    EXPECT_EQ(log.Contains("sampleCount mismatch"), row.mismatch);
    EXPECT_EQ(d.samples.front().lostSamples > 0, row.lost);
    if (row.samples == 4) {
      const Sample& placeholder = d.samples.back();
      EXPECT_EQ(placeholder.seqNr, kSn + 120);
      EXPECT_FALSE(placeholder.hasAccelerometer);
      EXPECT_EQ(placeholder.index, 3u);
    }
  }
}

// ---- orientation ----

std::shared_ptr<TripleAxisConfig> triple(
    uint8_t id, bool sampling, bool transmit,
    AxisConfigDescriptorType kind = AxisConfigDescriptorType::Configuration) {
  auto d = test::tripleAxis(id, 0, 4);
  d->enableSampling = sampling;
  d->enableTransmit = transmit;
  if (kind != AxisConfigDescriptorType::Configuration) {
    d = std::make_shared<TripleAxisConfig>(
        L"TripleAxisConfig --headerRevision=1 --descriptorType=" +
        std::to_wstring(static_cast<int>(kind)) + L" --sensorID=" + std::to_wstring(id));
  }
  return d;
}

template <class Legacy>
std::shared_ptr<Legacy> legacy(bool sampling, bool transmit) {
  auto r = std::make_shared<Legacy>();
  r->enableSampling = sampling;
  r->enableTransmit = transmit;
  return r;
}

VelmoraConfig configOf(std::vector<std::shared_ptr<AxisConfig>> triples,
                       std::vector<std::shared_ptr<AbstractConfig>> records = {}) {
  VelmoraConfig c;
  if (!triples.empty()) c.AddConfig(test::axisBlock(ConfigType::TripleAxisConfig, triples));
  for (const auto& r : records) c.AddConfig(r);
  return c;
}

TEST(OrientationSensorChoice, ByConfiguration) {
  constexpr uint8_t off = OrientationSensorChoice::kOff;
  constexpr uint8_t leg = OrientationSensorChoice::kLegacy;
  constexpr uint8_t keep = OrientationSensorChoice::kUnchanged;
  struct Row {
    const char* what;
    VelmoraConfig config;
    OrientationSensorChoice expected;
  };
  const std::vector<Row> rows{
      {"nothing about the sensors", configOf({}, {test::globalSampling(100)}), {keep, keep, keep}},
      {"the usual motion node",
       configOf({triple(0, true, true), triple(1, true, true), triple(2, true, true)}),
       {0, 2, 1}},
      {"second IDs",
       configOf({triple(5, true, true), triple(7, true, true), triple(6, true, true)}),
       {5, 7, 6}},
      {"third IDs", configOf({triple(8, true, true), triple(9, true, true)}), {8, keep, 9}},
      {"the first ID found wins",
       configOf({triple(8, true, true), triple(5, true, true)}),
       {5, keep, keep}},
      {"only the first ID found is judged",
       configOf({triple(0, true, false), triple(5, true, true)}),
       {off, keep, keep}},
      {"not sampling", configOf({triple(1, false, true)}), {keep, keep, off}},
      {"a capability descriptor is no configuration",
       configOf({triple(0, true, true, AxisConfigDescriptorType::Capability)}),
       {keep, keep, keep}},
      {"legacy records",
       configOf({}, {legacy<AccelConfig>(true, true), legacy<CompassConfig>(true, false),
                     legacy<GyroConfig>(false, true)}),
       {leg, off, off}},
      {"extended accelerometer record",
       configOf({}, {legacy<AccelConfigExt>(true, true)}),
       {leg, keep, keep}},
      {"the plain record before the extended one",
       configOf({}, {legacy<AccelConfig>(false, true), legacy<AccelConfigExt>(true, true)}),
       {off, keep, keep}},
      {"three-axis before legacy",
       configOf({triple(0, true, true)}, {legacy<AccelConfig>(false, false)}),
       {0, keep, keep}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const OrientationSensorChoice c = OrientationSensorChoice::Of(row.config);
    EXPECT_EQ(c.accelerometer, row.expected.accelerometer);
    EXPECT_EQ(c.compass, row.expected.compass);
    EXPECT_EQ(c.gyroscope, row.expected.gyroscope);
  }
}

TEST_F(DataProtocolMessage, SamplesGetTheEnginesOrientation) {
  const Bytes payload = sampleMessage(kTriples, {triples(0), triples(1)});
  {
    OrientationOn on(true);
    const Decoded d = decode(t, payload, kNode, kSn);
    ASSERT_EQ(d.samples.size(), 2u);
    for (const Sample& s : d.samples) {
      EXPECT_TRUE(s.hasQuaternion);
      EXPECT_TRUE(s.hasEuler);
    }
  }
  OrientationOn off(false);
  const Decoded d = decode(t, payload, kNode, kSn + 40);
  ASSERT_EQ(d.samples.size(), 2u);
  EXPECT_FALSE(d.samples[0].hasQuaternion);
  EXPECT_FALSE(d.samples[0].hasEuler);
  removeOrientationAlgorithms(L"COM-payload");
}

// The engine follows the sensors each configuration switches: with the
// gyroscope off, a sample without gyroscope values re-levels the engine from
// the accelerometer; with it on, the engine waits for gyroscope values. A
// configuration that says nothing about the gyroscope keeps the last choice.
TEST(DataProtocolOrientation, ConfigurationsSwitchTheEnginesSensors) {
  test::LogCapture log{0};
  OrientationOn on(true);
  VelmoraConfig gyroOff;
  gyroOff.AddConfig(test::axisBlock(ConfigType::TripleAxisConfig,
                                    {triple(0, true, true), triple(1, true, false)}));
  VelmoraConfig gyroOn;
  gyroOn.AddConfig(test::axisBlock(ConfigType::TripleAxisConfig,
                                   {triple(0, true, true), triple(1, true, true)}));
  VelmoraConfig silent;  // accelerometer only
  silent.AddConfig(test::axisBlock(ConfigType::TripleAxisConfig, {triple(0, true, true)}));

  Sample tilted;  // on its side, no gyroscope values
  tilted.SetTimestamp(1.0, true);
  tilted.SetAccelerometer(9.81, 0.0, 0.0);
  const auto after = [&](const std::wstring& source,
                         const std::vector<const VelmoraConfig*>& sets) {
    removeOrientationAlgorithms(source);
    TransformSample t(source, SourceKind::Serial);
    for (const VelmoraConfig* set : sets) {
      const Decoded d = decode(t, set->GetBytes());
      EXPECT_EQ(d.configs.size(), 1u);
    }
    const auto engine = getOrientationAlgorithm(source, kNode, false);
    EXPECT_NE(engine, nullptr);
    const Quaternion q = engine ? engine->update(tilted) : Quaternion();
    removeOrientationAlgorithms(source);
    return q;
  };
  const auto same = [](const Quaternion& a, const Quaternion& b) {
    return std::fabs(a.w - b.w) < 1e-9 && std::fabs(a.x - b.x) < 1e-9 &&
           std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
  };
  const Quaternion off = after(L"gyro-off", {&gyroOff});
  const Quaternion onQ = after(L"gyro-on", {&gyroOn});
  EXPECT_FALSE(same(off, onQ));
  EXPECT_TRUE(same(after(L"gyro-kept", {&gyroOff, &silent}), off));
  EXPECT_TRUE(same(after(L"gyro-back", {&gyroOff, &gyroOn}), onQ));
}

// ---- command responses ----

const Bytes kFlashCheckResponse = Hex("04 E2 02 01");
const Bytes kFlashCheckRequest = Hex("03 C2 02");
const Bytes kLoggingStartResponse = Hex("04 E3 01 01");
const Bytes kLoggingStartRequest = Hex("03 C3 01");

// Flash and logging answers are no business of the decoder: they stay in the
// message's commands, beside the requests, for the source's subscribers
// (CommandAnswerListenerTest follows them there).
TEST_F(DataProtocolMessage, FlashAndLoggingResponsesStayInTheCommands) {
  const Bytes payload = concat({kFlashCheckRequest, kLoggingStartResponse, kFlashCheckResponse,
                                kLoggingStartRequest, sampleMessage(kTriples, {triples(0)})});
  const Decoded d = decode(t, payload);
  ASSERT_EQ(d.commands.size(), 4u);
  EXPECT_EQ(d.samples.size(), 1u);
  const struct {
    VelmoraCommandGroups group;
    uint32_t type;
    bool response;
  } expected[] = {{VelmoraCommandGroups::Flash, 2, false},
                  {VelmoraCommandGroups::Logging, 1, true},
                  {VelmoraCommandGroups::Flash, 2, true},
                  {VelmoraCommandGroups::Logging, 1, false}};
  for (size_t i = 0; i < d.commands.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.commands[i].GetGroup(), expected[i].group);
    EXPECT_EQ(d.commands[i].GetType(), expected[i].type);
    EXPECT_EQ(d.commands[i].GetIsResponse(), expected[i].response);
  }
  EXPECT_FALSE(log.Contains("command response not handled"));
}

TEST_F(DataProtocolMessage, ValidStatusResponsesUpdateTheNodeStatus) {
  struct Row {
    const char* what;
    Bytes response;
    bool updates;
    double volts;
  };
  const Row rows[] = {
      {"measurement layout", Hex("05 E1 0F 03 20"), true, 4.0},
      {"legacy layout", Hex("06 E1 08 C8 32 78"), true, -1.0},
      {"zero temperature is invalid", Hex("05 E1 0F 20 00"), false, 0.0},
      {"a status request is no response", Hex("03 C1 0F"), false, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransformSample fresh(L"status", SourceKind::Serial);
    const Decoded d = decode(fresh, row.response);
    EXPECT_EQ(d.commands.size(), 1u);
    EXPECT_TRUE(d.samples.empty());
    const auto battery = fresh.getBatteryState(kNode);
    ASSERT_EQ(battery.has_value(), row.updates);
    if (row.updates && row.volts > 0) {
      EXPECT_NEAR(battery->batteryVoltage, row.volts, 1e-9);
    }
  }
}

TEST_F(DataProtocolMessage, TriggerEventsBecomeIoSamples) {
  const auto trigger = [](uint32_t frame) {
    auto r = std::make_shared<IOConfigTriggerOutputForceResponse>(
        L"--modeID=4 --messageID=0 --ioID=2 --frameNumber=" + std::to_wstring(frame));
    return commandBytes(r);
  };
  struct Row {
    const char* what;
    Bytes payload;
    bool sample;
    uint32_t io;
    uint32_t frame;
  };
  const std::vector<Row> rows{
      {"trigger input", triggerInput(3, 100, 0.25F), true, 3, 100},
      {"trigger input at frame 0", triggerInput(3, 0, 0.25F), false, 0, 0},
      {"trigger output forced", trigger(120), true, 2, 120},
      {"trigger output forced at frame 0", trigger(0), false, 0, 0},
      {"an output-write response is no event", Hex("06 E5 04 06 00 01"), false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Decoded d =
        decode(t, concat({sampleMessage(kTriples, {triples(0)}), row.payload}), kNode, kSn);
    EXPECT_EQ(d.commands.size(), 1u);
    ASSERT_EQ(d.samples.size(), row.sample ? 2u : 1u);
    EXPECT_TRUE(d.samples.front().io.empty());
    if (!row.sample) continue;
    const Sample& io = d.samples.back();
    EXPECT_EQ(io.seqNr, row.frame);
    EXPECT_EQ(io.slot, 0u);
    EXPECT_EQ(io.index, 0u);
    ASSERT_EQ(io.io.size(), 1u);
    EXPECT_EQ(io.io.at(row.io), 1.0);
    EXPECT_FALSE(io.hasAccelerometer);
  }

  // The phase shift is the time within the frame.
  TransformSample a(L"phase-a", SourceKind::Serial);
  TransformSample b(L"phase-b", SourceKind::Serial);
  for (TransformSample* x : {&a, &b}) x->addConfig(kNode, test::motionNodeConfig(200));
  const Decoded at = decode(a, triggerInput(1, 100, 0.25F));
  const Decoded start = decode(b, triggerInput(1, 100, 0.0F));
  ASSERT_EQ(at.samples.size(), 1u);
  ASSERT_EQ(start.samples.size(), 1u);
  EXPECT_NEAR(at.samples[0].timestamp - start.samples[0].timestamp, 0.25, 1e-6);
  EXPECT_GT(start.samples[0].timestamp, 0.0);
}

Bytes inputRead(uint8_t value) { return concat({Hex("06 E5 01 05 00"), {value}}); }

// The frame of an input read is the next frame boundary after the highest
// last sequence number over the source's nodes.
TEST(DataProtocolInputRead, FrameAndValue) {
  test::LogCapture log{0};
  struct Row {
    const char* what;
    uint32_t lastSn;
    uint8_t state;
    uint32_t frame;
    double value;
  };
  const Row rows[] = {
      {"inside a frame", 41, 0x01, 48, 1.0},
      {"on a boundary: one whole frame on", 40, 0x00, 48, 0.0},
      {"error state", 43, 0xFF, 48, 255.0},
      {"high in a frame", 47, 0x01, 48, 1.0},
  };
  constexpr uint32_t kSlotless = 9;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransformSample t(L"inputs", SourceKind::Serial);
    t.addConfig(kNode, test::setOf({test::radio(2000, 8), test::globalSampling(200)}));
    ASSERT_EQ(t.getTimingInfo(kNode).nSlots, 8u);
    t.getTimingSettings(kNode, 1, row.lastSn);
    // A node without slots (a gateway) has no frames: it does not count,
    // however high its sequence number.
    t.addConfig(kSlotless, test::setOf({test::globalSampling(200)}));
    TimingInfo slotless;
    slotless.valid = true;
    slotless.nSlots = 0;
    t.storeTimingInfo(kSlotless, slotless);
    t.getTimingSettings(kSlotless, 1, 5000);
    ASSERT_EQ(t.getLastSn(kSlotless), 5000u);

    const Decoded d = decode(t, inputRead(row.state), kNode, 0);
    ASSERT_EQ(d.samples.size(), 1u);
    EXPECT_EQ(d.samples[0].seqNr, row.frame);
    ASSERT_EQ(d.samples[0].io.count(1), 1u);
    EXPECT_EQ(d.samples[0].io.at(1), row.value);
  }

  // No node to go by: frame 0, no sample.
  TransformSample empty(L"inputs-none", SourceKind::Serial);
  const Decoded d = decode(empty, inputRead(1), kNode, 0);
  EXPECT_EQ(d.commands.size(), 1u);
  EXPECT_TRUE(d.samples.empty());
}

// ---- mutated payloads with every kind of response ----

TEST(DataProtocolParseMutation, MutatedPayloadsWithResponses) {
  test::LogCapture log{0};
  TransformSample t(L"COM-mutation", SourceKind::Serial);
  t.setVersion(kNode, test::versionReply(ServiceHardwareTypeID::Tarsyn3D));
  t.addConfig(kNode, test::motionNodeConfig(200));
  t.enableInterpolation();
  VelmoraConfig set;
  set.AddConfig(test::axisBlock(ConfigType::TripleAxisConfig,
                                {triple(0, true, true), triple(2, false, true)}));
  const Bytes valid = concat({sampleMessage(kTriples, {triples(0), triples(1)}), set.GetBytes(),
                              kFlashCheckResponse, kLoggingStartResponse, Hex("05 E1 0F 03 20"),
                              triggerInput(2, 100, 0.5F), inputRead(1)});
  {
    const Decoded d = decode(t, valid);
    EXPECT_EQ(d.pos, valid.size());
    EXPECT_EQ(d.samples.size(), 4u);  // two decoded, two I/O samples
    EXPECT_EQ(d.commands.size(), 5u);
  }
  uint32_t sn = kSn;
  size_t ioSamples = 0;
  size_t flashAnswers = 0;
  const auto stats = test::MutateAndParse(valid, [&](const uint8_t* p, size_t n) {
    const Bytes payload(p, p + n);
    const Decoded d = decode(t, payload, kNode, sn += 40);
    EXPECT_LE(d.pos, n);
    for (const Sample& s : d.samples) ioSamples += s.io.size();
    for (const VelmoraCommands& c : d.commands) {
      flashAnswers += c.GetCommand() && c.GetCommand()->IsResponse() &&
                      c.GetGroup() == VelmoraCommandGroups::Flash;
    }
  });
  EXPECT_EQ(stats.rejected, 0u);  // the decoder never throws
  EXPECT_GT(ioSamples, stats.runs / 2);
  EXPECT_GT(flashAnswers, stats.runs / 4);  // most mutations leave it intact
  removeOrientationAlgorithms(L"COM-mutation");
}

}  // namespace data_protocol_parse_test
}  // namespace velmora
