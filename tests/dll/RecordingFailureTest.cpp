// Live recording onto file systems that refuse: a folder that takes no new
// file refuses the start, and a disk that fills up stops the file at its
// first failed write, said to the listeners as the port's status, while
// other recordings go on; what was written before reads back with the
// project's readers (and pandas for the CSV file). The file systems are
// small tmpfs mounts in the test program's own mount namespace, and the
// traffic comes from simulated nodes at the far end of external byte pipes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/config/AccelConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/logger/CSVLogReader.h"
#include "io/logger/DecompressedReader.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "support/TestMounts.h"

namespace velmora {
namespace recording_failure_test {

// Before main, while the program has one thread: every thread it starts
// later (the library's I/O threads among them) sees the test's mounts.
const bool kOwnMounts = test::EnterOwnMountNamespace();

using test::RecordingListener;
using test::SimulatedGateway;
using Events = RecordingListener::Events;

constexpr uint32_t kNode = 5;
constexpr uint16_t kRate = 100;
constexpr uint32_t kSamplesPerMessage = 4;
constexpr const wchar_t* kStopped = L"Logging to file stopped: ";

std::string narrow(const std::wstring& s) { return utils::wstr2str(s); }

LogWriterSettings Recording(const std::wstring& file, LogFileType type) {
  LogWriterSettings settings;
  settings.fileSettings = LogWriterFileSettings(true, file, ExistBehaviour::Overwrite, L"", type);
  return settings;
}

// The native log's records read back with the project's reader and record
// parser: the samples of each, and the bytes they took.
struct NativeReadBack {
  std::vector<size_t> samples;     // per record
  std::vector<uint32_t> sequence;  // sequence numbers of the samples, in order
  uint64_t bytes = 5;              // the magic and every record read
};

NativeReadBack ReadNative(const std::wstring& file) {
  NativeReadBack back;
  test::LogCapture quiet(-3);
  BinaryReader reader(file, true);
  auto transformer = std::make_shared<TransformSample>(file, SourceKind::File);
  LogSourceTransform source(transformer, LogDecoding::GetCurrent());
  std::vector<uint8_t> raw;
  uint64_t skipped = 0;
  uint32_t node = 0;
  while (reader.ReadSegment(raw, true, skipped)) {
    const FlashFile f(raw, reader.GetLengthBytes(), source, node);
    node = f.nodeID;
    back.samples.push_back(f.samples ? f.samples->size() : 0);
    if (f.samples) {
      for (const Sample& s : *f.samples) back.sequence.push_back(s.seqNr);
    }
    back.bytes += raw.size();
  }
  return back;
}

// The CSV file's rows read back with the project's legend and row parser.
struct CsvReadBack {
  bool legend = false;
  std::vector<double> times;  // of each row, in order
  size_t completeRows = 0;    // lines after the legend ended by a line feed
};

CsvReadBack ReadCsv(const std::wstring& file) {
  CsvReadBack back;
  test::LogCapture quiet(-3);
  DecompressedReader in(file, std::ios_base::in);
  LogColumns columns;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool complete = end != std::string::npos;
    if (!complete) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!back.legend) {
      back.legend = CSVLogReader::parseCSVHeader(line, columns);
      continue;
    }
    if (complete) ++back.completeRows;
    Sample sample;
    if (CSVLogReader::parseCSVLine(line, sample, columns, 0) != 0) {
      back.times.push_back(sample.timestamp);
    }
  }
  return back;
}

// A simulated node behind its own pipe connection.
struct PipeSource {
  std::wstring port;
  std::shared_ptr<SimulatedGateway> gateway = std::make_shared<SimulatedGateway>();
};

class RecordingFailure : public ::testing::Test {
protected:
  void SetUp() override {
    if (!kOwnMounts) GTEST_SKIP() << test::MountNamespaceProblem();
    ConnectionAddListener(listener, L"");
    for (PipeSource* source : {&full, &kept}) {
      VelmoraConfig config;
      config.AddConfig(test::radio(25, 1));
      config.AddConfig(test::globalSampling(kRate));
      config.AddConfig(std::make_shared<AccelConfig>());
      test::SimulatedNodeSpec spec(kNode);
      spec.config = config;
      source->gateway->AddNode(spec);
      ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(source->port, source->gateway)));
      ASSERT_TRUE(test::AttachGateway(source->port, *source->gateway, *listener, {kNode}));
    }
    test::DrainIoThread(AsyncThread::Listen);
  }
  void TearDown() override { ConnectionRemoveListener(listener, L""); }

  // `messages` sample messages from the source's node, once every one has
  // reached the listeners (and so the writer, which gets each first).
  void Stream(const PipeSource& source, uint32_t messages) {
    const size_t before = Decoded(listener->All(), source.port);
    source.gateway->StreamSamples(kNode, 0.0, kSamplesPerMessage, messages);
    ASSERT_TRUE(listener->WaitFor(
        [&](const Events& events) { return Decoded(events, source.port) >= before + messages; }));
    test::DrainIoThread(AsyncThread::Logging);
  }
  static size_t Decoded(const Events& events, const std::wstring& port) {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == RecordingListener::Kind::Decoded && e.port == port && e.node == kNode &&
             e.samples && !e.samples->empty();
    }));
  }
  // The status reports of the port that say its file stopped, in order.
  std::vector<RecordingListener::Event> StoppedReports(const std::wstring& port) const {
    std::vector<RecordingListener::Event> out;
    for (const auto& e : listener->Of(RecordingListener::Kind::Status)) {
      if (e.port == port && e.text.rfind(kStopped, 0) == 0) out.push_back(e);
    }
    return out;
  }
  size_t ClosedReports(const std::wstring& port) const {
    const auto all = listener->Of(RecordingListener::Kind::Status);
    return static_cast<size_t>(std::count_if(
        all.begin(), all.end(), [&](const auto& e) { return e.port == port && !e.open; }));
  }

  test::IoThreadsGuard threads;
  test::TempDir dir;
  PipeSource full{L"full-pipe"};
  PipeSource kept{L"kept-pipe"};
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

// A folder on a read-only file system, or one that does not exist: every
// file type refuses the start, as the native log always did, with one log
// line; the node's traffic afterwards brings no further attempt. (A CSV
// writer was accepted and then tried, and threw, at every message.)
TEST_F(RecordingFailure, AFolderThatTakesNoFileRefusesTheStart) {
  test::TmpfsMount readOnly(dir.Path() / "ro", 64 * 1024, true);
  ASSERT_TRUE(readOnly.Ok()) << readOnly.Problem();
  const std::wstring ro = utils::str2wstr(readOnly.Folder().string());
  const struct {
    const char* what;
    std::wstring file;
    const char* cause;
  } cases[] = {
      {"native", ro + L"/run.vmlog", "Read-only file system"},
      {"csv", ro + L"/run.csv", "Read-only file system"},
      {"bvh", ro + L"/run.bvh", "Read-only file system"},
      {"v3d", ro + L"/run.v3d", "Read-only file system"},
      {"mat", ro + L"/run.mat", "Read-only file system"},
      {"csv, no folder", dir.File("missing/run.csv"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogCapture log(0);
    EXPECT_FALSE(LoggingUpdate(full.port, Recording(c.file, LogFileType::ByName)));
    EXPECT_TRUE(log.Contains("error creating file: cannot write into")) << c.what;
    EXPECT_TRUE(log.Contains(c.cause));
    log.Clear();
    Stream(full, 20);
    for (const std::string& message : log.Messages()) {
      EXPECT_EQ(message.find("cannot open"), std::string::npos) << message;
      EXPECT_EQ(message.find("exception"), std::string::npos) << message;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(narrow(c.file))));
  }
  EXPECT_EQ(ClosedReports(full.port), 0u);
}

// A native log and a CSV file on a disk that fills up while the node
// streams: the first write that does not fit is said at once as the port's
// status (the port stays open), once; that file takes nothing more, while
// the other source's recording keeps every message. What reached the disk
// reads back, in order, up to the cut. (The full disk was found only when
// the file closed, after the whole recording.)
TEST_F(RecordingFailure, AFullDiskStopsTheFileAtItsFirstFailedWrite) {
  const struct {
    const char* what;
    const char* name;
    size_t bytes;  // of the tmpfs
  } cases[] = {
      {"native", "run.vmlog", 16 * 1024},
      {"csv", "run.csv", 16 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TmpfsMount disk(dir.Path() / (std::string("disk-") + c.what), c.bytes, false);
    ASSERT_TRUE(disk.Ok()) << disk.Problem();
    const std::wstring file = utils::str2wstr((disk.Folder() / c.name).string());
    const std::wstring other = dir.File(std::string("other-") + c.name);
    listener->Clear();
    test::LogCapture log(0);
    ASSERT_TRUE(LoggingUpdate(full.port, Recording(file, LogFileType::ByName)));
    ASSERT_TRUE(LoggingUpdate(kept.port, Recording(other, LogFileType::ByName)));

    // Batch after batch until the disk is full: the report comes while the
    // node still streams, not at the end.
    uint32_t streamed = 0;
    while (StoppedReports(full.port).empty() && streamed < 20000) {
      Stream(full, 50);
      Stream(kept, 50);
      streamed += 50;
      test::DrainIoThread(AsyncThread::Listen);
    }
    const auto reports = StoppedReports(full.port);
    ASSERT_EQ(reports.size(), 1u) << streamed << " messages streamed";
    EXPECT_TRUE(reports[0].open);
    EXPECT_EQ(narrow(reports[0].text), narrow(kStopped) + "writing \"" + narrow(file) +
                                           "\" failed: No space left on device");
    const uintmax_t atReport = std::filesystem::file_size(narrow(file));

    // The file takes nothing more and says nothing more; the port and the
    // other recording go on.
    Stream(full, 200);
    Stream(kept, 200);
    streamed += 200;
    test::DrainIoThread(AsyncThread::Listen);
    EXPECT_EQ(StoppedReports(full.port).size(), 1u);
    EXPECT_EQ(ClosedReports(full.port), 0u);
    EXPECT_EQ(std::filesystem::file_size(narrow(file)), atReport);
    size_t problemLines = 0;
    for (const std::string& message : log.Messages()) {
      if (message.find("Problem logging") != std::string::npos) ++problemLines;
    }
    EXPECT_LE(problemLines, 1u);

    LogWriterSettings stop = Recording(file, LogFileType::ByName);
    stop.fileSettings.enableLogging = false;
    EXPECT_TRUE(LoggingUpdate(full.port, stop));
    EXPECT_TRUE(LoggingUpdate(kept.port, stop));
    test::DrainIoThread(AsyncThread::Logging);

    const uintmax_t size = std::filesystem::file_size(narrow(file));
    EXPECT_GT(size, c.bytes / 2) << "the disk was filled";
    if (std::string(c.what) == "native") {
      const NativeReadBack back = ReadNative(file);
      // Everything on the disk is read (at most a cut record head is left);
      // after the node's records every record has the message's samples but
      // the last, cut one, zero-filled.
      EXPECT_GE(back.bytes + 5, size);
      const auto first = std::find(back.samples.begin(), back.samples.end(),
                                   static_cast<size_t>(kSamplesPerMessage));
      ASSERT_GE(back.samples.end() - first, 10) << testing::PrintToString(back.samples);
      EXPECT_GE(std::count(first, back.samples.end(), static_cast<size_t>(kSamplesPerMessage)) + 1,
                back.samples.end() - first)
          << testing::PrintToString(back.samples);
      for (size_t i = 1; i < back.sequence.size(); ++i) {
        EXPECT_LE(back.sequence[i - 1], back.sequence[i]) << i;
      }
      const NativeReadBack whole = ReadNative(other);
      EXPECT_EQ(static_cast<size_t>(std::count(whole.samples.begin(), whole.samples.end(),
                                               static_cast<size_t>(kSamplesPerMessage))),
                streamed);
    } else {
      const CsvReadBack back = ReadCsv(file);
      EXPECT_TRUE(back.legend);
      ASSERT_GE(back.times.size(), 10u);
      // Every complete row (the lines of the header aside), and the cut one
      // as far as it goes.
      EXPECT_GE(back.times.size(), back.completeRows);
      for (size_t i = 1; i < back.times.size(); ++i) {
        EXPECT_LT(back.times[i - 1], back.times[i]) << i;
      }
      const CsvReadBack whole = ReadCsv(other);
      EXPECT_EQ(whole.times.size(), streamed * kSamplesPerMessage);
      // pandas reads the cut file too, the same rows.
      const std::wstring script = dir.File("rows.py");
      test::WriteFileBytes(script, [] {
        const std::string text =
            "import sys\nimport pandas as pd\n"
            "frame = pd.read_csv(sys.argv[1], comment='#')\nprint(len(frame))\n";
        return std::vector<uint8_t>(text.begin(), text.end());
      }());
      int status = -1;
      const auto output = test::RunCommand(
          "/usr/bin/python3 '" + narrow(script) + "' '" + narrow(file) + "' 2>&1", status);
      const std::string text(output.begin(), output.end());
      ASSERT_EQ(status, 0) << "python3 with pandas could not read the file:\n" << text;
      const size_t rows = std::stoul(text);
      EXPECT_LE(std::max(rows, back.times.size()) - std::min(rows, back.times.size()), 1u)
          << rows << " rows in pandas, " << back.times.size() << " read back";
      EXPECT_GE(rows, back.completeRows);
    }
  }
}

// A native log that starts a new file at a size limit, on a disk that fills
// up: the file whose write failed is said once, and then the log starts no
// new file (file after empty file was started, each failing in turn).
TEST_F(RecordingFailure, AFullDiskEndsTheSizeRotationToo) {
  test::TmpfsMount disk(dir.Path() / "disk", 16 * 1024, false);
  ASSERT_TRUE(disk.Ok()) << disk.Problem();
  const std::wstring file = utils::str2wstr((disk.Folder() / "run.vmlog").string());
  LogWriterSettings settings = Recording(file, LogFileType::ByName);
  settings.fileSettings.maxFileSize = 4096;
  ASSERT_TRUE(LoggingUpdate(full.port, settings));
  const auto files = [&] {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Folder())) {
      n += entry.is_regular_file() ? 1 : 0;
    }
    return n;
  };
  uint32_t streamed = 0;
  while (StoppedReports(full.port).empty() && streamed < 20000) {
    Stream(full, 50);
    streamed += 50;
    test::DrainIoThread(AsyncThread::Listen);
  }
  ASSERT_EQ(StoppedReports(full.port).size(), 1u);
  const size_t atReport = files();
  EXPECT_GE(atReport, 2u) << "the limit started new files before the disk was full";
  Stream(full, 1000);
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(files(), atReport);
  EXPECT_EQ(StoppedReports(full.port).size(), 1u);
  settings.fileSettings.enableLogging = false;
  EXPECT_TRUE(LoggingUpdate(full.port, settings));
}

}  // namespace recording_failure_test
}  // namespace velmora
