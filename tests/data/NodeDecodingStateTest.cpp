// The node state decoding reads (TransformSample::decodingState): it is kept
// from message to message of a node, so every store it is taken from must
// reach the next message once it changed, on the decoding thread or on
// another one, and a transformer never gets another one's state.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "data/MessageOrigin.h"
#include "data/NodeDecodingState.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "io/ReceivePipeline.h"
#include "io/headers/APHeader.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/FEPHeader.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace node_decoding_state_test {

using Bytes = std::vector<uint8_t>;
using test::concat;
using test::sampleMessage;
using test::words;

constexpr uint32_t kNode = 5;
constexpr uint32_t kSn = 1000;
constexpr uint64_t kSerial = 0xD0C0DE05;
constexpr int16_t kRssi = -6000;

// A legacy accelerometer record: 1 g is 1024 counts, or 340 with the other
// range.
std::shared_ptr<VelmoraConfig> accelerometer(bool otherRange) {
  auto accel = std::make_shared<AccelConfig>();
  accel->hardwareScale0 = otherRange;
  return test::setOf({accel});
}

std::shared_ptr<VelmoraConfig> receiver(const std::function<void(GPSConfiguration&)>& enable) {
  auto gps = std::make_shared<GPSConfiguration>();
  gps->samplingChannel = 9;
  gps->instanceMask = 1;
  gps->enableUTC = gps->enableLatLon = gps->enableAltEllipsoid = gps->enableAltMSL = false;
  gps->enableSOG = gps->enableCOG = gps->enableSvsInFix = gps->enableHDOP = false;
  gps->enableEHPE = gps->enableEVPE = gps->enableETE = gps->enableEHVE = false;
  enable(*gps);
  auto other = std::make_shared<OtherAxisConfig>(GPSConfiguration::kSensorID, 1, 0);
  other->specificSensorSettings = gps;
  return test::setOf({test::axisBlock(ConfigType::OtherAxisConfig, {other})});
}

Channel custom16(double factor) {
  Channel c(16, 1, ConfigType::Custom);
  c.conversionFactors = {factor};
  return c;
}

Bytes motionMessage() {
  std::vector<Bytes> samples;
  for (int i = 0; i < 4; ++i) samples.push_back(test::motionSample(i, 3850));
  return sampleMessage(test::motionChannels(), samples);
}

class NodeDecodingStateTest : public ::testing::Test {
protected:
  void TearDown() override { TransformSample::removeCustomChannel(kSerial, -1); }

  // A motion node of known identity, timing valid from its first message.
  // Without `motion` the node has no records (its channels 0 to 2 are the
  // legacy ones).
  void Fresh(uint16_t rate = 200, bool motion = true) {
    t = std::make_unique<TransformSample>(L"COM-state", SourceKind::Serial);
    t->setSerialNr(kNode, test::serialReply(kSerial));
    t->setVersion(kNode, test::versionReply(ServiceHardwareTypeID::TarsynMini));
    if (motion) t->addConfig(kNode, test::motionNodeConfig(rate));
    TransformSample::removeCustomChannel(kSerial, -1);
  }

  // The message as a link receives it: addressing, and a frame header with
  // its sequence number and signal strength.
  std::vector<Sample> Decode(const Bytes& payload, uint32_t sn, TransformSample* on = nullptr) {
    HeaderMap headers;
    headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false);
    auto framing = std::make_shared<FrameEncapsulationHeader>(sn);
    framing->hasRSSI = true;
    framing->rssi = kRssi;
    headers[VelmoraProtocol::FEP] = framing;
    std::vector<Sample> samples;
    std::vector<VelmoraConfig> configs;
    std::vector<VelmoraCommands> commands;
    ReceivePipeline::RunData(payload, 0, payload.size(), OriginOf(headers), on ? *on : *t, samples,
                             configs, commands);
    return samples;
  }

  std::unique_ptr<TransformSample> t;
};

TEST_F(NodeDecodingStateTest, AStoreChangedBetweenTwoMessagesReachesTheSecond) {
  const Bytes legacy = sampleMessage({0}, {words({1024, 0, -1024})});
  const Bytes customWord = sampleMessage({20}, {words({77})});
  // Flags, then eight bytes: the UTC part (2024-03-17 13:45:30.5) or the
  // position, as the record says.
  const Bytes gpsRecord =
      sampleMessage({9}, {{0x03, 0x07, 0xE8, 0x03, 0x11, 0x0D, 0x2D, 0x77, 0x24}});
  struct Row {
    const char* what;
    std::function<void()> setUp;
    Bytes message;
    std::function<void(const std::vector<Sample>&)> before;
    std::function<void()> change;
    std::function<void(const std::vector<Sample>&)> after;
    bool motion = true;  // a motion node's records first
  };
  double firstTime = 0;
  const Row rows[] = {
      {"a legacy record's range", [&] { t->addConfig(kNode, accelerometer(false)); }, legacy,
       [](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 1u);
         EXPECT_DOUBLE_EQ(s[0].accelerometer.x, 9.80665);
       },
       [&] { t->addConfig(kNode, accelerometer(true)); },
       [](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 1u);
         EXPECT_DOUBLE_EQ(s[0].accelerometer.x, 1024 * 9.80665 / 340);
         EXPECT_DOUBLE_EQ(s[0].accelerometer.z, -1024 * 9.80665 / 340);
       },
       false},
      {"a custom channel's layout",
       [] { TransformSample::addCustomChannel(kSerial, 20, custom16(1)); }, customWord,
       [](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0].custom.at(20), (std::vector<double>{77}));
       },
       [] { TransformSample::addCustomChannel(kSerial, 20, custom16(2)); },
       [](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0].custom.at(20), (std::vector<double>{154}));
       }},
      {"the GPS receiver's record",
       [&] { t->addConfig(kNode, receiver([](GPSConfiguration& g) { g.enableLatLon = true; })); },
       gpsRecord,
       [](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 1u);
         ASSERT_TRUE(s[0].gps);
         EXPECT_TRUE(s[0].gps->hasLatLon);
         EXPECT_FALSE(s[0].gps->hasUtc);
       },
       [&] { t->addConfig(kNode, receiver([](GPSConfiguration& g) { g.enableUTC = true; })); },
       [](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 1u);
         ASSERT_TRUE(s[0].gps);
         EXPECT_FALSE(s[0].gps->hasLatLon);
         ASSERT_TRUE(s[0].gps->hasUtc);
         EXPECT_EQ(s[0].gps->year, 2024);
         EXPECT_DOUBLE_EQ(s[0].gps->second, 30.5);
       }},
      {"the radio version, once the cached one is dropped", [] {}, motionMessage(),
       [](const std::vector<Sample>& s) {
         ASSERT_FALSE(s.empty());
         EXPECT_EQ(s[0].rssi, -60.0);  // hundredths of dBm
       },
       [&] {
         t->addConfig(kNode, test::setOf({test::radio(2000, 40, 0)}));
         t->clearCachedInfo(kNode);
       },
       [](const std::vector<Sample>& s) {
         ASSERT_FALSE(s.empty());
         EXPECT_EQ(s[0].rssi, kRssi - 40.0);
       }},
      {"a timing stored for the node", [] {}, motionMessage(),
       [&](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 4u);
         ASSERT_TRUE(s[0].timeValid);
         firstTime = s[0].timestamp;
       },
       [&] {
         TimingInfo moved = t->getTimingInfo(kNode);
         ASSERT_TRUE(moved.valid);
         moved.sampleOffset += 1.0;
         t->storeTimingInfo(kNode, moved);
       },
       [&](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 4u);
         // One frame of 40 slots at 2000 Hz later, and the second moved.
         EXPECT_NEAR(s[0].timestamp - firstTime, 1.02, 1e-9);
       }},
      {"the frame-counter flag", [] {}, motionMessage(),
       [](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 4u);
         EXPECT_EQ(s[0].slot, (kSn + 40) % 40);
       },
       [&] { t->setFrameCounter(kNode, true); },
       [](const std::vector<Sample>& s) {
         ASSERT_EQ(s.size(), 4u);
         EXPECT_EQ(s[0].slot, 1u);  // counted frames have no slot
         // A counted frame's time is its number over the rate.
         EXPECT_NEAR(s[0].timestamp, (kSn + 80) / 200.0, 0.01);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fresh(200, row.motion);
    row.setUp();
    // The second message finds what the first one had the stores build
    // (timing, radio version) in the state it keeps.
    Decode(row.message, kSn);
    row.before(Decode(row.message, kSn + 40));
    row.change();
    row.after(Decode(row.message, kSn + 80));
  }
}

TEST_F(NodeDecodingStateTest, InterpolationSwitchedOnFillsTheNextSingleGap) {
  Fresh(50);  // one sample per frame of 40 slots
  const Bytes message = sampleMessage(test::motionChannels(), {test::motionSample(0, 3850)});
  ASSERT_EQ(Decode(message, kSn).size(), 1u);
  const std::vector<Sample> unfilled = Decode(message, kSn + 80);  // one frame lost
  ASSERT_EQ(unfilled.size(), 1u);
  EXPECT_EQ(unfilled[0].lostSamples, 1u);
  t->enableInterpolation();
  ASSERT_EQ(Decode(message, kSn + 120).size(), 1u);  // kept as the last sample
  const std::vector<Sample> filled = Decode(message, kSn + 200);
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_EQ(filled[0].seqNr, kSn + 160);
  EXPECT_EQ(filled[1].lostSamples, 0u);
}

// What the receive road writes per message (the node's last sequence number
// and time, its battery state) sits in one slot per node that the decoding
// state names: every other writer of those values, and forgetting the node,
// reach the same slot, so the next message sees them. Each row skips one
// frame after its change, which a slot left as it was counts as four lost
// samples.
TEST_F(NodeDecodingStateTest, EveryWriterOfTheReceiveSlotReachesTheNextMessage) {
  struct Row {
    const char* what;
    std::function<void()> change;
    uint32_t lost;   // counted before the next message's first sample
    size_t history;  // battery estimates kept after it
  };
  const Bytes message = motionMessage();
  // The motion node reports four values every 10 s: a history of one
  // estimate. The battery alone every second keeps 45.
  auto longHistory = std::make_shared<StatusConfig>();
  longHistory->statusVersion = 1;
  longHistory->interval = 1;
  longHistory->enablePowerConsumption = false;
  longHistory->enablePowerInput = false;
  longHistory->enableTemperature = false;
  const Row rows[] = {
      {"nothing: the slot keeps the last time", [] {}, 4, 1},
      {"the node forgotten",
       [&] {
         t->clearNodeIDs(kNode, false);
         t->setSerialNr(kNode, test::serialReply(kSerial));
         t->setVersion(kNode, test::versionReply(ServiceHardwareTypeID::TarsynMini));
         t->addConfig(kNode, test::motionNodeConfig(200));
       },
       0, 1},
      {"an event timed later on another road",
       [&] {
         Sample event;
         t->setTime(kNode, event, 0, 1.0e6F);
       },
       0, 1},
      {"the skipped frame stamped by the node's own calls",
       [&] {
         std::vector<Sample> skipped(4);
         for (uint32_t i = 0; i < 4; ++i) skipped[i].index = i;
         const TimingSettings s = t->getTimingSettings(kNode, 4, kSn + 80);
         t->setTimeAndLost(kNode, skipped, s, true);
       },
       0, 1},
      // The one estimate kept, then one for each of the message's samples.
      {"a longer battery history", [&] { t->addConfig(kNode, test::setOf({longHistory})); }, 4, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fresh();
    Decode(message, kSn);
    Decode(message, kSn + 40);
    row.change();
    const std::vector<Sample> next = Decode(message, kSn + 120);
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[0].lostSamples, row.lost);
    EXPECT_EQ(t->getLastSn(kNode), kSn + 120);
    EXPECT_EQ(t->getLatestTimestamp(), std::max(next.back().timestamp, 0.0));
    const std::optional<BatteryState> battery = t->getBatteryState(kNode);
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->history.size(), row.history);
    EXPECT_TRUE(next[0].status.contains(9));  // the percentage from that history
  }
}

// The calls that take the node (the facade's, a test's data path, the rare
// stages) read this thread's cached state while it is up to date, as a message
// does: each change after a message reaches them.
TEST_F(NodeDecodingStateTest, CallsTakingTheNodeSeeEveryChangeAfterAMessage) {
  // A battery reading of 3.9 V without power input: 64 % on the curve of
  // most models, 66 % on the V family's.
  const auto batteryPercentage = [&] {
    std::vector<Sample> one(1);
    one[0].SetStatusValue(0, StatusValue(1, 3.9, 780));
    one[0].SetStatusValue(4, StatusValue(1, 0.0, 0));
    t->updateNodeStatus(kNode, one);
    return one[0].status.at(9).raw;
  };
  struct Row {
    const char* what;
    std::function<void()> change;
    std::function<void()> check;
    std::function<void()> before = [] {};  // what holds before the change
  };
  double offset = 0;
  const Row rows[] = {
      {"a timing stored",
       [&] {
         TimingInfo moved = t->getTimingInfo(kNode);
         offset = moved.sampleOffset + 1.0;
         moved.sampleOffset = offset;
         t->storeTimingInfo(kNode, moved);
       },
       [&] { EXPECT_EQ(t->getTimingInfo(kNode).sampleOffset, offset); }},
      {"the radio version, once the cached one is dropped",
       [&] {
         t->addConfig(kNode, test::setOf({test::radio(2000, 40, 0)}));
         t->clearCachedInfo(kNode);
       },
       [&] {
         Sample s;
         t->setRssi(kNode, kRssi, s);
         EXPECT_EQ(s.rssi, kRssi - 40.0);
       }},
      {"the frame-counter flag", [&] { t->setFrameCounter(kNode, true); },
       [&] {
         const uint32_t sn = kSn + 400;
         const TimingSettings s = t->getTimingSettings(kNode, 4, sn, t->getTimingInfo(kNode));
         EXPECT_DOUBLE_EQ(s.snTime, sn / 200.0);  // a counted frame over the rate
         EXPECT_EQ(t->getLastSn(kNode), sn);
       }},
      {"the node forgotten",
       [&] {
         t->clearNodeIDs(kNode, false);
         t->addConfig(kNode, test::motionNodeConfig(200));
       },
       [&] {
         std::vector<Sample> later(1);
         TimingSettings s;
         s.rate = 200;
         s.snTime = 100.0;  // far past the last sample before
         t->setTimeAndLost(kNode, later, s, true);
         EXPECT_EQ(later[0].lostSamples, 0u);
         EXPECT_EQ(t->getLatestTimestamp(), 100.0);
       }},
      {"the node's model",
       [&] { t->setVersion(kNode, test::versionReply(ServiceHardwareTypeID::TarsynV)); },
       [&] { EXPECT_EQ(batteryPercentage(), 66u); }, [&] { EXPECT_EQ(batteryPercentage(), 64u); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fresh();
    Decode(motionMessage(), kSn);
    Decode(motionMessage(), kSn + 40);
    row.before();
    row.change();
    row.check();
  }
}

// A thread keeps the states of many nodes and transformers in one table,
// which starts afresh once it holds as many as it may: each node still gets
// its own state, before and after, and a change still reaches it.
TEST_F(NodeDecodingStateTest, ManyNodesKeepTheirOwnStatesPastTheTablesRestart) {
  Fresh();
  TransformSample other(L"COM-other", SourceKind::Serial);
  constexpr uint32_t kNodes = 1500;  // more than a thread keeps
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (uint32_t node = 1; node <= kNodes; ++node) {
      ASSERT_EQ(t->messageDecodingState(node).node, node);
      ASSERT_EQ(other.decodingState(node)->sourceName, L"COM-other");
    }
  }
  const Bytes legacy = sampleMessage({0}, {words({1024, 0, 0})});
  for (const bool otherRange : {false, true}) {
    t->addConfig(kNode + 1, accelerometer(otherRange));
    HeaderMap headers;
    headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode + 1, 0, false);
    headers[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(kSn);
    std::vector<Sample> samples;
    std::vector<VelmoraConfig> configs;
    std::vector<VelmoraCommands> commands;
    ReceivePipeline::RunData(legacy, 0, legacy.size(), OriginOf(headers), *t, samples, configs,
                             commands);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_DOUBLE_EQ(samples[0].accelerometer.x, otherRange ? 1024 * 9.80665 / 340 : 9.80665);
  }
}

// A transformer made where a destroyed one was gets its own node state, not
// the one this thread kept for the old one.
TEST_F(NodeDecodingStateTest, ANewTransformerAtTheSameAddressGetsItsOwnState) {
  alignas(TransformSample) unsigned char storage[sizeof(TransformSample)];
  const Bytes legacy = sampleMessage({0}, {words({1024, 0, 0})});
  const bool ranges[] = {false, true};
  for (const bool otherRange : ranges) {
    SCOPED_TRACE(otherRange);
    auto* at = new (storage) TransformSample(L"COM-reused", SourceKind::Serial);
    at->addConfig(kNode, accelerometer(otherRange));
    const std::vector<Sample> s = Decode(legacy, kSn, at);
    at->~TransformSample();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_DOUBLE_EQ(s[0].accelerometer.x, otherRange ? 1024 * 9.80665 / 340 : 9.80665);
  }
}

// A configuration answer is merged on the listener thread while the receive
// thread decodes: the message decoded after the merge has returned is scaled
// by the merged record, whatever the receive thread kept.
TEST(NodeDecodingStateConcurrent, AConfigurationMergedElsewhereReachesTheNextMessage) {
  TransformSample t(L"COM-threads", SourceKind::Serial);
  t.addConfig(kNode, accelerometer(false));
  const Bytes legacy = sampleMessage({0}, {words({1024, 0, 0})});
  constexpr int kRounds = 50;
  std::barrier step(2);
  std::vector<double> seen;
  std::thread receive([&] {
    std::vector<Sample> samples;
    std::vector<VelmoraConfig> configs;
    std::vector<VelmoraCommands> commands;
    for (int round = 0; round < kRounds; ++round) {
      for (int m = 0; m < 3; ++m) {
        samples.clear();
        ReceivePipeline::RunData(legacy, 0, legacy.size(),
                                 MessageOrigin::Record(kNode, kSn + 40 * (3 * round + m)), t,
                                 samples, configs, commands);
        seen.push_back(samples.empty() ? 0.0 : samples[0].accelerometer.x);
      }
      step.arrive_and_wait();  // the listener merges
      step.arrive_and_wait();  // merged
    }
  });
  std::thread listener([&] {
    for (int round = 0; round < kRounds; ++round) {
      step.arrive_and_wait();
      t.addConfig(kNode, accelerometer(round % 2 == 0));
      step.arrive_and_wait();
    }
  });
  receive.join();
  listener.join();
  ASSERT_EQ(seen.size(), static_cast<size_t>(3 * kRounds));
  for (int round = 0; round < kRounds; ++round) {
    // Round 0 before any merge, then the record of the merge before it.
    const bool otherRange = round > 0 && (round - 1) % 2 == 0;
    const double expected = otherRange ? 1024 * 9.80665 / 340 : 9.80665;
    for (int m = 0; m < 3; ++m) {
      EXPECT_DOUBLE_EQ(seen[static_cast<size_t>(3 * round + m)], expected) << "round " << round;
    }
  }
}

// The receive road writes a node's last sequence number and its times in one
// step for each message, while the facade reads them and drops the node's
// timing (which the road then derives again) on other threads: a reader that
// sees a message's sequence number sees that message's times too, and the
// times stamped are those of a run with nobody else about.
class NodeDecodingStateTimingConcurrent : public NodeDecodingStateTest {};

TEST_F(NodeDecodingStateTimingConcurrent, ReadAndDroppedElsewhereWhileMessagesAreStamped) {
  constexpr int kMessages = 300;
  const Bytes message = motionMessage();
  const auto sn = [](int m) { return kSn + 40 * static_cast<uint32_t>(m); };
  // The same messages alone, for the times they get.
  Fresh();
  std::vector<std::vector<Sample>> alone;
  for (int m = 0; m < kMessages; ++m) alone.push_back(Decode(message, sn(m)));

  Fresh();
  // The first message's timing is derived from its own sequence number,
  // recorded first; from then on the timing is valid.
  std::vector<std::vector<Sample>> decoded{Decode(message, sn(0))};
  std::map<uint32_t, double> lastTimeOf{{sn(0), decoded[0].back().timestamp}};
  std::vector<std::pair<uint32_t, double>> seen;  // (last sequence number, then latest time)
  std::vector<size_t> histories;
  std::atomic<bool> done{false};
  std::latch start(3);
  std::thread receive([&] {
    start.arrive_and_wait();
    for (int m = 1; m < kMessages; ++m) {
      decoded.push_back(Decode(message, sn(m)));
      if (!decoded.back().empty()) lastTimeOf[sn(m)] = decoded.back().back().timestamp;
    }
    done = true;
  });
  std::thread facade([&] {
    start.arrive_and_wait();
    do {
      const uint32_t last = t->getLastSn(kNode);
      seen.emplace_back(last, t->getLatestTimestamp());
      if (const std::optional<BatteryState> battery = t->getBatteryState(kNode)) {
        histories.push_back(battery->history.size());
      }
    } while (!done);
  });
  std::thread dropper([&] {
    start.arrive_and_wait();
    do {
      t->clearCachedInfo(kNode);
      t->getTimingInfo(kNode);
    } while (!done);
  });
  receive.join();
  facade.join();
  dropper.join();

  ASSERT_EQ(decoded.size(), alone.size());
  for (size_t m = 0; m < decoded.size(); ++m) {
    ASSERT_EQ(decoded[m].size(), alone[m].size()) << "message " << m;
    for (size_t i = 0; i < decoded[m].size(); ++i) {
      EXPECT_EQ(decoded[m][i].timestamp, alone[m][i].timestamp) << "message " << m;
      EXPECT_EQ(decoded[m][i].lostSamples, alone[m][i].lostSamples) << "message " << m;
      // The battery estimate (key 9) follows the node's history.
      ASSERT_EQ(decoded[m][i].status.size(), alone[m][i].status.size()) << "message " << m;
      for (const auto& [key, value] : alone[m][i].status) {
        EXPECT_EQ(decoded[m][i].status.at(key).value, value.value) << "message " << m;
      }
    }
  }
  ASSERT_FALSE(seen.empty());
  for (const auto& [last, latest] : seen) {
    ASSERT_EQ(lastTimeOf.count(last), 1u) << "sn " << last;
    EXPECT_GE(latest, lastTimeOf.at(last)) << "sn " << last << " seen without its times";
  }
  EXPECT_TRUE(std::is_sorted(histories.begin(), histories.end()));
}

}  // namespace node_decoding_state_test
}  // namespace velmora
