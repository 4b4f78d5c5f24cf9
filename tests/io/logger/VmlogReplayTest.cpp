// The native log replay end to end: files of records built by the native
// log writer's record builders, read by the native log reader and parser,
// paced on the real "Replay" thread by a manual clock. Payloads are decoded
// by a small test decoder (one sample per payload byte, its time the byte's
// value), so a record's sample count is its payload size.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "ReplayTestSupport.h"
#include "data/FlashFileTransform.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/VelmoraReplay.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/VmlogReader.h"
#include "io/logger/VmlogWriter.h"
#include "support/ContextScope.h"
#include "support/DecodingTransform.h"
#include "support/LogCapture.h"
#include "support/SampleMessages.h"
#include "support/Watchdog.h"

namespace velmora {
namespace vmlog_replay_test {

using test::DrainLoop;
using test::LogCapture;
using test::ManualClock;
using test::Paced;
using test::ReplayListener;
using test::ReplayTest;
using test::Synchronous;
using test::Watchdog;
using Events = std::vector<std::string>;

constexpr std::chrono::milliseconds ms(int n) { return std::chrono::milliseconds(n); }

// Each byte of a record's payload is one sample of that timestamp.
size_t ByteSamples(std::span<const uint8_t> record, size_t start, size_t end,
                   std::vector<Sample>& samples) {
  for (size_t i = start; i < end && i < record.size(); ++i) {
    Sample s;
    s.SetTimestamp(record[i], true);
    samples.push_back(s);
  }
  return end;
}

std::vector<uint8_t> times(uint8_t first, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
  return bytes;
}

// A received-message record of `node` with one sample per payload byte.
std::vector<uint8_t> message(uint32_t node, const std::vector<uint8_t>& payload) {
  return VmlogWriter::CreateMessageRecord(node, 1, false, payload);
}

// A node data record: no node of its own, it belongs to the node before.
std::vector<uint8_t> nodeData(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> body = {0, 0, 0, 42};  // serial number
  body.insert(body.end(), payload.begin(), payload.end());
  return VmlogWriter::CreateRecord(body, 0);
}

std::vector<uint8_t> sourceInfo(const std::wstring& original) {
  LogWriterSourceInfo info;
  info.originalFilename = original;
  return VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info),
                                   VmlogRecordType::SourceInfo);
}

void writeLog(const std::wstring& path, const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> bytes = {'V', 'M', 'L', 'O', 'G'};
  for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  test::WriteFileBytes(path, bytes);
}

std::vector<double> timesOf(const std::vector<Sample>& samples) {
  std::vector<double> out;
  for (const Sample& s : samples) out.push_back(s.timestamp);
  return out;
}

// Records the per-sample waits (the observer of the context it builds).
class WaitLog {
public:
  WaitLog() = default;
  std::vector<uint32_t> Waits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waits_;
  }
  std::future<void> First() { return first_.get_future(); }

private:
  void observe(uint32_t milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waits_.empty()) first_.set_value();
    waits_.push_back(milliseconds);
  }

  mutable std::mutex mutex_;
  std::vector<uint32_t> waits_;
  std::promise<void> first_;
  // Last: the observer it installs calls the members above.
  test::ContextScope scope_{
      {[this] { VmlogReader::SetWaitObserver([this](uint32_t ms) { observe(ms); }); },
       [] { VmlogReader::SetWaitObserver(nullptr); }}};
};

class VmlogReplay : public ReplayTest {
protected:
  size_t buffered(uint32_t node) const {
    uint32_t lost = 0, received = 0;
    DataBuffer::GetStats(LogReader::PortName(file_), node, lost, received);
    return received;
  }

  std::wstring file_ = dir_.File("run.vmlog");
  // The replays' records decode as plain bytes.
  test::ContextScope byteSamples_{test::VmlogDecoding(L"test", ByteSamples)};
};

// The default pace, 5 ms per sample: a record of 8 samples in a tick of one
// is held back by 7 waits of 5 ms; the listeners get all 8 at once.
TEST_F(VmlogReplay, SamplesBeyondTheBatchWaitTheirTurn) {
  ManualClock clock(AsyncThread::Replay);
  LogCapture log(0);
  WaitLog waits;
  writeLog(file_, {message(5, times(10, 8)), message(5, times(20, 1))});
  auto listener = std::make_shared<ReplayListener>(L"log:" + file_);
  ReplayAddListener(listener, file_);
  ASSERT_TRUE(ReplayUpdate(Paced(file_, 5000)));
  clock.Advance(ms(4));
  EXPECT_EQ(buffered(5), 0u);
  clock.Advance(ms(1));
  EXPECT_EQ(buffered(5), 8u);
  EXPECT_EQ(waits.Waits(), std::vector<uint32_t>(7, 5));
  const uint32_t afterFirst = ReplayGetProgress(file_);
  EXPECT_GT(afterFirst, 0u);
  EXPECT_LT(afterFirst, 100u);
  clock.Advance(ms(5));
  EXPECT_EQ(buffered(5), 9u);
  EXPECT_EQ(waits.Waits().size(), 7u);
  EXPECT_TRUE(ReplayIsActive(file_));
  clock.Advance(ms(5));
  EXPECT_FALSE(ReplayIsActive(file_));
  EXPECT_TRUE(log.Contains("End of file"));
  EXPECT_TRUE(log.Contains("Stopping VmlogReader " + utils::wstr2str(file_)));

  DrainLoop(AsyncThread::Listen);
  const Events events = listener->Events();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[2], "received 5 x8");  // after its last sample was buffered
  EXPECT_EQ(events[3].substr(0, 8), "progress");
  EXPECT_EQ(events.back(), "status closed stopped");
  EXPECT_EQ(timesOf(DataBuffer::GetSamples(L"log:" + file_, 5, 9, true)),
            (std::vector<double>{10, 11, 12, 13, 14, 15, 16, 17, 20}));
}

// 250 µs per sample: 4 samples per 1 ms tick and no per-sample wait, so a
// record of 8 adds 4 to the lag; once the lag exceeds 40 (10 ms worth) the
// next tick comes 11 ms after the last and the lag starts again.
TEST_F(VmlogReplay, LagTurnsIntoOnePauseAtQuarterMillisecondPace) {
  ManualClock clock(AsyncThread::Replay);
  LogCapture quiet(-2);
  WaitLog waits;
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 20; ++i) records.push_back(message(5, times(0, 8)));
  writeLog(file_, records);
  ASSERT_TRUE(ReplayUpdate(Paced(file_, 250)));
  clock.Advance(ms(10));
  EXPECT_EQ(buffered(5), 80u);  // lag 40: not more than 10 ms worth yet
  clock.Advance(ms(1));
  EXPECT_EQ(buffered(5), 88u);  // lag 44: the pause comes
  clock.Advance(ms(10));
  EXPECT_EQ(buffered(5), 88u);
  clock.Advance(ms(1));
  EXPECT_EQ(buffered(5), 96u);
  clock.Advance(ms(1));
  EXPECT_EQ(buffered(5), 104u);  // back to a tick per millisecond
  EXPECT_TRUE(waits.Waits().empty());
}

// Node IDs carried from record to record, a record of node 0, a source
// information record, and synchronous reads taking records whole.
TEST_F(VmlogReplay, SynchronousReadTakesWholeRecords) {
  LogCapture quiet(-2);
  writeLog(file_, {sourceInfo(L"first.vmlog"), nodeData(times(1, 2)), message(5, times(3, 3)),
                   nodeData(times(6, 1)), message(0, times(7, 4)), sourceInfo(L"second.vmlog"),
                   message(6, times(11, 1))});
  LogReaderSettings settings = Synchronous(file_);
  settings.validateSettings.nodeID = 7;  // the node of records before any node
  auto listener = std::make_shared<ReplayListener>(L"log:" + file_);
  ReplayAddListener(listener, file_);
  ASSERT_TRUE(ReplayUpdate(settings));

  const auto first = ReplayGetSamples(file_, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(timesOf(first.at(7)), (std::vector<double>{1, 2}));
  EXPECT_EQ(ReplayGetSourceInfo(file_).originalFilename, L"first.vmlog");
  const uint32_t progress = ReplayGetProgress(file_);
  EXPECT_GT(progress, 0u);

  const auto second = ReplayGetSamples(file_, 4);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(timesOf(second.at(5)), (std::vector<double>{3, 4, 5, 6}));
  EXPECT_GT(ReplayGetProgress(file_), progress);

  const auto rest = ReplayGetSamples(file_, 100);
  EXPECT_EQ(rest.count(0), 0u);
  EXPECT_EQ(timesOf(rest.at(6)), (std::vector<double>{11}));
  EXPECT_FALSE(ReplayIsActive(file_));
  EXPECT_EQ(ReplayGetProgress(file_), 100u);
  EXPECT_EQ(ReplayGetSourceInfo(file_).originalFilename, L"second.vmlog");
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events(),
            (Events{"status open opening", "progress 0", "progress 100", "status closed stopped"}));
  EXPECT_TRUE(ReplayGetSamples(file_, 10).empty());
}

TEST_F(VmlogReplay, StrictHeaderCheckRefusesOtherFiles) {
  LogCapture quiet(-2);
  test::WriteFileBytes(file_, {'V', 'M', 'L', 'X', 'G', 0, 0, 0, 6, 2, 0});
  EXPECT_FALSE(ReplayUpdate(Synchronous(file_)));
  EXPECT_FALSE(LogReader::Find(file_, false));
  LogReaderSettings lenient = Synchronous(file_);
  lenient.validateSettings.validateHeader = false;
  EXPECT_TRUE(ReplayUpdate(lenient));

  const std::wstring other = dir_.File("other.vmlog");
  writeLog(other, {message(5, times(1, 2))});
  ASSERT_TRUE(ReplayUpdate(Paced(other, 5000)));
  try {
    ReplayGetSamples(other, 1);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "VmlogReader::getSamples file is already read asynchronously");
  }
}

// A removal during a long per-sample wait cuts the wait short: the tick
// ends, the replay stops and the removal returns.
TEST_F(VmlogReplay, RemovalCutsALongWaitShort) {
  Watchdog watchdog("removal during a per-sample wait", std::chrono::seconds(30));
  ManualClock clock(AsyncThread::Replay);
  LogCapture quiet(-2);
  WaitLog waits;
  std::future<void> waiting = waits.First();
  writeLog(file_, {message(5, times(1, 8))});
  auto listener = std::make_shared<ReplayListener>(L"log:" + file_);
  ReplayAddListener(listener, file_);
  ASSERT_TRUE(ReplayUpdate(Paced(file_, 10000000)));  // 1 s per sample, 7 waits of 1 s
  std::future<void> tick =
      std::async(std::launch::async, [&clock] { clock.Advance(ms(1000), ms(1000)); });
  waiting.wait();
  ReplayRemove(file_);
  tick.wait();
  EXPECT_FALSE(LogReader::Find(file_, false));
  EXPECT_EQ(buffered(5), 8u);
  EXPECT_EQ(waits.Waits(), std::vector<uint32_t>(7, 1000));
  listener->Stopped().wait();
}

class VmlogReplayConcurrent : public VmlogReplay {};

// A tick in a long per-sample wait holds the reader's lock, not the replay's
// small state: while it waits, lookups from several threads find the source
// information it has read, the transformer and the running replay, and
// listeners come and go, all without waiting for the tick. A listener
// removed before the tick's calls are queued hears none of them; one added
// during the wait hears the record and the stop.
TEST_F(VmlogReplayConcurrent, LookupsAndListenersDoNotWaitForATick) {
  Watchdog watchdog("lookups during a per-sample wait", std::chrono::seconds(30));
  ManualClock clock(AsyncThread::Replay);
  LogCapture quiet(-2);
  WaitLog waits;
  std::future<void> waiting = waits.First();
  // 40 samples at 1 s each: the tick would wait 39 s unless cut short.
  writeLog(file_, {sourceInfo(L"first.vmlog"), message(5, times(1, 40))});
  auto removed = std::make_shared<ReplayListener>(L"log:" + file_);
  ReplayAddListener(removed, file_);
  ASSERT_TRUE(ReplayUpdate(Paced(file_, 10000000)));
  std::future<void> tick =
      std::async(std::launch::async, [&clock] { clock.Advance(ms(1000), ms(1000)); });
  waiting.wait();
  const size_t waitsBefore = waits.Waits().size();

  constexpr int kThreads = 3, kRounds = 200;
  std::vector<std::shared_ptr<ReplayListener>> passing;
  for (int i = 0; i < kThreads; ++i) passing.push_back(std::make_shared<ReplayListener>());
  std::vector<std::future<void>> lookups;
  for (int i = 0; i < kThreads; ++i) {
    lookups.push_back(std::async(std::launch::async, [&, i] {
      for (int round = 0; round < kRounds; ++round) {
        EXPECT_EQ(ReplayGetSourceInfo(file_).originalFilename, L"first.vmlog");
        EXPECT_NE(LogReader::getTransformer(file_), nullptr);
        EXPECT_TRUE(ReplayIsActive(file_));
        ReplayAddListener(passing[i], i == 0 ? L"" : file_);
        ReplayRemoveListener(passing[i], i == 0 ? L"" : file_);
      }
    }));
  }
  for (auto& lookup : lookups) lookup.get();
  ReplayRemoveListener(removed, file_);
  auto joined = std::make_shared<ReplayListener>(L"log:" + file_);
  ReplayAddListener(joined, file_);
  // All of that took well under a second: had a lookup waited for a wait of
  // 1 s to end, a few hundred of them would have spanned many.
  EXPECT_LE(waits.Waits().size(), waitsBefore + 1);
  EXPECT_EQ(tick.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  ReplayRemove(file_);
  tick.wait();
  joined->Stopped().wait();
  EXPECT_EQ(buffered(5), 40u);
  EXPECT_EQ(removed->Events(), (Events{"status open opening", "progress 0"}));
  const Events heard = joined->Events();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), "received 5 x40");
  EXPECT_EQ(heard.back(), "status closed stopped");
  for (const auto& listener : passing) EXPECT_TRUE(listener->Events().empty());
}

}  // namespace vmlog_replay_test
}  // namespace velmora

namespace velmora {
namespace vmlog_replay_test {

// Without a test decoder: the replay's own record transform teaches the
// replay's transformer the configurations a log holds, so the source
// lookups answer with them.
TEST_F(ReplayTest, NativeLogTeachesTheReplaysTransformer) {
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("config.vmlog");
  VelmoraConfig config;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 200;
  config.AddConfig(global);
  writeLog(file, {VmlogWriter::CreateConfigRecord(5, config, false)});
  ASSERT_TRUE(ReplayUpdate(Synchronous(file)));
  EXPECT_TRUE(ReplayGetSamples(file, 10).at(5).empty());
  EXPECT_FALSE(ReplayIsActive(file));
  const ReplayColumnsSource lookup;
  EXPECT_EQ(lookup.GetNodeIDs(file), std::vector<uint32_t>{5});
  EXPECT_EQ(lookup.GetConfiguration(file, 5).GetGlobalSamplingConfig().freq, 200);
}

// A native log of real sample messages: the replay decodes them as a
// conversion does, scaled by the node's accelerometer record and timed one
// sampling period apart within a message.
TEST_F(ReplayTest, NativeLogSampleMessagesAreDecoded) {
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("samples.vmlog");
  constexpr uint32_t kNode = 3, kMessages = 3, kPerMessage = 4;
  const AccelConfig accel;
  VelmoraConfig set;
  set.AddConfig(test::radio(2000, 40));
  set.AddConfig(test::globalSampling(200));
  set.AddConfig(std::make_shared<AccelConfig>(accel));
  const DeviceInfo info(kNode, DeviceConnection::Serial,
                        test::versionReply(ServiceHardwareTypeID::Tarsyn3D),
                        test::serialReply(0xA1B2C3D4));
  std::vector<std::vector<uint8_t>> records{
      VmlogWriter::CreateDeviceInfoRecords(kNode, info, false),
      VmlogWriter::CreateConfigRecord(kNode, set, false)};
  std::vector<double> wantX;
  for (uint32_t m = 0; m < kMessages; ++m) {
    std::vector<std::vector<uint8_t>> samples;
    for (uint32_t k = 0; k < kPerMessage; ++k) {
      const int32_t raw = static_cast<int32_t>(m * 10 + k) - 20;
      samples.push_back(test::words({raw, 5, 7}));
      wantX.push_back(raw * accel.GetRangeFactor());
    }
    records.push_back(VmlogWriter::CreateMessageRecord(kNode, 40 * (m + 1), false,
                                                       test::sampleMessage({0}, samples)));
  }
  writeLog(file, records);
  ASSERT_TRUE(ReplayUpdate(Synchronous(file)));
  const auto got = ReplayGetSamples(file, 100);
  ASSERT_EQ(got.count(kNode), 1u);
  const auto& samples = got.at(kNode);
  ASSERT_EQ(samples.size(), wantX.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_TRUE(samples[i].hasAccelerometer) << i;
    EXPECT_NEAR(samples[i].accelerometer.x, wantX[i], 1e-9) << i;
    EXPECT_NEAR(samples[i].accelerometer.z, 7 * accel.GetRangeFactor(), 1e-9) << i;
    if (i % kPerMessage != 0) {
      EXPECT_NEAR(samples[i].timestamp - samples[i - 1].timestamp, 0.005, 1e-6) << i;
    }
  }
}

}  // namespace vmlog_replay_test
}  // namespace velmora
