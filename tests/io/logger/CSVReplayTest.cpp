// The CSV replay end to end: files written by the CSV log writer replayed
// paced and synchronously with a copy of the replay, the copy read back, and
// the copy's writer reaching the replay registry from inside a tick or a
// synchronous read while other threads update and remove the replay.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CSVTestSource.h"
#include "ReplayTestSupport.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/VelmoraReplay.h"
#include "io/AsyncThread.h"
#include "io/logger/CSVLogReader.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/DecompressedReader.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/Watchdog.h"

namespace velmora {
namespace csv_replay_test {

using test::CSVTestSource;
using test::CurrentThreadId;
using test::DrainLoop;
using test::GateSource;
using test::LogCapture;
using test::ManualClock;
using test::Paced;
using test::ReplayListener;
using test::ReplayTest;
using test::Synchronous;
using test::WaitUntilBlocked;
using test::Watchdog;
using test::WriteText;
using Events = std::vector<std::string>;

constexpr std::chrono::milliseconds ms(int n) { return std::chrono::milliseconds(n); }

std::string readText(const std::wstring& path) {
  DecompressedReader in(path, std::ios_base::in);
  std::string text, line;
  while (std::getline(in, line)) text += line + "\n";
  return text;
}

// The rows of a CSV file, read by its own legend.
std::vector<std::pair<uint32_t, Sample>> readRows(const std::wstring& path, LogColumns& columns) {
  LogCapture quiet(-2);
  DecompressedReader in(path, std::ios_base::in);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  bool legend = false;
  for (const std::string& line : lines) {
    legend = legend || CSVLogReader::parseCSVHeader(line, columns);
  }
  EXPECT_TRUE(legend) << utils::wstr2str(path);
  std::vector<std::pair<uint32_t, Sample>> rows;
  for (const std::string& line : lines) {
    Sample sample;
    if (const uint32_t node = CSVLogReader::parseCSVLine(line, sample, columns, 0)) {
      rows.emplace_back(node, sample);
    }
  }
  return rows;
}

Sample accelerationAt(double time, double x) {
  Sample s;
  s.SetTimestamp(time, true);
  s.SetAccelerometer(x, -9.81, 0.5);
  return s;
}

// A CSV file as the writer writes it for nodes 3 and 4 of a source, one row
// per node in turn; with `includeInfo` node 3's configuration block gives
// its global rate of 100 Hz.
void writeLog(const std::wstring& path, int rows, uint32_t includeInfo) {
  auto source = std::make_shared<CSVTestSource>();
  VelmoraConfig config;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 100;
  config.AddConfig(global);
  source->AddNode(3, config);
  source->AddNode(4);
  LogWriterSettings settings;
  settings.fileSettings.enableLogging = true;
  settings.fileSettings.logfile = path;
  settings.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  settings.csvSettings.includeInfo = includeInfo;
  CSVLogWriter writer(settings, L"COM3", source);
  for (int i = 0; i < rows; ++i) {
    writer.ReceivedSample(3 + static_cast<uint32_t>(i % 2), accelerationAt(0.5 * (i + 1), i));
  }
}

LogReaderSettings withCopy(LogReaderSettings settings) {
  settings.writeReplay = true;
  return settings;
}

TEST(CSVReplayNumbers, ProgressIsAWholePercentOfTheLinesAtMost100) {
  struct Case {
    uint64_t read, total;
    uint32_t percent;
  };
  const Case cases[] = {
      {0, 4, 0},
      {1, 4, 25},
      {3, 4, 75},
      {4, 4, 100},
      {2, 3, 66},
      {5, 4, 100},  // the file grew after the pre-scan
      {0, 0, 0},
      {1, 0, 100},  // or was empty then
      {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSVLogReader::ComputeProgress(c.read, c.total), c.percent)
        << c.read << " of " << c.total;
  }
}

TEST(CSVReplayNumbers, UnsignedNumberAfterAKey) {
  struct Case {
    const char* text;
    const char* key;
    bool ok;
    uint32_t value;
  };
  const Case cases[] = {
      {"Node 12 (rev 1)", "Node ", true, 12},
      {"Global: Transmit Data: yes, Sampling Rate: 100.00 Hz, x", "Sampling Rate: ", true, 100},
      {"GlobalSamplingConfig --freq=250 --tx=1", "--freq=", true, 250},
      {"GlobalSamplingConfig --tx=1 --freq=100", "--freq=", false, 0},  // no blank after it
      {"Node 12", "Node ", false, 0},
      {"Node ", "Node ", false, 0},
      {"Gateway 5 (x)", "Node ", false, 0},
      {"Node x5 (x)", "Node ", false, 0},
      {"Node  5 (x)", "Node ", false, 0},  // an empty value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t value = 0;
    EXPECT_EQ(CSVLogReader::parseUnsignedAfter(c.text, c.key, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// A file's line in the diagnostics log cannot break or forge log lines.
TEST(CSVReplayNumbers, SkippedLinesAreLoggedWithoutControlCharacters) {
  LogCapture log(0);
  Sample sample;
  EXPECT_EQ(CSVLogReader::parseCSVLine("# x\x1b[2J\r\xC2\x85\xC2\xB0", sample, LogColumns(), 0),
            0u);
  EXPECT_TRUE(log.Contains("skipping line'# x\\x1B[2J\\x0D\\xC2\\x85\xC2\xB0'"));
}

// Legend, two rows and the final empty read, one line per tick: progress
// 25, 50, 75, 100; the copy carries the rows with their node IDs and the
// quaternion and Euler columns added.
TEST_F(ReplayTest, WrittenFileReplayedPacedWithACopy) {
  auto lookup = std::make_shared<GateSource>();  // holds nothing: only records
  test::ContextScope context(test::ColumnsSeam(lookup));
  ManualClock clock(AsyncThread::Replay);
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  writeLog(file, 2, 0);
  auto listener = std::make_shared<ReplayListener>(L"log:" + file);
  ReplayAddListener(listener, file);
  ASSERT_TRUE(ReplayUpdate(withCopy(Paced(file, 5000))));
  for (const uint32_t expected : {25u, 50u, 75u, 100u}) {
    clock.Advance(ms(5));
    EXPECT_EQ(ReplayGetProgress(file), expected);
  }
  clock.Advance(ms(5));
  EXPECT_FALSE(ReplayIsActive(file));
  DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(listener->Events(),
            (Events{"status open opening", "progress 0", "progress 25", "received 3 x1",
                    "progress 50", "received 4 x1", "progress 75", "progress 100", "progress 100",
                    "status closed stopped"}));

  // The copy is complete once the replay has stopped.
  const std::wstring copy = dir_.File("run-replay_1.csv");
  ASSERT_TRUE(std::filesystem::exists(copy));
  LogColumns columns;
  const auto rows = readRows(copy, columns);
  EXPECT_EQ(columns.quaternionEuler, 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].first, 3u);
  EXPECT_EQ(rows[1].first, 4u);
  EXPECT_DOUBLE_EQ(rows[1].second.timestamp, 1.0);
  EXPECT_DOUBLE_EQ(rows[1].second.accelerometer.x, 1.0);
  EXPECT_DOUBLE_EQ(rows[1].second.accelerometer.y, -9.81);
  // The copy's writer knows the replay's nodes from the replay itself: it
  // never asks the process-wide lookup about any name.
  EXPECT_TRUE(lookup->AskedNames().empty());
}

// A header with configuration blocks (short form and full option text):
// node 3's rate reaches the replay's transformer and the copy repeats the
// block in the same form; a synchronous read returns every row once.
TEST_F(ReplayTest, WrittenFileReplayedSynchronouslyWithACopy) {
  LogCapture quiet(-2);
  for (const uint32_t includeInfo : {1u, 2u}) {
    SCOPED_TRACE(includeInfo);
    const std::wstring file = dir_.File("info" + std::to_string(includeInfo) + ".csv");
    writeLog(file, 6, includeInfo);
    const std::string written = readText(file);
    ASSERT_NE(written.find(includeInfo == 1 ? "Sampling Rate: 100" : "--freq=100 "),
              std::string::npos);
    ASSERT_TRUE(ReplayUpdate(withCopy(Synchronous(file))));
    const auto transformer = LogReader::getTransformer(file);
    ASSERT_NE(transformer, nullptr);
    EXPECT_EQ(transformer->getConfiguration(3).GetGlobalSamplingConfig().freq, 100);
    EXPECT_FALSE(transformer->getConfiguration(4).HasConfigs());

    const auto first = ReplayGetSamples(file, 4);
    EXPECT_EQ(first.at(3).size(), 2u);
    EXPECT_EQ(first.at(4).size(), 2u);
    const auto rest = ReplayGetSamples(file, 100);
    EXPECT_EQ(rest.at(3).size() + rest.at(4).size(), 2u);
    EXPECT_DOUBLE_EQ(rest.at(4).back().timestamp, 3.0);
    EXPECT_FALSE(ReplayIsActive(file));
    ReplayRemove(file);

    const std::wstring copy = dir_.File("info" + std::to_string(includeInfo) + "-replay_1.csv");
    const std::string copied = readText(copy);
    EXPECT_NE(copied.find("Node 3"), std::string::npos);
    EXPECT_NE(copied.find(includeInfo == 1 ? "Sampling Rate: 100" : "--freq=100 "),
              std::string::npos);
    LogColumns columns;
    const auto rows = readRows(copy, columns);
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].first, 3 + i % 2);
      EXPECT_DOUBLE_EQ(rows[i].second.accelerometer.x, static_cast<double>(i));
    }
  }
}

// Rate lines that give no configuration: before any node, a rate of 0, a
// "--freq=" value ending its line; a "Gateway " block keeps the node before.
TEST_F(ReplayTest, RatesOfTheHeaderBelongToTheNodeAbove) {
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("rates.csv");
  WriteText(file,
            "#  Global: Sampling Rate: 50 Hz, x\n"
            "# Node 3 (Tarsyn 3D rev0)\n"
            "#  Global: Sampling Rate: 0 Hz, x\n"
            "#  GlobalSamplingConfig --freq=75\n"
            "# Node 4 (Tarsyn 3D rev0)\n"
            "# Gateway 9 (x)\n"
            "#  GlobalSamplingConfig --freq=80 --tx=1\n"
            "timestamp,node-id,ax,ay,az\n1.0,3,1,2,3\n");
  ASSERT_TRUE(ReplayUpdate(Synchronous(file)));
  const auto transformer = LogReader::getTransformer(file);
  ASSERT_NE(transformer, nullptr);
  EXPECT_EQ(transformer->getNodeIDs(), std::vector<uint32_t>{4});
  EXPECT_EQ(transformer->getConfiguration(4).GetGlobalSamplingConfig().freq, 80);
  EXPECT_FALSE(transformer->getConfiguration(3).HasConfigs());
}

// Damaged CSV files replayed to the end: whatever the bytes, the replay
// ends, reports 100 and never returns more samples than lines.
TEST_F(ReplayTest, MutatedFilesReplayToTheirEnd) {
  LogCapture quiet(-2);
  const std::string seed =
      "# Node 3 (Tarsyn 3D rev0)\n#  Global: Sampling Rate: 100 Hz, x\n" + test::CsvRows(6);
  const std::wstring file = dir_.File("mutated.csv");
  const test::MutationStats stats = test::MutateAndParse(
      std::vector<uint8_t>(seed.begin(), seed.end()),
      [&](const uint8_t* data, size_t size) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        WriteText(file, text);
        ASSERT_TRUE(ReplayUpdate(Synchronous(file)));
        const auto samples = ReplayGetSamples(file, 1000);
        size_t count = 0;
        for (const auto& [node, list] : samples) count += list.size();
        EXPECT_LE(count, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
        EXPECT_FALSE(ReplayIsActive(file));
        EXPECT_EQ(ReplayGetProgress(file), 100u);
        ReplayRemove(file);
      },
      300);
  EXPECT_EQ(stats.rejected, 0u);
}

class CSVReplayConcurrent : public ReplayTest {
protected:
  // Starts `operation` on a thread of its own and returns once that thread
  // waits (for the reader's lock); the future gives the result.
  std::future<bool> startBlocked(std::function<bool()> operation) {
    std::promise<pid_t> tid;
    std::future<pid_t> tidFuture = tid.get_future();
    std::future<bool> result =
        std::async(std::launch::async, [&tid, operation = std::move(operation)] {
          tid.set_value(CurrentThreadId());
          return operation();
        });
    const pid_t thread = tidFuture.get();
    EXPECT_TRUE(WaitUntilBlocked(thread, [&result] {
      return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    return result;
  }
};

// The first name the copy of `file` gets, made a named pipe: the copy's
// writer, checking at its first sample whether that name is taken, opens it
// for reading and stays in that open, inside the tick or read and with the
// reader's lock held, until the test opens the pipe's other end (Release).
class HeldCopyName {
public:
  explicit HeldCopyName(const std::wstring& copy) : path_(utils::wstr2str(copy)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  }
  ~HeldCopyName() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
  }
  // Returns once thread `tid` waits in its open of the pipe.
  void WaitHeld(pid_t tid) const {
    const std::string syscall = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    for (;;) {
      std::ifstream in(syscall);
      long number = -1;
      if (in >> number && number == SYS_openat) return;
      std::this_thread::yield();
    }
  }
  // Lets the open finish; the end stays open, so later checks of the name
  // do not wait.
  void Release() { writeEnd_ = ::open(path_.c_str(), O_WRONLY); }

private:
  std::string path_;
  int writeEnd_ = -1;
};

// The thread id of an I/O thread.
pid_t ioThreadId(int type) {
  std::promise<pid_t> tid;
  boost::asio::post(AsyncThread::GetIOContext(type), [&tid] { tid.set_value(CurrentThreadId()); });
  return tid.get_future().get();
}

// A tick held inside the copy's writer, with the reader's lock held: an
// update and a removal of that replay wait for the tick without holding the
// registry meanwhile (the registry answers), and the tick finishes.
TEST_F(CSVReplayConcurrent, CopyWriterHeldDuringATick) {
  Watchdog watchdog("copy writer held during a tick");
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, test::CsvRows(40));
  HeldCopyName held(dir_.File("run-replay_1.csv"));
  auto listener = std::make_shared<ReplayListener>(L"log:" + file);
  ReplayAddListener(listener, file);
  // Asked before the replay starts: once its first tick (1 ms later) waits in
  // the open, work posted to the Replay thread would wait behind it.
  const pid_t replayThread = ioThreadId(AsyncThread::Replay);
  ASSERT_TRUE(ReplayUpdate(withCopy(Paced(file, 1000))));
  held.WaitHeld(replayThread);  // the Replay thread is inside the copy writer

  EXPECT_TRUE(ReplayIsActive(file));
  EXPECT_NE(LogReader::getTransformer(file), nullptr);
  std::future<bool> update =
      startBlocked([&] { return ReplayUpdate(withCopy(Paced(file, 2000))); });
  std::future<bool> removal = startBlocked([&] { return LogReader::Remove(file); });
  held.Release();
  EXPECT_TRUE(update.get());
  EXPECT_TRUE(removal.get());
  listener->Stopped().wait();
}

// The same from a synchronous read: an update and a removal wait for it.
TEST_F(CSVReplayConcurrent, CopyWriterHeldDuringASynchronousRead) {
  Watchdog watchdog("copy writer held during a synchronous read");
  LogCapture quiet(-2);
  const std::wstring file = dir_.File("run.csv");
  WriteText(file, test::CsvRows(10));
  HeldCopyName held(dir_.File("run-replay_1.csv"));
  ASSERT_TRUE(ReplayUpdate(withCopy(Synchronous(file))));
  std::promise<pid_t> reader;
  std::future<LogReader::SampleMap> read = std::async(std::launch::async, [&] {
    reader.set_value(CurrentThreadId());
    return ReplayGetSamples(file, 100);
  });
  held.WaitHeld(reader.get_future().get());

  EXPECT_TRUE(ReplayIsActive(file));
  EXPECT_EQ(ReplayGetProgress(file), 0u);
  LogReaderSettings slower = withCopy(Synchronous(file));
  slower.readInterval = 20000;
  std::future<bool> update = startBlocked([&] { return ReplayUpdate(slower); });
  std::future<bool> removal = startBlocked([&] { return LogReader::Remove(file); });
  held.Release();
  const LogReader::SampleMap samples = read.get();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples.at(3).size() + samples.at(4).size(), 10u);
  EXPECT_TRUE(update.get());
  EXPECT_TRUE(removal.get());
}

// Listeners registered, for one replay and for every replay, while those
// replays start on another thread: each replay's registration and its
// creation take the registry in turn, so every listener either is handed to
// the replay being made or joins the running one, and hears it stop.
TEST_F(CSVReplayConcurrent, ListenersRegisteredWhileReplaysStartHearThemStop) {
  Watchdog watchdog("listeners registered while replays start");
  LogCapture quiet(-2);
  constexpr int kFiles = 6;
  constexpr int kRounds = 15;
  std::vector<std::wstring> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(dir_.File("race" + std::to_string(i) + ".csv"));
    WriteText(files.back(), test::CsvRows(4));
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::shared_ptr<ReplayListener>> named;
    for (const std::wstring& file : files) {
      named.push_back(std::make_shared<ReplayListener>(L"log:" + file));
    }
    auto every = std::make_shared<ReplayListener>();
    std::latch start(2);
    std::thread registering([&] {
      start.arrive_and_wait();
      for (int i = 0; i < kFiles; ++i) {
        ReplayAddListener(named[i], files[i]);
        if (i == kFiles / 2) ReplayAddListener(every, L"");
      }
    });
    std::thread starting([&] {
      start.arrive_and_wait();
      for (const std::wstring& file : files) EXPECT_TRUE(ReplayUpdate(Synchronous(file)));
    });
    registering.join();
    starting.join();
    LogReader::RemoveAll();
    DrainLoop(AsyncThread::Listen);
    for (int i = 0; i < kFiles; ++i) {
      const Events events = named[i]->Events();
      EXPECT_NE(std::find(events.begin(), events.end(), "status closed stopped"), events.end())
          << "replay " << i;
      for (const std::string& event : events) {
        EXPECT_EQ(event.rfind("on ", 0), std::string::npos) << event;
      }
    }
    const Events all = every->Events();
    EXPECT_EQ(std::count(all.begin(), all.end(), "status closed stopped"), kFiles);
    ReplayRemoveListener(every, L"");
    for (int i = 0; i < kFiles; ++i) ReplayRemoveListener(named[i], files[i]);
  }
}

}  // namespace csv_replay_test
}  // namespace velmora
