/*
 * Checks how sequence numbers become sample times, and how lost, repeated and stepped-back samples
 * are counted and logged. The first tests call static functions with a hand-built timing, while
 * the fixture tests drive one transformer per test that remembers per-node state: configuration
 * records, a kept timing, the last sequence number and the last sample time. A timing reaches a
 * test either derived from configuration records or put in place with storeTimingInfo;
 * getTimingSettings then gives the message's time and setTimeAndLost spreads it over the samples.
 * Because that state carries from call to call, the order of calls within a test matters, and
 * table rows start by clearing the node or use a transformer of their own.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "data/SaturatingCast.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConnectionSettings.h"
#include "support/LogCapture.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace sample_timing_test {

using H = ServiceHardwareTypeID;
// The node the tests configure. Node 6 is never given any records or samples, so calls for it show
// the answer for an unknown node.
constexpr uint32_t kNode = 5;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a timing that claims to be valid whatever its numbers are, so rows can pass a zero rate
// or zero slots and reach the guards against division by zero. Fields not set here keep the
// defaults of TimingInfo.
TimingInfo timing(bool slotted, double slotFrequency, double rate, uint32_t slots) {
  TimingInfo t;
  t.slotted = slotted;
  t.valid = true;
  t.slotFrequency = slotFrequency;
  t.rate = rate;
  t.nSlots = slots;
  return t;
}

// A slotted timing: 4 slots of 1 ms, 1000 samples per second.
const TimingInfo kSlotted = timing(true, 1000, 1000, 4);

TEST(SaturatingCast, TruncatesTowardZeroWithinTheType) {
  EXPECT_EQ(utils::saturatingCast<int32_t>(1.9), 1);
  EXPECT_EQ(utils::saturatingCast<int32_t>(-1.9), -1);
  EXPECT_EQ(utils::saturatingCast<int32_t>(kNaN), 0);
  EXPECT_EQ(utils::saturatingCast<int32_t>(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(utils::saturatingCast<int32_t>(-kInf), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(utils::saturatingCast<int32_t>(2147483647.9), 2147483647);
  EXPECT_EQ(utils::saturatingCast<uint32_t>(-0.5), 0u);
  EXPECT_EQ(utils::saturatingCast<uint32_t>(4294967296.0), 4294967295u);
  EXPECT_EQ(utils::saturatingCast<uint32_t>(4294967295.5), 4294967295u);
  EXPECT_EQ(utils::saturatingCast<int64_t>(kInf), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(utils::saturatingCast<int64_t>(-9.3e18), std::numeric_limits<int64_t>::min());
}

TEST(SampleTiming, SequenceNumberToTime) {
  struct Row {
    const char* what;
    TimingInfo info;
    uint32_t sn;
    uint32_t spmIn;
    double time;
    uint32_t spm;
  };
  TimingInfo grid = kSlotted;
  grid.alignToSampleGrid = true;
  // Not slotted, the time is the frame's start less the message's samples: 100 / 2000 - 4 / 200 =
  // 0.05 - 0.02 = 0.03. With 4 slots, 103 first drops to its frame start, 100, which gives 0.05.
  // Slotted, the samples per message come from the timing instead: 4 slots / 1000 Hz * 1000
  // samples per second = 4. The rows with a zero among slots, slot frequency or rate expect time 0
  // and the caller's 7 left untouched.
  const Row rows[] = {
      {"not slotted: frame start less the message's samples", timing(false, 2000, 200, 1), 100, 4,
       0.03, 4},
      {"not slotted: within a frame of 4", timing(false, 2000, 200, 4), 103, 0, 0.05, 0},
      {"slotted", kSlotted, 100, 0, 0.094, 4},
      {"slotted on the sample grid", grid, 100, 0, 0.09, 4},
      {"no slots", timing(true, 1000, 1000, 0), 100, 7, 0.0, 7},
      {"no slot frequency", timing(true, 0, 1000, 4), 100, 7, 0.0, 7},
      {"no rate (a gateway)", timing(true, 2000, 0, 40), 100, 7, 0.0, 7},
      {"not slotted, no rate", timing(false, 2000, 0, 40), 100, 7, 0.0, 7},
      {"not slotted, no slots", timing(false, 2000, 200, 0), 100, 7, 0.0, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The count is both input and output of snToTime, so each row works on a copy and checks what
    // the call left in it.
    uint32_t spm = row.spmIn;
    EXPECT_DOUBLE_EQ(TransformSample::snToTime(row.sn, row.info, spm), row.time);
    EXPECT_EQ(spm, row.spm);
  }
}

TEST(SampleTiming, SampleIndexAndSequenceNumberRoundTrip) {
  for (uint32_t sn : {100u, 101u, 104u, 4000u, 123456u}) {
    SCOPED_TRACE(sn);
    const int64_t index = TransformSample::snToSampleIndex(sn, kSlotted);
    EXPECT_EQ(index, static_cast<int64_t>(sn) - 6);  // 1 ms per sequence number
    // The index alone does not tell the slot within the frame, so the caller passes it along: 101
    // gives index 95 and slot 101 mod 4 = 1, and both together lead back to 101.
    EXPECT_EQ(TransformSample::sampleIndexToSn(index, static_cast<uint8_t>(sn % 4), kSlotted), sn);
  }
  // Nothing to step by: no sequence number.
  EXPECT_EQ(TransformSample::sampleIndexToSn(94, 0, timing(true, 1000, 1000, 0)), 0u);
  // Without a rate an index cannot be turned into a time, so the answer is 0 in this direction and
  // in the reverse one below.
  EXPECT_EQ(TransformSample::sampleIndexToSn(94, 0, timing(true, 1000, 0, 4)), 0u);
  EXPECT_EQ(TransformSample::snToSampleIndex(100, timing(true, 1000, 0, 4)), 0);
  // A rate far beyond any node's: the index saturates instead of overflowing.
  EXPECT_EQ(TransformSample::snToSampleIndex(0xFFFFFFFF, timing(false, 1e-300, 1e300, 1)),
            std::numeric_limits<int64_t>::max());
}

// GoogleTest builds a new fixture for each test, so node state held by the transformer does not
// leak between tests. Custom channels are the exception, as they are registered through static
// functions.
class SampleTimingTest : public ::testing::Test {
protected:
  // A Tarsyn mini node with radio and global sampling records, whose frame is
  // known once it sent a message with samples.
  void KnownMiniNode(uint16_t rate) {
    // The version, the radio record and the global sampling record are all in place before the
    // message below, so that the timing can be derived as a valid one.
    transformer->setVersion(kNode, test::versionReply(H::TarsynMini));
    transformer->addConfig(kNode, test::setOf({test::radio(2000, 40), test::globalSampling(rate)}));
    // The returned settings are dropped; the call is made for what it records. One sample counts
    // as a message with samples, and 81 is the sequence number that gives the frame its phase.
    transformer->getTimingSettings(kNode, 1, 81);
  }
  // Times a sample of `index` against a message time, storing it as the last.
  Sample Timed(double snTime, uint32_t index = 0, bool store = true, uint32_t modulo = 1) {
    TimingSettings settings;
    // Assigns only the TimingInfo part of the settings. The modulo belongs to that part, so it has
    // to be set after this line or it would be overwritten.
    static_cast<TimingInfo&>(settings) = timing(false, 1000, 100, 1);
    settings.lowestModulo = modulo;
    settings.snTime = snTime;
    Sample s;
    // Sequence number 7 is arbitrary and shows up as sn=7 in the expected log lines. The index
    // moves the sample's time by index / 100 seconds at the rate set above.
    s.SetSeqNrSlotIndex(7, 0, index);
    transformer->setTimeAndLost(kNode, s, settings, store);
    return s;
  }

  // Declared before the transformer, so the capture is constructed first and destroyed last, and
  // covers the transformer's whole life.
  test::LogCapture log{3};
  std::shared_ptr<TransformSample> transformer =
      std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
};

TEST_F(SampleTimingTest, WithoutConfigurationTheDefaultsAreDerivedAgainAndAgain) {
  const TimingInfo t = transformer->getTimingInfo(kNode);
  EXPECT_EQ(t.nSlots, 40u);
  EXPECT_EQ(t.slotFrequency, 2000.0);
  EXPECT_EQ(t.rate, 200.0);
  // Agrees with the other defaults: 40 slots at 2000 Hz last 20 ms, which at 200 samples per
  // second is 4 samples.
  EXPECT_EQ(t.frameSize, 4u);
  EXPECT_TRUE(t.slotted);
  EXPECT_FALSE(t.valid);
  EXPECT_FALSE(t.zeroPackets);
  EXPECT_EQ(t.timeOffset, 0.0);

  // Not valid, so not kept: a configuration that arrives later counts.
  transformer->addConfig(kNode, test::setOf({test::globalSampling(50)}));
  EXPECT_EQ(transformer->getTimingInfo(kNode).rate, 50.0);
}

TEST_F(SampleTimingTest, AValidTimingIsKeptUntilCleared) {
  KnownMiniNode(100);
  const TimingInfo t = transformer->getTimingInfo(kNode);
  EXPECT_TRUE(t.valid);
  EXPECT_TRUE(t.slotted);
  EXPECT_EQ(t.rate, 100.0);
  EXPECT_EQ(t.nSlots, 40u);
  EXPECT_EQ(t.timeOffset, -73000.0);
  // Compared exactly, so the rounding residue in the last digits is part of the expectation.
  // Reordering the arithmetic behind the offset may change it and fail here.
  EXPECT_EQ(t.sampleOffset, -0.0050000000000000044);
  EXPECT_FALSE(t.addFrameToSn);  // the frame's phase is 81 mod 40 = 1, but radio only

  // A new sampling record alone does not replace a valid timing. The rate stays at 100 until
  // clearCachedInfo drops the kept timing, and only the read after that sees 400.
  transformer->addConfig(kNode, test::setOf({test::globalSampling(400)}));
  EXPECT_EQ(transformer->getTimingInfo(kNode).rate, 100.0);
  transformer->clearCachedInfo(kNode);
  EXPECT_EQ(transformer->getTimingInfo(kNode).rate, 400.0);
}

TEST_F(SampleTimingTest, DerivationByNodeKind) {
  struct Row {
    const char* what;
    // Prepares a transformer that knows nothing yet; the timing is derived afterwards, when the
    // loop asks for it.
    std::function<void(TransformSample&)> setUp;
    std::function<void(const TimingInfo&)> check;
  };
  const Row rows[] = {
      {"a gateway has no rate",
       [](TransformSample& t) {
         t.setVersion(kNode, test::versionReply(H::KRyn4000Gateway));
         t.addConfig(kNode, test::setOf({test::radio(1000, 20)}));
       },
       [](const TimingInfo& i) {
         EXPECT_EQ(i.rate, 0.0);
         EXPECT_EQ(i.frameSize, 0u);
         EXPECT_TRUE(i.valid && i.slotted);
         EXPECT_FALSE(i.zeroPackets);
       }},
      {"a routed node takes the gateway's slots",
       [](TransformSample& t) {
         t.setVersion(1, test::versionReply(H::KRyn4000Gateway));
         t.addConfig(1, test::setOf({test::radio(1000, 20)}));
         t.setRouted(kNode, true);
         // The node gets no radio record of its own. Its 20 slots at 1000 Hz can therefore only
         // come from node 1, as the defaults would be 40 slots at 2000 Hz.
         t.addConfig(kNode, test::setOf({test::globalSampling(100)}));
       },
       [](const TimingInfo& i) {
         EXPECT_EQ(i.nSlots, 20u);
         EXPECT_EQ(i.slotFrequency, 1000.0);
       }},
      {"stand-alone sampling: frames of the frame size",
       [](TransformSample& t) {
         auto g = test::globalSampling(100);
         // This trigger source makes the frame size stand in for the slots and the sampling rate
         // for the slot frequency. The radio record's 40 slots and 2000 Hz are then not used: 8
         // and 100 are expected.
         g->triggerSource = 1;
         g->frameSize = 8;
         t.addConfig(kNode, test::setOf({test::radio(2000, 40), g}));
       },
       [](const TimingInfo& i) {
         EXPECT_EQ(i.nSlots, 8u);
         EXPECT_EQ(i.slotFrequency, 100.0);
         EXPECT_FALSE(i.slotted);
       }},
      {"the data-acquisition node: sample grid and filter delay",
       [](TransformSample& t) {
         t.setVersion(kNode, test::versionReply(H::ZuvoDAQ));
         t.setFrameCounter(kNode, true);
         t.addConfig(kNode, test::setOf({test::radio(2000, 40), test::globalSampling(1000)}));
       },
       [](const TimingInfo& i) {
         EXPECT_TRUE(i.valid && i.alignToSampleGrid);
         EXPECT_DOUBLE_EQ(i.sampleOffset, -0.042);
         EXPECT_EQ(i.timeOffset, 0.0);
       }},
      {"a K-Ryn board",
       [](TransformSample& t) {
         t.setVersion(kNode, test::versionReply(H::KRyn4000));
         t.setFrameCounter(kNode, true);
         t.addConfig(kNode, test::setOf({test::radio(2000, 40), test::globalSampling(1000)}));
       },
       [](const TimingInfo& i) { EXPECT_EQ(i.timeOffset, 5000.0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A separate transformer for each row, so that neither a kept timing nor the gateway of an
    // earlier row can influence the next. It hides nothing of the fixture's, whose transformer
    // stays idle here.
    TransformSample t(L"COM7", SourceKind::Serial);
    row.setUp(t);
    row.check(t.getTimingInfo(kNode));
  }
}

TEST_F(SampleTimingTest, TheLowestModuloCountsCustomChannels) {
  constexpr uint64_t kSerial = 0xD0C0DE02;
  auto accel = std::make_shared<AccelConfig>();
  accel->mod = 4;
  auto global = test::globalSampling(200);
  global->zeroPackets = false;  // the rate is that of the fastest channel
  // Custom channels are filed under a serial number, not a node, so the node must be tied to its
  // serial before they can count for it.
  transformer->setSerialNr(kNode, test::serialReply(kSerial));
  transformer->addConfig(kNode, test::setOf({global, accel}));
  // The fastest channel has the lowest modulo, and the rate follows it: 200 / 4 = 50. The timing
  // is read again after each added channel without clearing anything, and has to follow.
  EXPECT_EQ(transformer->getTimingInfo(kNode).lowestModulo, 4u);
  EXPECT_EQ(transformer->getTimingInfo(kNode).rate, 50.0);

  Channel fast(16, 1, ConfigType::Custom);
  fast.modulo = 2;
  TransformSample::addCustomChannel(kSerial, 30, fast);
  EXPECT_EQ(transformer->getTimingInfo(kNode).lowestModulo, 2u);
  Channel none(16, 1, ConfigType::Custom);
  none.modulo = 0;  // counts as 1, never as a divisor of 0
  TransformSample::addCustomChannel(kSerial, 31, none);
  const TimingInfo t = transformer->getTimingInfo(kNode);
  EXPECT_EQ(t.lowestModulo, 1u);
  EXPECT_EQ(t.rate, 200.0);
  // The channels were added through a static function and are not owned by this transformer. Left
  // in place they would outlive the fixture and could affect later tests that use the same serial.
  TransformSample::removeCustomChannel(kSerial, -1);
}

TEST_F(SampleTimingTest, AFrameSizeOfZeroGivesATimingWithoutSlots) {
  // Stand-alone sampling copies the frame size into the slots.
  auto global = test::globalSampling(100);
  global->triggerSource = 1;
  global->frameSize = 0;
  transformer->setVersion(kNode, test::versionReply(H::TarsynMini));
  transformer->addConfig(kNode, test::setOf({test::radio(2000, 40), global}));
  const TimingInfo info = transformer->getTimingInfo(kNode);
  // Asserted rather than expected, because the checks below mean nothing unless the timing is
  // valid and yet has no slots.
  ASSERT_EQ(info.nSlots, 0u);
  ASSERT_TRUE(info.valid);

  const TimingSettings settings = transformer->getTimingSettings(kNode, 4, 100);
  EXPECT_EQ(settings.snTime, 0.0);
  Sample s;
  s.SetSeqNrSlotIndex(100, 1, 3);
  transformer->setTimeAndLost(kNode, s, settings, true);
  // The sample's index of 3 still adds its share of the rate, but nothing may be divided by the
  // slot count, which would give an infinity or NaN.
  EXPECT_TRUE(std::isfinite(s.timestamp));
  // Frames are stepped through by the slot count, and a step of 0 would never get past the start
  // of the range.
  EXPECT_TRUE(transformer->getSnInRange(kNode, 0, 1000).empty());
  EXPECT_EQ(TransformSample::sampleIndexToSn(10, 0, info), 0u);
}

TEST_F(SampleTimingTest, TheFirstMessageOfASourceMayBeAFramesTail) {
  TimingInfo info = timing(false, 1000, 100, 1);
  info.frameSize = 4;
  transformer->storeTimingInfo(kNode, info);
  transformer->setFrameCounter(kNode, true);
  // Stored again after the switch to frame counters, so that the timing read below is this one
  // whatever that switch does to a kept timing.
  transformer->storeTimingInfo(kNode, info);

  // Frame counters: the time is the counter over the rate. The first message
  // holds the frame's last sample, three periods later.
  const TimingSettings first = transformer->getTimingSettings(kNode, 1, 50);
  // The frame holds 4 samples and the message only 1, so 3 came before it: 50 / 100 + 3 / 100 =
  // 0.53. The same call repeated below is no longer the source's first message and gives plain 50
  // / 100 = 0.5 with the message's own count.
  EXPECT_EQ(first.nodeSPM, 4u);
  EXPECT_DOUBLE_EQ(first.snTime, 0.53);
  const TimingSettings next = transformer->getTimingSettings(kNode, 1, 50);
  EXPECT_EQ(next.nodeSPM, 1u);
  EXPECT_DOUBLE_EQ(next.snTime, 0.5);
  EXPECT_EQ(transformer->getLastSn(kNode), 50u);
  transformer->getTimingSettings(kNode, 0, 77);  // no samples: not recorded
  EXPECT_EQ(transformer->getLastSn(kNode), 50u);
  EXPECT_EQ(transformer->getLastSn(6), 0u);
}

TEST_F(SampleTimingTest, AMessageOfOtherLengthThanTheTimingExpectsIsLogged) {
  transformer->storeTimingInfo(kNode, kSlotted);
  // Uses up the special treatment of a first message, which could otherwise take the short message
  // below for the tail of a frame.
  transformer->getTimingSettings(kNode, 4, 96);  // the source's first message
  log.Clear();
  const TimingSettings s = transformer->getTimingSettings(kNode, 2, 100);
  EXPECT_DOUBLE_EQ(s.snTime, 0.094);
  // The timing's count wins over the 2 samples that arrived. The time is therefore the same 0.094
  // a full message with sequence number 100 would have, and the difference is only logged.
  EXPECT_EQ(s.nodeSPM, 4u);
  EXPECT_TRUE(log.Contains("COM7 nodeID 5: sn=100, nodeSPM=4, samplesInMessage=2"));

  TimingInfo shifted = kSlotted;
  shifted.addFrameToSn = true;
  transformer->storeTimingInfo(kNode, shifted);
  // One frame of 4 slots is added to the sequence number first, so 96 is timed as 100.
  EXPECT_DOUBLE_EQ(transformer->getTimingSettings(kNode, 4, 96).snTime, 0.094);
}

TEST_F(SampleTimingTest, LossesDuplicatesAndRollbacks) {
  struct Row {
    const char* what;
    double diff;
    uint32_t modulo;
    uint32_t lost;
    const char* logged;  // nullptr: nothing logged
  };
  // One period is modulo / rate, here 0.01 s for modulo 1, and the loss is the number of periods
  // passed less the one that arrived: 0.03 s is 3 periods, so 2 are lost. With modulo 2 a step of
  // 0.02 s is a single period and nothing is lost. A step back is logged when small, while two
  // seconds back passes silently.
  const Row rows[] = {
      {"the next sample", 0.01, 1, 0, nullptr},
      {"two lost", 0.03, 1, 2, "lost samples: nodeID=5, lostSamples=2, timestamp=10.03, sn=7"},
      {"the next sample of a channel at half the rate", 0.02, 2, 0, nullptr},
      {"a gap of less than a sample", 0.004, 1, 0, nullptr},
      {"the same time", 0.0, 1, 0,
       "duplicate: nodeID=5, timestamp=00010, lastTimestamp=00010, sn=7, index=0"},
      {"half a second back", -0.5, 1, 0,
       "(small) rollback: nodeID=5, timestamp=009.5, lastTimestamp=00010"},
      {"two seconds back", -2.0, 1, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Forgets the time kept by the previous row. Without it the first sample below would be
    // compared with that time instead of starting afresh.
    transformer->clearNodeIDs(kNode, false);
    Timed(10.0);
    log.Clear();
    const Sample s = Timed(10.0 + row.diff, 0, true, row.modulo);
    EXPECT_EQ(s.lostSamples, row.lost);
    EXPECT_EQ(s.timestamp, 10.0 + row.diff);
    if (row.logged != nullptr) {
      EXPECT_TRUE(log.Contains(row.logged)) << log.Messages().size();
    } else {
      EXPECT_TRUE(log.Messages().empty());
    }
  }
}

// A message's samples in turn, each against the time kept before it: the
// node's last one, then with `store` the sample before. Quarter seconds at
// 4 samples per second, so that every time and period count is exact.
TEST_F(SampleTimingTest, AMessagesSamplesAreComparedInTurn) {
  struct Row {
    const char* what;
    std::optional<double> last;  // the node's last time before the message
    double rate;
    uint32_t modulo;
    double snTime;
    std::vector<uint32_t> indexes;
    std::vector<uint32_t> lostBefore;  // counts set before stamping; empty: none
    // Whether each sample's time replaces the node's last one. If not, all samples of the message
    // are measured against the same earlier time.
    bool store;
    std::vector<uint32_t> lost;
    std::vector<const char*> logged;  // the lines, in order
    std::optional<double> keptAfter;  // the node's last time after the message
  };
  // Counts follow from the time kept just before each sample. After 9.25 a sample at 10.0 is 3
  // periods of 0.25 s on, so 2 are lost. In the row with a step back, 10.0 is kept although it is
  // earlier, so 10.5 is 2 periods after it and 1 is lost. With rate 4 and modulo 4 a period is 1
  // s: from 9.5 to 11.0 is 1.5 periods, counted as 2, so 1 is lost.
  const Row rows[] = {
      {"the next samples", 9.75, 4, 1, 10.0, {0, 1, 2, 3}, {}, true, {0, 0, 0, 0}, {}, 10.75},
      {"the node's first message", std::nullopt, 4, 1, 10.0, {0, 1}, {}, true, {0, 0}, {}, 10.25},
      {"a loss before the message and one inside it",
       9.25,
       4,
       1,
       10.0,
       {0, 1, 3},
       {},
       true,
       {2, 0, 1},
       {"lost samples: nodeID=5, lostSamples=2, timestamp=00010, sn=7",
        "lost samples: nodeID=5, lostSamples=1, timestamp=10.75, sn=7"},
       10.75},
      {"a repeated sample and a step back inside the message",
       9.75,
       4,
       1,
       10.0,
       {1, 1, 0, 2},
       {},
       true,
       {1, 0, 0, 1},
       {"lost samples: nodeID=5, lostSamples=1, timestamp=10.25, sn=7",
        "duplicate: nodeID=5, timestamp=10.25, lastTimestamp=10.25, sn=7, index=1",
        "(small) rollback: nodeID=5, timestamp=00010, lastTimestamp=10.25, sn=7, index=0",
        "lost samples: nodeID=5, lostSamples=1, timestamp=010.5, sn=7"},
       10.5},
      {"not kept: each against the node's last time",
       10.0,
       4,
       1,
       10.0,
       {0, 1, 2, 3},
       {},
       false,
       {0, 0, 1, 2},
       {"duplicate: nodeID=5, timestamp=00010, lastTimestamp=00010, sn=7, index=0",
        "lost samples: nodeID=5, lostSamples=1, timestamp=010.5, sn=7",
        "lost samples: nodeID=5, lostSamples=2, timestamp=10.75, sn=7"},
       10.0},
      {"exactly one period at a quarter of the rate, then exactly two",
       9.0,
       4,
       4,
       9.5,
       {0, 6},
       {},
       true,
       {0, 1},
       {"lost samples: nodeID=5, lostSamples=1, timestamp=00011, sn=7"},
       11.0},
      {"less than half a period leaves a count set before",
       10.0,
       4,
       4,
       10.25,
       {0, 0},
       {3, 0},
       true,
       {3, 0},
       {"lost samples: nodeID=5, lostSamples=3, timestamp=10.25, sn=7",
        "duplicate: nodeID=5, timestamp=10.25, lastTimestamp=10.25, sn=7, index=0"},
       10.25},
      {"without a rate every sample has the message's time",
       9.0,
       0,
       1,
       10.0,
       {0, 5},
       {},
       true,
       {0, 0},
       {"duplicate: nodeID=5, timestamp=00010, lastTimestamp=00010, sn=7, index=5"},
       10.0},
      {"seconds back is no rollback", 30.0, 4, 1, 10.0, {0}, {}, true, {0}, {}, 10.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    transformer->clearNodeIDs(kNode, false);
    // A row without a last time leaves the node unknown, so its first sample has nothing to be
    // compared with and counts no loss.
    if (row.last) Timed(*row.last);
    log.Clear();
    TimingSettings settings;
    static_cast<TimingInfo&>(settings) = timing(false, 1000, row.rate, 1);
    settings.lowestModulo = row.modulo;
    settings.snTime = row.snTime;
    std::vector<Sample> message(row.indexes.size());
    for (size_t i = 0; i < message.size(); ++i) {
      message[i].SetSeqNrSlotIndex(7, 0, row.indexes[i]);
      // Presets a count to show when it survives: a step of 0.25 s at a period of 1 s rounds to no
      // period at all, and the 3 set here stays and is logged.
      if (!row.lostBefore.empty()) message[i].lostSamples = row.lostBefore[i];
    }
    transformer->setTimeAndLost(kNode, message, settings, row.store);
    for (size_t i = 0; i < message.size(); ++i) {
      SCOPED_TRACE(i);
      // Mirrors the rule under test: without a rate the index adds nothing, which also avoids
      // dividing by 0.
      const double within = row.rate != 0 ? row.indexes[i] / row.rate : 0.0;
      EXPECT_EQ(message[i].timestamp, row.snTime + within);
      EXPECT_TRUE(message[i].timeValid);
      EXPECT_EQ(message[i].lostSamples, row.lost[i]);
    }
    const std::vector<std::string> lines = log.Messages();
    // Must stop the test on a mismatch, since the loop below indexes the expected lines by the
    // position of the logged ones.
    ASSERT_EQ(lines.size(), row.logged.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NE(lines[i].find(row.logged[i]), std::string::npos) << lines[i];
    }
    // The time kept last is not the greatest one seen: the row that starts at 30.0 ends with 10.0.
    EXPECT_EQ(transformer->getLatestTimestamp(), row.keptAfter.value_or(0.0));
  }
}

// A message's samples stamped at once give, bit for bit, what stamping them
// one by one gives: times, validity, counts, the lines logged and the time
// kept. Samples one period apart in a message are told without the periods'
// arithmetic where their times are small enough next to the rate; the rows
// hold runs of consecutive indexes at the edges of that (times and rates
// near its bounds, beyond them, another modulo, not a number) among gaps,
// repeats, a wrapped index and counts set before.
TEST_F(SampleTimingTest, AMessageAtOnceEqualsItsSamplesOneByOne) {
  const uint32_t top = std::numeric_limits<uint32_t>::max();
  struct Row {
    const char* what;
    double rate;
    double snTime;
    double sampleOffset;
    uint32_t modulo;
    std::optional<double> last;
    std::vector<uint32_t> indexes;
    uint32_t lostBefore;  // every sample's count before it is stamped
  };
  const std::vector<uint32_t> run{0, 1, 2, 3, 4, 5, 6, 7};
  // Mixes short runs with the cases that break them: 5 repeated, a gap from 6 to 9, a step back
  // from 10 to 8, a jump to the largest index and its wrap to 0.
  const std::vector<uint32_t> mixed{3, 4, 5, 5, 6, 9, 10, 8, 9, 10, top - 1, top, 0, 1};
  // The bounds concern time multiplied by rate, hence 0x1p41 / 200 for 200 Hz; the second
  // subtracted leaves room for 200 samples, more than the run's 8. At 1e15 neighbouring doubles
  // lie 0.125 s apart, so samples 0.005 s apart all round to the same time and must come out as
  // duplicates on both paths.
  const Row rows[] = {
      {"a message of 200 Hz after the one before", 200, 10.0, 0, 1, 9.98, {0, 1, 2, 3}, 0},
      {"the first message of a node", 200, 10.0, 0, 1, {}, run, 0},
      {"counts set before", 200, 10.0, 0, 1, 9.98, run, 7},
      {"gaps, repeats, steps back and a wrapped index", 200, 10.0, 0, 1, 9.98, mixed, 2},
      {"a sample offset", 128, 1234.5, -0.005, 1, {}, mixed, 0},
      {"a negative time", 200, -3.0, 0, 1, -3.5, run, 1},
      {"times just within the bound", 200, 0x1p41 / 200 - 1, 0, 1, {}, run, 3},
      {"times past the bound", 200, 0x1p41 / 200 * 4, 0, 1, {}, run, 3},
      {"times where a period is lost in their rounding", 200, 1e15, 0, 1, {}, run, 3},
      {"the highest rate", 0x1p40, 1.0, 0, 1, {}, run, 3},
      {"a rate past it", 0x1p41, 0.5, 0, 1, {}, run, 3},
      {"the lowest rate", 0x1p-20, 0.0, 0, 1, {}, mixed, 3},
      {"a rate below it", 0x1p-21, 0.0, 0, 1, {}, mixed, 3},
      {"periods of four samples", 200, 10.0, 0, 4, 9.98, run, 3},
      {"a time that is not a number", 200, kNaN, 0, 1, 9.98, run, 3},
      {"an infinite time", 200, kInf, 0, 1, {}, run, 3},
      {"an infinite rate", kInf, 10.0, 0, 1, {}, run, 3},
      {"a negative rate", -200, 10.0, 0, 1, {}, run, 3},
  };
  // Stamps the row's message along one of the two paths, from the same starting state each time:
  // node cleared, last time restored, log emptied. Any state left from the first run would make
  // the comparison meaningless.
  const auto stamp = [&](const Row& row, bool atOnce) {
    transformer->clearNodeIDs(kNode, false);
    if (row.last) Timed(*row.last);
    log.Clear();
    TimingSettings settings;
    static_cast<TimingInfo&>(settings) = timing(false, 1000, row.rate, 1);
    settings.lowestModulo = row.modulo;
    settings.snTime = row.snTime;
    settings.sampleOffset = row.sampleOffset;
    std::vector<Sample> message(row.indexes.size());
    for (size_t i = 0; i < message.size(); ++i) {
      message[i].SetSeqNrSlotIndex(7, 0, row.indexes[i]);
      message[i].lostSamples = row.lostBefore;
    }
    if (atOnce) {
      transformer->setTimeAndLost(kNode, message, settings, true);
    } else {
      for (Sample& sample : message) transformer->setTimeAndLost(kNode, sample, settings, true);
    }
    // The tuple holds copies, so the first run's lines survive the log being cleared by the
    // second.
    return std::tuple{message, log.Messages(), transformer->getLatestTimestamp()};
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto [one, oneLines, oneKept] = stamp(row, false);
    const auto [all, allLines, allKept] = stamp(row, true);
    for (size_t i = 0; i < all.size(); ++i) {
      SCOPED_TRACE(i);
      // Compares bits because the rows include NaN, which is unequal to itself under ==, and
      // because == would let 0.0 pass for -0.0.
      EXPECT_EQ(std::bit_cast<uint64_t>(all[i].timestamp),
                std::bit_cast<uint64_t>(one[i].timestamp));
      EXPECT_EQ(all[i].timeValid, one[i].timeValid);
      EXPECT_EQ(all[i].lostSamples, one[i].lostSamples);
    }
    EXPECT_EQ(allLines, oneLines);
    EXPECT_EQ(std::bit_cast<uint64_t>(allKept), std::bit_cast<uint64_t>(oneKept));
  }
}

// A time that is not a number counts no period and logs nothing; it is kept
// as any other, and the next sample compares with it the same way.
TEST_F(SampleTimingTest, ATimeThatIsNotANumberCountsNothing) {
  Timed(10.0);
  log.Clear();
  const Sample odd = Timed(kNaN);
  EXPECT_TRUE(std::isnan(odd.timestamp));
  EXPECT_EQ(odd.lostSamples, 0u);
  // The kept time is now NaN, and a difference with NaN satisfies no comparison. Measured from
  // 10.0 instead, half a second at 100 samples per second would be 50 periods and 49 lost.
  EXPECT_EQ(Timed(10.5).lostSamples, 0u);
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(SampleTimingTest, OnlyStoredTimesAreComparedWith) {
  Timed(10.0);
  Timed(10.05, 0, false);  // an interpolated sample: timed, not stored
  // One period after 10.0, the last stored time, so nothing is lost. Had 10.05 been stored, this
  // would be a step back.
  EXPECT_EQ(Timed(10.01).lostSamples, 0u);
  EXPECT_EQ(transformer->getLatestTimestamp(), 10.01);

  // Far beyond any 32-bit count of samples: the count saturates.
  const Sample far = Timed(1e12);
  // 1e12 s at 100 samples per second is about 1e14 periods. They are capped at 2147483647 before
  // the sample that did arrive is subtracted, hence the maximum less 1.
  EXPECT_EQ(far.lostSamples, static_cast<uint32_t>(std::numeric_limits<int32_t>::max() - 1));
}

TEST_F(SampleTimingTest, SamplesOfATimingWithoutRateShareTheMessagesTime) {
  TimingSettings settings;
  static_cast<TimingInfo&>(settings) = timing(true, 2000, 0, 40);
  settings.snTime = 3.0;
  Sample s;
  s.SetSeqNrSlotIndex(1, 0, 5);
  transformer->setTimeAndLost(kNode, s, settings, true);
  // Index 5 would normally move the sample five periods on, but without a rate there is no period,
  // and the time stays at 3.0 instead of becoming infinite.
  EXPECT_EQ(s.timestamp, 3.0);
}

TEST_F(SampleTimingTest, EventSamplesAreTimedByTheirCounter) {
  transformer->storeTimingInfo(kNode, timing(true, 1000, 100, 4));
  Sample a;
  transformer->setTime(kNode, a, 2500, 0.25f);
  // The counter over the slot frequency plus the fraction: 2500 / 1000 + 0.25 = 2.75. The sampling
  // rate of 100 has no part in it.
  EXPECT_DOUBLE_EQ(a.timestamp, 2.75);
  EXPECT_TRUE(a.timeValid);
  Sample again;
  transformer->setTime(kNode, again, 2500, 0.25f);
  EXPECT_FALSE(again.timeValid);  // the same time twice
  Sample zero1, zero2;
  transformer->setTime(kNode, zero1, 0, 0.0f);
  transformer->setTime(kNode, zero2, 0, 0.0f);
  EXPECT_TRUE(zero2.timeValid);  // a counter of 0 is never a duplicate
}

TEST_F(SampleTimingTest, SequenceNumbersOfFramesThatCarrySamples) {
  transformer->storeTimingInfo(kNode, kSlotted);
  // Both ends are excluded: frames are 4 apart and 100 and 112 would fit, but only 104 and 108 lie
  // strictly between them.
  EXPECT_EQ(transformer->getSnInRange(kNode, 100, 112), (std::vector<uint32_t>{104, 108}));

  // 10 ms per sample over frames of 4 ms: only some frames carry one.
  transformer->storeTimingInfo(kNode, timing(true, 1000, 100, 4));
  // Two samples take 20 ms, which is 5 frames, so the steps cannot be equal: they are 8 and 12,
  // averaging the 10 of one sample.
  EXPECT_EQ(transformer->getSnInRange(kNode, 100, 125), (std::vector<uint32_t>{104, 112, 124}));

  // A range at the top of the sequence numbers ends there.
  transformer->storeTimingInfo(kNode, kSlotted);
  // The frame after 0xFFFFFFFC would wrap to 0, which is again below the end of the range, so the
  // search has to stop there and not run on.
  EXPECT_EQ(transformer->getSnInRange(kNode, 0xFFFFFFF0u, 0xFFFFFFFFu),
            (std::vector<uint32_t>{0xFFFFFFF4u, 0xFFFFFFF8u, 0xFFFFFFFCu}));

  log.Clear();
  EXPECT_TRUE(transformer->getSnInRange(kNode, 100, 104).empty());
  EXPECT_TRUE(log.Contains("Empty sn range!"));
}

TEST_F(SampleTimingTest, InterpolationStandsInForOneLostSample) {
  transformer->storeTimingInfo(kNode, kSlotted);
  Sample previous, next, out;
  previous.SetSeqNrSlotIndex(100, 3, 0);
  previous.SetAccelerometer(1, 0, 0);
  next.SetSeqNrSlotIndex(112, 3, 0);
  next.SetAccelerometer(3, 0, 0);
  transformer->setLastSample(kNode, previous);
  EXPECT_FALSE(transformer->isInterpolationEnabled());
  // Interpolation is off until enabled, and the call then fails even though a last sample is
  // present.
  EXPECT_FALSE(transformer->interpolate(kNode, out, next));

  transformer->enableInterpolation();
  ASSERT_TRUE(transformer->interpolate(kNode, out, next));
  EXPECT_EQ(out.seqNr, 108u);  // the last frame between them
  EXPECT_EQ(out.index, 0u);
  // The plain mean of 1 and 3. It is not weighted by time: 108 lies two thirds of the way from 100
  // to 112, which would give about 2.33.
  EXPECT_EQ(out.accelerometer.x, 2.0);

  next.SetSeqNrSlotIndex(104, 3, 0);  // no frame between them
  previous.SetSeqNrSlotIndex(100, 3, 6);
  transformer->setLastSample(kNode, previous);
  ASSERT_TRUE(transformer->interpolate(kNode, out, next));
  EXPECT_EQ(out.seqNr, 100u);
  // With no frame in between, the missing sample is taken to be in the previous message, right
  // after its last one: same sequence number, index 6 + 1.
  EXPECT_EQ(out.index, 7u);
  EXPECT_FALSE(transformer->interpolate(6, out, next));  // no last sample
}

TEST_F(SampleTimingTest, SamplingFrequencyOfASensor) {
  auto adc = std::make_shared<ADC2Config>();
  ADCGroupDescriptor group;
  group.mod = 8;
  adc->groups = {group, group};
  // The groups are copies of one descriptor, so this changes the second one and leaves the divider
  // of 8 in the first.
  adc->groups[1].mod = 0;
  auto accel = std::make_shared<AccelConfig>();
  accel->mod = 5;
  auto triple = test::tripleAxis(0, 0, 4);
  triple->mod = 4;
  triple->adoptMod = true;  // the divider is on the wire only when adopted
  transformer->addConfig(kNode,
                         test::setOf({test::globalSampling(200), test::radio(1000, 4), adc, accel,
                                      test::axisBlock(ConfigType::TripleAxisConfig, {triple})}));
  struct Row {
    ConfigType type;
    // Picks the ADC group for that type and the sensor for the triple axis type.
    uint32_t id;
    int32_t instance;
    double rate;
  };
  // Each rate is the global 200 divided by the sensor's own divider: 200 / 5 = 40, 200 / 4 = 50,
  // 200 / 8 = 25. Where no divider is found or it is 0, the global rate stands. The radio row is
  // the exception, with 1000 Hz / 4 slots = 250. Instance -1 finds the triple axis block as
  // instance 1 does.
  const Row rows[] = {
      {ConfigType::RadioConfig, 0, -1, 250.0},  // slot frequency over slots
      {ConfigType::AccelConfig, 0, -1, 40.0},
      {ConfigType::TripleAxisConfig, 0, -1, 50.0},
      {ConfigType::TripleAxisConfig, 0, 1, 50.0},
      {ConfigType::TripleAxisConfig, 0, 2, 200.0},   // another instance: divider 1
      {ConfigType::TripleAxisConfig, 3, -1, 200.0},  // another sensor
      {ConfigType::ADC2Config, 0, -1, 25.0},
      {ConfigType::ADC2Config, 1, -1, 200.0},     // a divider of 0 divides nothing
      {ConfigType::ADC2Config, 2, -1, 200.0},     // no such group
      {ConfigType::CompassConfig, 0, -1, 200.0},  // not configured
      {ConfigType::GlobalSamplingConfig, 0, -1, 200.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.type));
    EXPECT_EQ(transformer->getSamplingFrequency(kNode, row.type, row.id, row.instance), row.rate);
  }
  // A node without configuration gives -1, which no real rate can be, and leaves a line in the
  // log.
  EXPECT_EQ(transformer->getSamplingFrequency(6, ConfigType::AccelConfig, 0, -1), -1.0);
  EXPECT_TRUE(log.Contains("getSamplingFrequency config=nullptr for nodeID=6, type=2"));
  // Written by the first row of the loop above, so the log must not be cleared in between.
  EXPECT_TRUE(log.Contains("getSamplingFrequency(5,0)=250"));
}

}  // namespace sample_timing_test
}  // namespace velmora
