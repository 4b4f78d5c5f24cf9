// The per-message forms of the sample path (timing, node status and buffer
// storage of all samples of a message under one lock, the message's timing
// passed down) against the per-sample forms: the same samples, times, losses,
// battery values, buffer contents and log lines. And the battery history's
// reuse of a uniform history's sum against a fresh summation.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "data/BatteryState.h"
#include "data/DataBuffer.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraSamples.h"
#include "dll/ConnectionSettings.h"
#include "support/LogCapture.h"
#include "support/SampleDataPath.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace message_batch_test {

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// ---- the battery history ----

struct HistoryStep {
  double entry = 0.0;
  size_t capacityBefore = 0;  // 0: unchanged
};

struct HistoryCase {
  const char* name;
  size_t capacity;
  std::vector<HistoryStep> steps;
};

// The mean of the entries, summed oldest first.
double freshMean(const std::deque<double>& entries) {
  return std::accumulate(entries.begin(), entries.end(), 0.0) / static_cast<double>(entries.size());
}

TEST(BatteryHistoryTest, MeansEqualAFreshSummationBitForBit) {
  const double a = 55.00000000000004;
  const double b = 0.1;
  const std::vector<HistoryCase> cases = {
      {"uniform, broken, uniform again", 3, {{a}, {a}, {a}, {a}, {b}, {a}, {a}, {a}, {a}}},
      {"values whose sums depend on order", 3, {{0.1}, {0.2}, {0.3}, {0.1}, {0.1}, {0.1}, {0.2}}},
      // A shrink drops the newest entries: the run of equal newest entries
      // before it says nothing about the history after it. Here a stale run
      // would take [1, 5, 5] for the uniform [5, 5, 5] summed before.
      {"shrink after a uniform history of the same value",
       3,
       {{5}, {5}, {5}, {1, 4}, {5}, {5}, {5, 3}}},
      {"growth keeps the entries", 2, {{7}, {7}, {7, 4}, {7}, {7}, {7}}},
      {"one entry", 1, {{a}, {a}, {b}, {b}}},
      {"zeroes of both signs", 2, {{0.0}, {-0.0}, {-0.0}, {0.0}, {0.0}}},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    BatteryState state;
    state.SetHistoryCapacity(c.capacity);
    std::deque<double> model;
    size_t capacity = c.capacity;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const HistoryStep& step = c.steps[i];
      if (step.capacityBefore != 0) {
        state.SetHistoryCapacity(step.capacityBefore);
        capacity = step.capacityBefore;
        while (model.size() > capacity) model.pop_back();  // the newest go
      }
      model.push_back(step.entry);
      if (model.size() > capacity) model.pop_front();
      const double mean = state.PushEstimate(step.entry);
      EXPECT_EQ(bits(mean), bits(freshMean(model))) << "step " << i << ": " << mean;
      ASSERT_EQ(std::vector<double>(state.history.begin(), state.history.end()),
                std::vector<double>(model.begin(), model.end()));
    }
  }
}

TEST(BatteryHistoryTest, AHistoryWithoutRoomGivesTheEntry) {
  BatteryState state;
  state.SetHistoryCapacity(0);
  EXPECT_EQ(state.PushEstimate(42.5), 42.5);
  EXPECT_EQ(state.PushEstimate(42.5), 42.5);
  EXPECT_TRUE(state.history.empty());
}

// ---- the sample path per message against per sample ----

const std::wstring kSourceOne = L"COM41";
const std::wstring kSourceBatch = L"COM42";
constexpr uint32_t kSlots = 40;

struct Message {
  uint32_t sn;
  uint16_t millivolts;
  uint32_t samples;
};

struct PathCase {
  const char* name;
  bool interpolation;
  std::vector<Message> messages;
};

std::vector<uint8_t> motionMessage(const Message& m, int step) {
  std::vector<std::vector<uint8_t>> samples;
  for (uint32_t i = 0; i < m.samples; ++i) {
    samples.push_back(test::motionSample(step + static_cast<int>(i), m.millivolts));
  }
  return test::sampleMessage(test::motionChannels(), samples);
}

std::shared_ptr<TransformSample> motionTransformer(const std::wstring& source, bool interpolation) {
  auto t = std::make_shared<TransformSample>(source, SourceKind::Serial);
  t->setVersion(1, test::versionReply(ServiceHardwareTypeID::TarsynMini));
  t->addConfig(1, test::motionNodeConfig(200));
  if (interpolation) t->enableInterpolation();
  return t;
}

// The data path one sample at a time, each step looking the node's timing up
// itself, as it was before the per-message forms.
std::vector<Sample> decodeOneByOne(TransformSample& transformer, uint32_t node, uint32_t sn,
                                   const std::vector<uint8_t>& message, int16_t rssi) {
  std::vector<Sample> samples;
  VelmoraSamples decoder(sn, 0, node, transformer);
  decoder.parse(message.data(), static_cast<uint32_t>(message.size()));
  for (uint32_t k = 0; k < decoder.count; ++k) decoder.getSample(transformer, k, samples);
  const TimingSettings settings =
      transformer.getTimingSettings(node, static_cast<uint32_t>(samples.size()), sn);
  for (Sample& s : samples) transformer.setTimeAndLost(node, s, settings, true);
  if (!samples.empty() && samples.front().lostSamples == 1) {
    Sample missing;
    if (transformer.interpolate(node, missing, samples.front())) {
      const TimingSettings before = transformer.getTimingSettings(node, 0, missing.seqNr);
      transformer.setTimeAndLost(node, missing, before, false);
      samples.insert(samples.begin(), missing);
    }
  }
  if (!samples.empty() && transformer.isInterpolationEnabled()) {
    transformer.setLastSample(node, samples.back());
  }
  for (Sample& s : samples) transformer.updateNodeStatus(node, s.status);
  if (!samples.empty()) transformer.setRssi(node, rssi, samples.front());
  return samples;
}

void expectSameSamples(const std::vector<Sample>& one, const std::vector<Sample>& batch) {
  ASSERT_EQ(one.size(), batch.size());
  for (size_t i = 0; i < one.size(); ++i) {
    SCOPED_TRACE(i);
    const Sample& x = one[i];
    const Sample& y = batch[i];
    EXPECT_EQ(x.seqNr, y.seqNr);
    EXPECT_EQ(x.slot, y.slot);
    EXPECT_EQ(x.index, y.index);
    EXPECT_EQ(bits(x.timestamp), bits(y.timestamp));
    EXPECT_EQ(x.timeValid, y.timeValid);
    EXPECT_EQ(x.lostSamples, y.lostSamples);
    EXPECT_EQ(bits(x.accelerometer.x), bits(y.accelerometer.x));
    EXPECT_EQ(bits(x.gyroscope.y), bits(y.gyroscope.y));
    EXPECT_EQ(bits(x.compass.z), bits(y.compass.z));
    EXPECT_EQ(x.hasRssi, y.hasRssi);
    EXPECT_EQ(bits(x.rssi), bits(y.rssi));
    ASSERT_EQ(x.status.size(), y.status.size());
    for (auto a = x.status.begin(), b = y.status.begin(); a != x.status.end(); ++a, ++b) {
      EXPECT_EQ(a->first, b->first);
      EXPECT_EQ(bits(a->second.value), bits(b->second.value));
      EXPECT_EQ(a->second.raw, b->second.raw);
      EXPECT_EQ(a->second.statusVersion, b->second.statusVersion);
    }
  }
}

TEST(MessageBatchTest, PerMessageFormsMatchThePerSampleForms) {
  const std::vector<PathCase> cases = {
      {"steady frames, a steady battery",
       false,
       {{81, 3850, 4}, {121, 3850, 4}, {161, 3850, 4}, {201, 3850, 4}, {241, 3850, 4}}},
      {"a changing battery",
       false,
       {{81, 3850, 4}, {121, 4100, 4}, {161, 3700, 4}, {201, 3700, 4}, {241, 3400, 4}}},
      {"a lost frame, a duplicate and a step back",
       false,
       {{81, 3850, 4}, {161, 3850, 4}, {161, 3850, 4}, {121, 3850, 4}, {201, 3850, 2}}},
      {"one lost sample filled in",
       true,
       {{81, 3850, 4}, {121, 3850, 4}, {161, 3850, 3}, {201, 3850, 4}, {241, 3850, 4}}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataBuffer::Remove(L"");
    const auto one = motionTransformer(kSourceOne, c.interpolation);
    const auto batch = motionTransformer(kSourceBatch, c.interpolation);
    std::vector<Sample> batched;
    int step = 0;
    for (const Message& m : c.messages) {
      const std::vector<uint8_t> message = motionMessage(m, step);
      step += static_cast<int>(m.samples);
      std::vector<std::string> oneLog;
      std::vector<std::string> batchLog;
      std::vector<Sample> single;
      {
        test::LogCapture log(3);
        single = decodeOneByOne(*one, 1, m.sn, message, -6000);
        for (const Sample& s : single) DataBuffer::Receive(kSourceOne, 1, s);
        oneLog = log.Messages();
      }
      {
        test::LogCapture log(3);
        test::DecodeMessage(*batch, 1, m.sn, message.data(), static_cast<uint32_t>(message.size()),
                            -6000, batched);
        DataBuffer::Receive(kSourceBatch, 1, batched);
        batchLog = log.Messages();
      }
      SCOPED_TRACE(m.sn);
      expectSameSamples(single, batched);
      // The source name is part of some lines; the rest is the same.
      for (std::string& line : oneLog) {
        for (size_t at; (at = line.find("COM41")) != std::string::npos;)
          line.replace(at, 5, "COM42");
      }
      EXPECT_EQ(oneLog, batchLog);
      ASSERT_FALSE(single.empty());
    }
    const std::vector<Sample> storedOne = DataBuffer::GetSamples(kSourceOne, 1, 1000, false);
    const std::vector<Sample> storedBatch = DataBuffer::GetSamples(kSourceBatch, 1, 1000, false);
    EXPECT_GE(storedOne.size(), c.messages.size());
    expectSameSamples(storedOne, storedBatch);
    uint32_t lostOne = 0, receivedOne = 0, lostBatch = 1, receivedBatch = 1;
    DataBuffer::GetStats(kSourceOne, 1, lostOne, receivedOne);
    DataBuffer::GetStats(kSourceBatch, 1, lostBatch, receivedBatch);
    EXPECT_EQ(lostOne, lostBatch);
    EXPECT_EQ(receivedOne, receivedBatch);
  }
  DataBuffer::Remove(L"");
}

// A buffer filled a message at a time trims as one filled sample by sample.
TEST(MessageBatchTest, BufferedMessagesTrimAsSingleSamples) {
  DataBuffer::Remove(L"");
  DataBuffer::SetBufferSize(kSourceOne, 10);
  DataBuffer::SetBufferSize(kSourceBatch, 10);
  std::vector<Sample> message(3);
  for (uint32_t m = 0; m < 9; ++m) {
    for (uint32_t i = 0; i < message.size(); ++i) {
      message[i].SetSeqNrSlotIndex(m, 0, i);
      message[i].SetLostSamples(i == 0 ? m : 0);
    }
    for (const Sample& s : message) DataBuffer::Receive(kSourceOne, 2, s);
    DataBuffer::Receive(kSourceBatch, 2, message);
  }
  DataBuffer::Receive(kSourceBatch, 2, std::span<const Sample>());  // nothing, no buffer change
  const auto one = DataBuffer::GetSamples(kSourceOne, 2, 100, false);
  const auto batch = DataBuffer::GetSamples(kSourceBatch, 2, 100, false);
  ASSERT_EQ(one.size(), batch.size());
  EXPECT_LT(one.size(), 27u);  // trimmed on the way
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].seqNr, batch[i].seqNr);
    EXPECT_EQ(one[i].index, batch[i].index);
  }
  uint32_t lost[2] = {0, 0}, received[2] = {0, 0};
  DataBuffer::GetStats(kSourceOne, 2, lost[0], received[0]);
  DataBuffer::GetStats(kSourceBatch, 2, lost[1], received[1]);
  EXPECT_EQ(received[0], 27u);
  EXPECT_EQ(received[1], 27u);
  EXPECT_EQ(lost[0], 36u);
  EXPECT_EQ(lost[1], 36u);
  DataBuffer::Remove(L"");
}

// The timing the caller took for the message gives the settings the node's
// own timing gives, valid or not (an invalid one is derived again after the
// sequence number is recorded).
TEST(MessageBatchTest, PassedTimingGivesTheSameSettings) {
  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured);
    const auto lookedUp = std::make_shared<TransformSample>(kSourceOne, SourceKind::Serial);
    const auto passed = std::make_shared<TransformSample>(kSourceBatch, SourceKind::Serial);
    for (const auto& t : {lookedUp, passed}) {
      t->setVersion(1, test::versionReply(ServiceHardwareTypeID::TarsynMini));
      if (configured) t->addConfig(1, test::motionNodeConfig(200));
    }
    for (const uint32_t sn : {81u, 121u, 161u, 241u}) {
      const TimingInfo timing = passed->getTimingInfo(1);
      EXPECT_EQ(lookedUp->getTimingInfo(1), timing);
      const TimingSettings a = lookedUp->getTimingSettings(1, 4, sn);
      const TimingSettings b = passed->getTimingSettings(1, 4, sn, timing);
      EXPECT_EQ(a, b) << sn;
      EXPECT_EQ(VelmoraSamples(sn, 0, 1, *lookedUp).slot,
                VelmoraSamples(sn, 0, 1, *passed, timing).slot);
    }
    // Configured, the timing becomes valid once a sequence number is known.
    EXPECT_EQ(passed->getTimingInfo(1).valid, configured);
  }
}

// The receive road's timing of a message, from the node's decoding state,
// against the node's own: the same settings and the same lines, for a
// source's first message and those after it, of the length the timing
// expects or not, over the kinds of timing a node can have.
TEST(MessageBatchTest, AMessagesTimingFromTheNodesStateIsTheNodesOwn) {
  const auto slotted = [](bool isSlotted, double rate, uint32_t slots) {
    TimingInfo t;
    t.valid = true;
    t.slotted = isSlotted;
    t.slotFrequency = 2000.0;
    t.rate = rate;
    t.nSlots = slots;
    t.frameSize = 4;
    return t;
  };
  struct Row {
    const char* name;
    TimingInfo timing;
    bool frameCounter;
  };
  std::vector<Row> rows = {
      {"radio slots", slotted(true, 200, 40), false},
      {"radio slots, not on a whole frame", slotted(true, 150, 40), false},
      {"sequence numbers one frame on", slotted(true, 200, 40), false},
      {"a model's offsets", slotted(true, 200, 40), false},
      {"frames of messages", slotted(false, 200, 4), false},
      {"on the sample grid", slotted(true, 1000, 40), false},
      {"no slots to count", slotted(true, 200, 0), false},
      {"a frame counter", slotted(true, 200, 40), true},
      {"a frame counter without a rate", slotted(true, 0, 40), true},
  };
  rows[2].timing.addFrameToSn = true;
  rows[3].timing.timeOffset = -73000.0;
  rows[3].timing.sampleOffset = -0.005;
  rows[5].timing.alignToSampleGrid = true;
  rows[5].timing.timeOffset = 5000.0;
  // Samples in the message and its sequence number.
  const std::vector<std::pair<uint32_t, uint32_t>> messages = {
      {2, 81}, {4, 121}, {4, 161}, {3, 201}, {4, 7}, {4, 0xFFFFFFF0u}, {1, 0}};
  size_t lines = 0;  // the comparison covers logged messages too
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TransformSample road(L"COM9", SourceKind::Serial);
    TransformSample own(L"COM9", SourceKind::Serial);
    for (TransformSample* t : {&road, &own}) {
      t->setFrameCounter(1, row.frameCounter);
      t->storeTimingInfo(1, row.timing);
    }
    for (const auto& [samples, sn] : messages) {
      SCOPED_TRACE(sn);
      std::vector<std::string> roadLog;
      std::vector<std::string> ownLog;
      TimingSettings fromState;
      TimingSettings fromNode;
      {
        test::LogCapture log(3);
        const NodeDecodingState& state = road.messageDecodingState(1);
        fromState = road.messageTiming(state, samples, sn, row.timing);
        roadLog = log.Messages();
      }
      {
        test::LogCapture log(3);
        fromNode = own.getTimingSettings(1, samples, sn, row.timing);
        ownLog = log.Messages();
      }
      EXPECT_EQ(fromState, fromNode);
      EXPECT_EQ(bits(fromState.snTime), bits(fromNode.snTime));
      EXPECT_EQ(roadLog, ownLog);
      lines += ownLog.size();
    }
  }
  EXPECT_GT(lines, 0u);
}

}  // namespace message_batch_test
}  // namespace velmora
