// The replay manager: pacing, port names, the registry's operations and
// listener lists, and the paced, paused and synchronous modes of a replay,
// run end to end with CSV files on the real "Replay" and "Listen" threads.
// Replay ticks are timed by a manual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReplayTestSupport.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/VelmoraReplay.h"
#include "io/logger/CompressedWriter.h"
#include "support/LogCapture.h"

namespace velmora {
namespace log_reader_test {

using test::CsvRows;
using test::DrainLoop;
using test::LogCapture;
using test::ManualClock;
using test::Paced;
using test::ReplayListener;
using test::ReplayTest;
using test::Synchronous;
using test::WriteText;
using Events = std::vector<std::string>;

constexpr std::chrono::milliseconds ms(int n) { return std::chrono::milliseconds(n); }

size_t buffered(const std::wstring& file, uint32_t node) {
  uint32_t lost = 0, received = 0;
  DataBuffer::GetStats(LogReader::PortName(file), node, lost, received);
  return received;
}

size_t bufferedAll(const std::wstring& file) { return buffered(file, 3) + buffered(file, 4); }

TEST(LogReaderPacing, TicksAndBatchesFollowTheReadInterval) {
  struct Case {
    uint32_t interval, tick, batch;
  };
  const Case cases[] = {
      {0, 0, 1},          {1, 1, 1000},
      {7, 1, 1000},       {9, 1, 1000},
      {10, 1, 100},       {250, 1, 4},
      {333, 33, 100},     {1000, 1, 1},
      {1234, 123, 100},   {5000, 5, 1},
      {10000, 10, 1},     {16667, 833, 50},
      {1000000, 1000, 1}, {1000010, 991, 1},
      {2000000, 1000, 1}, {std::numeric_limits<uint32_t>::max(), 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    const LogReader::Pacing pacing = LogReader::ComputePacing(c.interval);
    EXPECT_EQ(pacing.tickInterval, c.tick);
    EXPECT_EQ(pacing.batchSize, c.batch);
  }
}

TEST(LogReaderPortName, PrefixIsAddedOnce) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"run.csv", L"log:run.csv"},
      {L"log:run.csv", L"log:run.csv"},
      {L"LOG:run.csv", L"log:LOG:run.csv"},
      {L" log:x", L"log: log:x"},
      {L"", L"log:"},
  };
  for (const auto& [name, port] : cases) {
    EXPECT_EQ(LogReader::PortName(name), port) << utils::wstr2str(name);
  }
}

TEST_F(ReplayTest, UnknownNamesAnswerEmpty) {
  const std::wstring name = dir_.File("none.csv");
  EXPECT_FALSE(ReplayIsActive(name));
  EXPECT_FALSE(LogReader::Find(name, false));
  EXPECT_TRUE(ReplayGetSamples(name, 10).empty());
  EXPECT_EQ(ReplayGetProgress(name), 0u);
  EXPECT_EQ(LogReader::getTransformer(name), nullptr);
  EXPECT_TRUE(ReplayGetSourceInfo(name).originalFilename.empty());
  EXPECT_EQ(ReplayGetSourceInfo(name).versionInfo, LogWriterSourceInfo().versionInfo);
  EXPECT_TRUE(LogReader::Remove(name));
}

TEST_F(ReplayTest, OnlyExistingNativeOrCsvFilesAreReplayed) {
  const std::wstring missing = dir_.File("missing.csv");
  EXPECT_FALSE(ReplayUpdate(Synchronous(missing)));
  EXPECT_FALSE(LogReader::Find(missing, false));

  for (const char* name : {"run.bvh", "run.mat", "run.v3d", "run.mat.gz"}) {
    SCOPED_TRACE(name);
    const std::wstring file = dir_.File(name);
    WriteText(file, CsvRows(2));
    // Samples an earlier replay of the same port left are dropped even so.
    DataBuffer::Receive(LogReader::PortName(file), 3, Sample());
    EXPECT_FALSE(ReplayUpdate(Synchronous(file)));
    EXPECT_FALSE(LogReader::Find(file, false));
    EXPECT_EQ(buffered(file, 3), 0u);
  }

  // A compressed CSV file is typed by the name before ".gz".
  const std::wstring gz = dir_.File("run.csv.gz");
  {
    CompressedWriter out(gz, std::ios_base::out);
    out << CsvRows(4);
  }
  ASSERT_TRUE(ReplayUpdate(Synchronous(gz)));
  const auto samples = ReplayGetSamples(gz, 100);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples.at(3).size() + samples.at(4).size(), 4u);

  // An explicit type overrides the name.
  const std::wstring text = dir_.File("run.txt");
  WriteText(text, CsvRows(2));
  LogReaderSettings typed = Synchronous(text);
  typed.logFileType = LogFileType::CSV;
  ASSERT_TRUE(ReplayUpdate(typed));
  EXPECT_EQ(ReplayGetSamples(text, 100).size(), 2u);
}

TEST_F(ReplayTest, NameWithOrWithoutPrefixIsTheSameReplay) {
  const std::wstring file = dir_.File("run.csv");
  const std::wstring port = L"log:" + file;
  WriteText(file, CsvRows(2));
  auto listener = std::make_shared<ReplayListener>(port);
  ReplayAddListener(listener, L"");

  ASSERT_TRUE(ReplayUpdate(Synchronous(file)));
  EXPECT_TRUE(ReplayIsActive(port));
  EXPECT_TRUE(ReplayUpdate(Synchronous(port)));  // an update, not a second replay
  const auto samples = ReplayGetSamples(port, 10);
  EXPECT_EQ(samples.size(), 2u);
  EXPECT_FALSE(ReplayIsActive(file));
  EXPECT_TRUE(LogReader::Find(file, false));
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events(),
            (Events{"status open opening", "progress 0", "progress 100", "status closed stopped"}));
  ReplayRemove(port);
  EXPECT_FALSE(LogReader::Find(file, false));
}

TEST_F(ReplayTest, PendingListenersAreTakenByTheExactName) {
  const std::wstring file = dir_.File("run.csv");
  const std::wstring port = L"log:" + file;
  WriteText(file, CsvRows(2));
  auto byName = std::make_shared<ReplayListener>(port);
  auto byPort = std::make_shared<ReplayListener>(port);
  auto removed = std::make_shared<ReplayListener>(port);
  ReplayAddListener(byName, file);
  ReplayAddListener(byPort, port);  // pending under "log:..." and never taken
  ReplayAddListener(removed, file);
  ReplayRemoveListener(removed, file);

  ASSERT_TRUE(ReplayUpdate(Synchronous(file)));
  ReplayGetSamples(file, 100);
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(byName->Events(),
            (Events{"status open opening", "progress 0", "progress 100", "status closed stopped"}));
  EXPECT_TRUE(byPort->Events().empty());
  EXPECT_TRUE(removed->Events().empty());

  // Taken over by that replay only: the next replay of the file must be given
  // the listener again.
  ReplayRemove(file);
  ASSERT_TRUE(ReplayUpdate(Synchronous(file)));
  ReplayRemove(file);
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(byName->Events().size(), 4u);
}

TEST_F(ReplayTest, ListenerForAllReplaysHearsEachCallOnce) {
  const std::wstring a = dir_.File("a.csv");
  const std::wstring b = dir_.File("b.csv");
  WriteText(a, CsvRows(1));
  WriteText(b, CsvRows(1));
  auto listener = std::make_shared<ReplayListener>(L"log:" + a);
  ASSERT_TRUE(ReplayUpdate(Synchronous(a)));
  ReplayAddListener(listener, L"");           // an existing replay
  ReplayAddListener(listener, a);             // and by name as well
  ASSERT_TRUE(ReplayUpdate(Synchronous(b)));  // a later replay
  ReplayGetSamples(a, 10);
  ReplayGetSamples(b, 10);
  DrainLoop(AsyncThread::Listen);
  const std::string onB = "on log:" + utils::wstr2str(b) + ": ";
  EXPECT_EQ(listener->Events(),
            (Events{onB + "status open opening", onB + "progress 0", "progress 100",
                    "status closed stopped", onB + "progress 100", onB + "status closed stopped"}));

  ReplayRemoveListener(listener, L"");
  const std::wstring c = dir_.File("c.csv");
  WriteText(c, CsvRows(1));
  ASSERT_TRUE(ReplayUpdate(Synchronous(c)));
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events().size(), 6u);
}

// An empty listener, for all replays, by name or pending, is not called: the
// replay runs and the listeners beside it hear every call.
TEST_F(ReplayTest, AnEmptyListenerIsIgnored) {
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, CsvRows(1));
  auto listener = std::make_shared<ReplayListener>(L"log:" + file);
  ReplayAddListener(nullptr, L"");
  ReplayAddListener(nullptr, file);  // pending until the replay is made
  ReplayAddListener(listener, file);
  ASSERT_TRUE(ReplayUpdate(Synchronous(file)));
  ReplayAddListener(nullptr, file);  // on the running replay
  EXPECT_FALSE(ReplayGetSamples(file, 10).empty());
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events(),
            (Events{"status open opening", "progress 0", "progress 100", "status closed stopped"}));
}

// The pacing of one line per tick over a legend, two rows and the final
// empty read: progress 25, 50, 75, 100, then the end of the file.
TEST_F(ReplayTest, PacedReplayReportsProgressPerTick) {
  ManualClock clock(AsyncThread::Replay);
  LogCapture log(0);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, "timestamp,node-id,ax,ay,az\n1.0,3,1,2,3\n2.0,4,4,5,6\n");
  auto listener = std::make_shared<ReplayListener>(L"log:" + file);
  ReplayAddListener(listener, file);
  ASSERT_TRUE(ReplayUpdate(Paced(file, 5000)));  // one line every 5 ms

  clock.Advance(ms(4));
  EXPECT_EQ(ReplayGetProgress(file), 0u);
  for (const uint32_t expected : {25u, 50u, 75u, 100u}) {
    clock.Advance(ms(5));
    EXPECT_EQ(ReplayGetProgress(file), expected);
    EXPECT_TRUE(ReplayIsActive(file));
  }
  EXPECT_TRUE(log.Contains("skipping line''"));  // the final empty read
  clock.Advance(ms(5));
  EXPECT_FALSE(ReplayIsActive(file));
  EXPECT_EQ(ReplayGetProgress(file), 100u);
  EXPECT_TRUE(log.Contains("Read error=CSVLogReader::file stream dried up"));
  EXPECT_TRUE(log.Contains("Stopping CSVLogReader " + utils::wstr2str(file)));

  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events(),
            (Events{"status open opening", "progress 0", "progress 25", "received 3 x1",
                    "progress 50", "received 4 x1", "progress 75", "progress 100", "progress 100",
                    "status closed stopped"}));
  const auto samples = listener->Samples();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_DOUBLE_EQ(samples[1].second.timestamp, 2.0);
  EXPECT_DOUBLE_EQ(samples[1].second.accelerometer.z, 6.0);
  EXPECT_EQ(buffered(file, 3), 1u);
  EXPECT_EQ(buffered(file, 4), 1u);

  // A finished replay is updated, and stays finished.
  EXPECT_TRUE(ReplayUpdate(Paced(file, 1000)));
  clock.Advance(ms(10));
  EXPECT_FALSE(ReplayIsActive(file));
  EXPECT_EQ(bufferedAll(file), 2u);
}

// 250 µs per sample: 4 lines per 1 ms tick, whatever the file's time stamps.
TEST_F(ReplayTest, QuarterMillisecondIntervalReadsFourLinesPerTick) {
  ManualClock clock(AsyncThread::Replay);
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, CsvRows(400));  // 402 line reads with the legend and the end
  ASSERT_TRUE(ReplayUpdate(Paced(file, 250)));
  clock.Advance(ms(1));
  EXPECT_EQ(bufferedAll(file), 3u);  // the legend took a place in the batch
  clock.Advance(ms(9));
  EXPECT_EQ(bufferedAll(file), 39u);
  clock.Advance(ms(90));
  EXPECT_EQ(bufferedAll(file), 399u);
  EXPECT_TRUE(ReplayIsActive(file));
  clock.Advance(ms(1));
  EXPECT_EQ(bufferedAll(file), 400u);
  EXPECT_FALSE(ReplayIsActive(file));
}

// A new interval takes effect at the next tick: its batch at once, its tick
// interval from the tick after.
TEST_F(ReplayTest, SpeedChangeAppliesFromTheNextTick) {
  ManualClock clock(AsyncThread::Replay);
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, CsvRows(300));
  ASSERT_TRUE(ReplayUpdate(Paced(file, 5000)));
  clock.Advance(ms(10));  // the legend, then row 1
  EXPECT_EQ(bufferedAll(file), 1u);
  ASSERT_TRUE(ReplayUpdate(Paced(file, 333)));  // 100 lines every 33 ms
  clock.Advance(ms(5));                         // the tick armed before, at 15 ms
  EXPECT_EQ(bufferedAll(file), 101u);
  clock.Advance(ms(32));
  EXPECT_EQ(bufferedAll(file), 101u);
  clock.Advance(ms(1));  // 33 ms after the last tick
  EXPECT_EQ(bufferedAll(file), 201u);
}

// Switching autoRead off pauses a paced replay after the tick already
// armed; it can then be read synchronously, and resumes paced where it stood.
TEST_F(ReplayTest, PausedReplayResumesWhereItStood) {
  ManualClock clock(AsyncThread::Replay);
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, CsvRows(20));
  ASSERT_TRUE(ReplayUpdate(Paced(file, 5000)));
  clock.Advance(ms(10));
  ASSERT_EQ(bufferedAll(file), 1u);

  LogReaderSettings paused = Paced(file, 5000);
  paused.autoRead = false;
  ASSERT_TRUE(ReplayUpdate(paused));
  clock.Advance(ms(5));  // the armed tick still runs once
  EXPECT_EQ(bufferedAll(file), 2u);
  clock.Advance(ms(50));
  EXPECT_EQ(bufferedAll(file), 2u);
  EXPECT_TRUE(ReplayIsActive(file));

  const auto read = ReplayGetSamples(file, 3);  // rows 3 to 5
  ASSERT_EQ(read.size(), 2u);
  EXPECT_DOUBLE_EQ(read.at(3).front().timestamp, 0.03);
  EXPECT_DOUBLE_EQ(read.at(4).front().timestamp, 0.04);
  EXPECT_EQ(read.at(3).size() + read.at(4).size(), 3u);
  EXPECT_EQ(bufferedAll(file), 2u);  // a synchronous read fills no buffer

  ASSERT_TRUE(ReplayUpdate(Paced(file, 5000)));
  clock.Advance(ms(5));
  ASSERT_EQ(buffered(file, 4), 2u);
  EXPECT_DOUBLE_EQ(DataBuffer::GetSamples(L"log:" + file, 4, 2, true).back().timestamp, 0.06);
}

TEST_F(ReplayTest, SynchronousReplayReadsOnlyWhenAsked) {
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, "# a comment of the header\n# Unit of measurement\n" + CsvRows(30));
  auto listener = std::make_shared<ReplayListener>(L"log:" + file);
  ReplayAddListener(listener, file);
  ASSERT_TRUE(ReplayUpdate(Synchronous(file)));

  const auto first = ReplayGetSamples(file, 10);  // comments and legend do not count
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first.at(3).size(), 5u);
  EXPECT_EQ(first.at(4).size(), 5u);
  const uint32_t afterFirst = ReplayGetProgress(file);
  EXPECT_GT(afterFirst, 0u);
  ReplayGetSamples(file, 10);
  EXPECT_GT(ReplayGetProgress(file), afterFirst);
  EXPECT_LT(ReplayGetProgress(file), 100u);
  EXPECT_EQ(bufferedAll(file), 0u);
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events(), (Events{"status open opening", "progress 0"}));

  const auto rest = ReplayGetSamples(file, 1000);  // fewer than asked: the end
  EXPECT_EQ(rest.at(3).size() + rest.at(4).size(), 10u);
  EXPECT_FALSE(ReplayIsActive(file));
  EXPECT_EQ(ReplayGetProgress(file), 100u);
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events(),
            (Events{"status open opening", "progress 0", "progress 100", "status closed stopped"}));
  EXPECT_TRUE(ReplayGetSamples(file, 10).empty());
}

TEST_F(ReplayTest, SynchronousReadOfAPacedReplayFails) {
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, CsvRows(2));
  ASSERT_TRUE(ReplayUpdate(Paced(file, 1000000)));
  try {
    ReplayGetSamples(file, 1);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "CSVLogReader::getSamples file is already read asynchronously");
  }
  EXPECT_TRUE(ReplayIsActive(file));
}

// The source lookups keep answering after the end of the file, until the
// replay is removed.
TEST_F(ReplayTest, FinishedReplayKeepsItsNodesUntilRemoved) {
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file,
            "# Node 3 (Tarsyn 3D rev0, v1.0.0)\n#   Global: Transmit Data: yes, Sampling Rate: "
            "100 Hz, Sampling Mode: x\n" +
                CsvRows(4));
  auto listener = std::make_shared<ReplayListener>(L"log:" + file);
  ReplayAddListener(listener, file);
  ASSERT_TRUE(ReplayUpdate(Paced(file, 0)));  // as fast as ticks come
  listener->Stopped().wait();
  EXPECT_FALSE(ReplayIsActive(file));
  EXPECT_EQ(ReplayGetProgress(file), 100u);

  const ReplayColumnsSource lookup;
  EXPECT_EQ(lookup.GetNodeIDs(file), std::vector<uint32_t>{3});
  EXPECT_EQ(lookup.GetConfiguration(L"log:" + file, 3).GetGlobalSamplingConfig().freq, 100);
  EXPECT_DOUBLE_EQ(lookup.GetSamplingFrequency(file, 3, ConfigType::GlobalSamplingConfig, 0, -1),
                   100.0);
  EXPECT_EQ(lookup.GetDeviceInfo(file, 4).GetNodeID(), 4u);

  ReplayRemove(file);
  EXPECT_TRUE(lookup.GetNodeIDs(file).empty());
  EXPECT_FALSE(lookup.GetConfiguration(file, 3).HasConfigs());
  EXPECT_DOUBLE_EQ(lookup.GetSamplingFrequency(file, 3, ConfigType::GlobalSamplingConfig, 0, -1),
                   -1.0);
  EXPECT_EQ(ReplayGetProgress(file), 0u);
}

// Removing a replay whose tick is armed but not due: the tick never reads.
TEST_F(ReplayTest, TickArmedBeforeRemovalReadsNothing) {
  ManualClock clock(AsyncThread::Replay);
  LogCapture log(2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, CsvRows(10));
  auto listener = std::make_shared<ReplayListener>(L"log:" + file);
  ReplayAddListener(listener, file);
  ASSERT_TRUE(ReplayUpdate(Paced(file, 5000)));
  ReplayRemove(file);
  clock.Advance(ms(20));
  EXPECT_EQ(bufferedAll(file), 0u);
  EXPECT_TRUE(log.Contains("Aborted, "));
  EXPECT_TRUE(log.Contains("Destructed with logfile=" + utils::wstr2str(file)));
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events(),
            (Events{"status open opening", "progress 0", "progress 100", "status closed stopped"}));
}

}  // namespace log_reader_test
}  // namespace velmora
