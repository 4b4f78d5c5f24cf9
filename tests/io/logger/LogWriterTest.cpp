// The log writer base: the file naming rules, opening and closing the output
// files, the dispatch of listener calls to the format's operations, and the
// refusal of records that a log reader could not read back.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "data/BinaryReader.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/LogWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace log_writer_test {

using test::LogCapture;
using test::ReadFileBytes;
using test::RunCommand;
using test::TempDir;
using test::WriteFileBytes;

// 2023-11-14 22:13:20 UTC, the stamp 20231114T221320.
constexpr std::time_t kNow = 1700000000;

LogWriterSettings settingsFor(const std::wstring& logfile, ExistBehaviour behaviour,
                              bool perNode = false) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = logfile;
  s.fileSettings.existBehaviour = behaviour;
  s.csvSettings.perNode = perNode;
  return s;
}

std::wstring w(const std::string& s) { return utils::str2wstr(s); }
std::string n(const std::wstring& s) { return utils::wstr2str(s); }

void touch(const std::wstring& path) {
  std::filesystem::create_directories(std::filesystem::path(n(path)).parent_path());
  WriteFileBytes(path, {'x'});
}

struct NameCase {
  const char* logfile;  // relative to the test directory
  ExistBehaviour behaviour;
  bool perNode;
  const char* node;
  const char* postfix;
  std::vector<std::string> existing;
  const char* expected;  // relative to the test directory
};

TEST(LogWriterFileName, RulesOfEachExistBehaviour) {
  using EB = ExistBehaviour;
  const NameCase cases[] = {
      {"logs/run.csv", EB::Overwrite, false, "", "", {"logs/run.csv"}, "logs/run.csv"},
      {"logs/run.csv", EB::Append, false, "", "", {}, "logs/run.csv"},
      {"logs/run.csv", EB::Overwrite, false, "", "replay", {}, "logs/runreplay.csv"},
      {"run.csv", EB::AutoNumber, false, "", "", {}, "run_1.csv"},
      {"run.csv", EB::AutoNumber, false, "", "", {"run.csv"}, "run_1.csv"},
      {"run.csv", EB::AutoNumber, false, "", "", {"run_1.csv"}, "run_2.csv"},
      {"run_7.csv", EB::AutoNumber, false, "", "", {}, "run_7.csv"},
      {"run_7.csv", EB::AutoNumber, false, "", "", {"run_7.csv", "run_8.csv"}, "run_9.csv"},
      {"run_0.csv", EB::AutoNumber, false, "", "", {}, "run_0_1.csv"},
      {"run_x.csv", EB::AutoNumber, false, "", "", {}, "run_x_1.csv"},
      {"run_2147483648.csv", EB::AutoNumber, false, "", "", {}, "run_2147483648_1.csv"},
      {"run_0002.csv", EB::AutoNumber, false, "", "", {}, "run_2.csv"},
      {"data.csv.gz", EB::AutoNumber, false, "", "", {}, "data_1.csv.gz"},
      {"run.gz", EB::AutoNumber, false, "", "", {}, "run_1.gz"},
      {"run.vmlog.BZ2", EB::AutoNumber, false, "", "-x", {}, "run-x_1.vmlog.BZ2"},
      {"run", EB::AutoNumber, false, "", "", {}, "run_1"},
      {".hidden", EB::AutoNumber, false, "", "", {}, ".hidden_1"},
      {"run.", EB::AutoNumber, false, "", "", {}, "run_1."},
      {"dir.v2/run", EB::AutoNumber, false, "", "", {}, "dir.v2/run_1"},
      {"dir.v2/run.csv", EB::AutoNumber, false, "", "", {}, "dir.v2/run_1.csv"},
      {"run.csv", EB::Overwrite, true, "1234", "", {}, "run-1234.csv"},
      {"run.csv", EB::AutoNumber, true, "1234", "", {}, "run-1234_1.csv"},
      {"run.csv", EB::AutoNumber, true, "1234", "", {"run-1234_1.csv"}, "run-1234_2.csv"},
      {"run.csv", EB::AutoNumber, true, "", "", {}, "run-[nodeID][_No].csv"},
      // Only CSV writes a file per node.
      {"run.vmlog", EB::Overwrite, true, "1234", "", {}, "run.vmlog"},
      {"logs/run.vmlog", EB::DateTimeUTC, false, "", "", {}, "logs/20231114T221320_run.vmlog"},
      {"logs/run.vmlog", EB::DateTimeLocal, false, "", "", {}, "logs/20231114T221320_run.vmlog"},
      {"run.csv.gz", EB::DateTimeUTC, true, "7", "", {}, "20231114T221320_run-7.csv.gz"},
      {"logs/20200101T000000_run.vmlog",
       EB::DateTimeUTC,
       false,
       "",
       "",
       {},
       "logs/20200101T000000_run.vmlog"},
      {"logs/20200101T000000_run.vmlog",
       EB::DateTimeUTC,
       false,
       "",
       "",
       {"logs/20200101T000000_run.vmlog"},
       "logs/20231114T221320_run.vmlog"},
      // Sixteen characters are not a stamp followed by a name.
      {"20200101T000000_.vmlog",
       EB::DateTimeUTC,
       false,
       "",
       "",
       {},
       "20231114T221320_20200101T000000_.vmlog"},
      {"2020010XT00000Y_run.vmlog",
       EB::DateTimeUTC,
       false,
       "",
       "",
       {},
       "2020010XT00000Y_run.vmlog"},
      {"X0200101T000000_run.vmlog",
       EB::DateTimeUTC,
       false,
       "",
       "",
       {},
       "20231114T221320_X0200101T000000_run.vmlog"},
      // A stamp in the name means nothing to the other behaviours.
      {"20200101T000000_run.vmlog",
       EB::AutoNumber,
       false,
       "",
       "",
       {},
       "20200101T000000_run_1.vmlog"},
  };
  // The local-time behaviour is checked in UTC.
  setenv("TZ", "UTC", 1);
  tzset();
  for (const NameCase& c : cases) {
    TempDir dir;
    const std::string root = dir.Path().string() + "/";
    for (const auto& file : c.existing) touch(w(root + file));
    const auto settings = settingsFor(w(root + c.logfile), c.behaviour, c.perNode);
    EXPECT_EQ(n(LogWriter::CheckFileName(settings, w(c.node), w(c.postfix), kNow)),
              root + c.expected)
        << c.logfile << " behaviour " << static_cast<int>(c.behaviour);
  }
}

// A configured Windows path comes back in the generic form, and naming works
// on its last component.
TEST(LogWriterFileName, BackslashSeparatedNames) {
  const struct {
    const wchar_t* logfile;
    ExistBehaviour behaviour;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\logs\\run.csv", ExistBehaviour::Overwrite, L"C:/logs/run.csv"},
      {L"C:\\logs\\run.csv", ExistBehaviour::Append, L"C:/logs/run.csv"},
      {L"C:\\logs\\run_3.csv.gz", ExistBehaviour::AutoNumber, L"C:/logs/run_3.csv.gz"},
      {L"C:\\logs.d\\run", ExistBehaviour::AutoNumber, L"C:/logs.d/run_1"},
      {L"C:\\logs\\run.vmlog", ExistBehaviour::DateTimeUTC, L"C:/logs/20231114T221320_run.vmlog"},
      {L"\\\\server\\share\\run.csv", ExistBehaviour::Overwrite, L"//server/share/run.csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogWriter::CheckFileName(settingsFor(c.logfile, c.behaviour), L"", L"", kNow),
              c.expected)
        << n(c.logfile);
  }
  EXPECT_EQ(LogWriter::CheckFileName(settingsFor(L"", ExistBehaviour::AutoNumber), L"", L"", kNow),
            L"");
}

TEST(LogWriterFileName, ExtractedNumbersAreLogged) {
  LogCapture log(-1);
  LogWriter::CheckFileName(settingsFor(L"/nonexistent-dir/run_7.csv", ExistBehaviour::AutoNumber),
                           L"", L"", kNow);
  LogWriter::CheckFileName(
      settingsFor(L"/nonexistent-dir/20200101T000000_run.csv", ExistBehaviour::DateTimeUTC), L"",
      L"", kNow);
  EXPECT_TRUE(log.Contains("successfully extracted autonumber: 7"));
  EXPECT_TRUE(log.Contains("successfully extracted date and time: 20200101 - 0"));
}

TEST(LogWriterFileName, ComposeFileNameAssemblesThePartsInOrder) {
  EXPECT_EQ(
      LogWriter::ComposeFileName(L"a/run", true, L"12", L"-gps", 3, L".csv.gz", L"20240102T030405"),
      L"a/20240102T030405_run-12-gps_3.csv.gz");
  EXPECT_EQ(LogWriter::ComposeFileName(L"run", true, L"", L"-status", 2, L".csv", L""),
            L"run-[nodeID]-status[_No].csv");
  EXPECT_EQ(LogWriter::ComposeFileName(L"run", false, L"12", L"", 0, L".vmlog", L""), L"run.vmlog");
}

// A writer that exposes the base's state and records what the base hands on.
class ProbeWriter : public LogWriter {
public:
  using LogWriter::Context;
  using LogWriter::headerDone;
  using LogWriter::LogWriter;
  using LogWriter::mutex;
  using LogWriter::streams;
  using LogWriter::TakeContext;

  void ReceivedSample(uint32_t node, const Sample& sample) override {
    calls.push_back("sample " + std::to_string(node) +
                    " t=" + std::to_string(static_cast<int>(sample.timestamp)));
  }
  void ReceivedConfig(uint32_t node, const VelmoraConfig& config) override {
    calls.push_back("config " + std::to_string(node) +
                    (config.HasConfigs() ? " with records" : " empty"));
  }
  void WriteBlock(std::span<const uint8_t> bytes, int64_t offset) override {
    blocks.emplace_back(std::vector<uint8_t>(bytes.begin(), bytes.end()), offset);
  }
  // Writes to the file of an index, as a format would.
  void Put(uint32_t index, const std::string& text) {
    std::lock_guard lock(mutex);
    *streams.at(index) << text;
  }

  std::vector<std::string> calls;
  std::vector<std::pair<std::vector<uint8_t>, int64_t>> blocks;
};

TEST(LogWriter, ListenerCallsReachTheFormatInOrder) {
  auto writer = std::make_shared<ProbeWriter>(LogWriterSettings(), L"COM3");
  auto samples = std::make_shared<std::vector<Sample>>(3);
  for (int i = 0; i < 3; ++i) (*samples)[i].timestamp = i + 1;
  auto configs = std::make_shared<std::vector<VelmoraConfig>>(2);
  (*configs)[1].AddConfig(std::make_shared<GlobalSamplingConfig>());
  auto commands = std::make_shared<std::vector<VelmoraCommands>>();

  // The writer as a listener of its source.
  const std::shared_ptr<const StreamListener> face = writer->AsListener();
  const StreamListener& listener = *face;
  listener.Received(L"COM3", 42, configs, commands, samples);
  listener.Received(L"COM3", 43, nullptr, nullptr, samples);
  listener.Received(L"COM3", 44, configs, nullptr, nullptr);
  EXPECT_EQ(writer->calls, (std::vector<std::string>{
                               "sample 42 t=1", "sample 42 t=2", "sample 42 t=3", "config 42 empty",
                               "config 42 with records", "sample 43 t=1", "sample 43 t=2",
                               "sample 43 t=3", "config 44 empty", "config 44 with records"}));

  listener.Received(L"COM3", std::vector<uint8_t>{0, 0, 0, 6, 2, 0xAA});
  ASSERT_EQ(writer->blocks.size(), 1u);
  EXPECT_EQ(writer->blocks[0].first, (std::vector<uint8_t>{0, 0, 0, 6, 2, 0xAA}));
  EXPECT_EQ(writer->blocks[0].second, -1);
}

TEST(LogWriter, BaseOperationsOfTheFormats) {
  auto writer = std::make_shared<ProbeWriter>(LogWriterSettings(), L"COM3");
  EXPECT_TRUE(writer->IsValid());
  writer->SetInputIndex(1);
  EXPECT_FALSE(writer->headerDone);
  writer->SkipHeader();
  EXPECT_TRUE(writer->headerDone);
  EXPECT_EQ(writer->GetSourceName(), L"COM3");
  EXPECT_EQ(writer->GetFileName(), L"");
  EXPECT_EQ(writer->shared_from_this(), writer);
}

// A record whose stated length exceeds what a reader accepts (8196 bytes with
// the 4-byte length field) is refused whole when appended, with a log line at
// threshold 0; chunks placed at an offset are not records and pass.
TEST(LogWriter, AppendedRecordsTooLongToReadBackAreRefused) {
  const auto record = [](uint32_t total, uint8_t type = 2) {
    std::vector<uint8_t> r(total, 0x11);
    r[0] = static_cast<uint8_t>(total >> 24);
    r[1] = static_cast<uint8_t>(total >> 16);
    r[2] = static_cast<uint8_t>(total >> 8);
    r[3] = static_cast<uint8_t>(total);
    r[4] = type;
    return r;
  };
  const auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<uint8_t> oneByteForm(200, 0x22);
  oneByteForm[0] = 200;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t offset;
    bool passes;
  } cases[] = {
      {"largest readable record", record(8196), -1, true},
      {"one byte more", record(8197), -1, false},
      {"two records of 5000", join(record(5000), record(5000)), -1, true},
      {"a long record behind a short one", join(record(9), record(9000)), -1, false},
      {"a length field stating 16 MiB", record(8197), -1, false},
      {"1-byte length fields", oneByteForm, -1, true},
      {"a chunk of a download", record(20000), 0, true},
      {"a chunk at an offset", record(9000), 123456, true},
      {"an empty block", {}, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto writer = std::make_shared<ProbeWriter>(LogWriterSettings(), L"COM3");
    {
      LogCapture quieter(-1);
      writer->WriteToFile(c.bytes, c.offset);
      EXPECT_TRUE(quieter.Messages().empty());
    }
    EXPECT_EQ(writer->blocks.size(), c.passes ? 1u : 0u);
    writer->blocks.clear();
    LogCapture log(0);
    writer->WriteToFile(c.bytes, c.offset);
    EXPECT_EQ(log.Contains("not logged"), !c.passes);
  }
}

// A format that appends records to its combined file, as the native writer
// does.
class RecordFileWriter : public LogWriter {
public:
  RecordFileWriter(const LogWriterSettings& settings, const std::wstring& source)
      : LogWriter(settings, source) {
    std::lock_guard lock(mutex);
    Create(0, L"");
    *streams.at(0) << "VMLOG";
  }
  ~RecordFileWriter() override { Close(); }

protected:
  void WriteBlock(std::span<const uint8_t> bytes, int64_t) override {
    if (closed) return;
    std::lock_guard lock(mutex);
    const auto it = streams.find(0);
    if (it != streams.end() && it->second) {
      it->second->write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
    }
  }
};

std::vector<uint8_t> messageRecord(uint32_t total, uint8_t fill) {
  std::vector<uint8_t> r(total, fill);
  r[0] = static_cast<uint8_t>(total >> 24);
  r[1] = static_cast<uint8_t>(total >> 16);
  r[2] = static_cast<uint8_t>(total >> 8);
  r[3] = static_cast<uint8_t>(total);
  r[4] = 2;
  return r;
}

// What was written reads back record for record, with nothing skipped: the
// too-long record in the middle would otherwise make the reader resynchronise
// inside it and lose the records around it.
TEST(LogWriter, EveryWrittenRecordReadsBack) {
  TempDir dir;
  const std::wstring name = dir.File("run.vmlog.gz");
  const std::vector<std::vector<uint8_t>> records = {
      messageRecord(40, 0x31), messageRecord(9000, 0x32), messageRecord(8196, 0x33),
      messageRecord(12, 0x34)};
  {
    LogCapture quiet(-2);
    auto writer =
        std::make_shared<RecordFileWriter>(settingsFor(name, ExistBehaviour::Overwrite), L"COM3");
    for (const auto& r : records) writer->Received(L"COM3", r);
  }
  LogCapture quiet(-2);
  BinaryReader reader(name, true);
  std::vector<uint8_t> record;
  uint64_t skipped = 0;
  std::vector<std::vector<uint8_t>> back;
  while (reader.ReadSegment(record, true, skipped)) {
    EXPECT_EQ(skipped, 0u);
    back.push_back(record);
  }
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(back, (std::vector<std::vector<uint8_t>>{records[0], records[2], records[3]}));
}

TEST(LogWriter, CreateWithoutANameLeavesANullStream) {
  auto writer = std::make_shared<ProbeWriter>(settingsFor(L"", ExistBehaviour::Overwrite), L"X");
  EXPECT_FALSE(writer->Create(0, L""));
  ASSERT_EQ(writer->streams.count(0), 1u);
  EXPECT_EQ(writer->streams.at(0), nullptr);
  EXPECT_EQ(writer->GetFileName(), L"");
}

TEST(LogWriter, CreateFollowsTheExistBehaviour) {
  TempDir dir;
  const struct {
    const char* file;
    ExistBehaviour behaviour;
    bool existing;
    bool created;
    std::string content;
  } cases[] = {
      {"a.vmlog", ExistBehaviour::Overwrite, true, false, "new"},
      {"b.vmlog", ExistBehaviour::Overwrite, false, true, "new"},
      {"c.csv", ExistBehaviour::Append, true, false, "old\nnew"},
      {"d.csv", ExistBehaviour::Append, false, true, "new"},
      // MAT files are rewritten whole, never appended to.
      {"e.mat", ExistBehaviour::Append, true, false, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::wstring name = dir.File(c.file);
    if (c.existing) WriteFileBytes(name, {'o', 'l', 'd', '\n'});
    auto writer = std::make_shared<ProbeWriter>(settingsFor(name, c.behaviour), L"COM3");
    LogCapture log(0);
    EXPECT_EQ(writer->Create(0, L""), c.created);
    EXPECT_TRUE(log.Contains("FileIndex=0, logfile=" + n(name)));
    EXPECT_EQ(writer->GetFileName(), name);
    writer->Put(0, "new");
    writer->Close();
    const auto bytes = ReadFileBytes(name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
  }
}

// Auto-numbered writers of one name each take the next free file.
TEST(LogWriter, AutoNumberedWritersTakeSuccessiveNames) {
  TempDir dir;
  const auto settings = settingsFor(dir.File("run.csv"), ExistBehaviour::AutoNumber);
  auto first = std::make_shared<ProbeWriter>(settings, L"COM3");
  auto second = std::make_shared<ProbeWriter>(settings, L"COM3");
  EXPECT_TRUE(first->Create(0, L""));
  EXPECT_TRUE(second->Create(0, L""));
  EXPECT_EQ(first->GetFileName(), dir.File("run_1.csv"));
  EXPECT_EQ(second->GetFileName(), dir.File("run_2.csv"));
}

// Per-node CSV files: one per node ID, beside the combined index 0.
TEST(LogWriter, PerNodeFilesByIndex) {
  TempDir dir;
  auto writer = std::make_shared<ProbeWriter>(
      settingsFor(dir.File("run.csv"), ExistBehaviour::Overwrite, true), L"COM3");
  EXPECT_TRUE(writer->Create(1234, L"1234"));
  EXPECT_EQ(writer->GetFileName(), L"");
  writer->Put(1234, "a");
  writer->Close();
  EXPECT_EQ(ReadFileBytes(dir.File("run-1234.csv")), (std::vector<uint8_t>{'a'}));
}

// Reopening an index under the same name (a rotation with overwrite) finishes
// the previous stream first, so its trailer cannot land in the new file.
TEST(LogWriter, ReopeningTheSameNameGivesOneCompleteFile) {
  TempDir dir;
  const std::wstring name = dir.File("run.csv.gz");
  auto writer = std::make_shared<ProbeWriter>(settingsFor(name, ExistBehaviour::Overwrite), L"X");
  writer->Create(0, L"");
  writer->Put(0, std::string(5000, 'a'));
  writer->Create(0, L"");
  writer->Put(0, "b");
  writer->Close();
  int status = -1;
  EXPECT_EQ(RunCommand("gzip -dc '" + n(name) + "'", status), (std::vector<uint8_t>{'b'}));
  EXPECT_EQ(status, 0);
}

TEST(LogWriter, CreateInAMissingDirectoryThrows) {
  TempDir dir;
  auto writer = std::make_shared<ProbeWriter>(
      settingsFor(dir.File("missing/run.vmlog"), ExistBehaviour::Overwrite), L"X");
  LogCapture quiet(-2);
  EXPECT_THROW(writer->Create(0, L""), std::ios_base::failure);
  EXPECT_EQ(writer->GetFileName(), L"");
}

// Close finishes every compressed file once; the destructor does the same
// and logs its end at level 1.
TEST(LogWriter, CloseAndDestructionFinishTheFiles) {
  TempDir dir;
  auto writer = std::make_shared<ProbeWriter>(
      settingsFor(dir.File("run.csv.bz2"), ExistBehaviour::Overwrite, true), L"COM3");
  writer->Create(0, L"");
  writer->Create(7, L"7");
  const std::wstring combined = writer->GetFileName();
  EXPECT_EQ(combined, dir.File("run-[nodeID].csv.bz2"));
  writer->Put(0, "all");
  writer->Put(7, "seven");
  writer->Close();
  EXPECT_TRUE(writer->IsClosed());
  EXPECT_TRUE(writer->streams.empty());
  EXPECT_EQ(writer->GetFileName(), L"");
  writer->Close();
  int status = -1;
  EXPECT_EQ(RunCommand("bzip2 -dc '" + n(combined) + "'", status),
            (std::vector<uint8_t>{'a', 'l', 'l'}));
  EXPECT_EQ(RunCommand("bzip2 -dc '" + n(dir.File("run-7.csv.bz2")) + "'", status).size(), 5u);

  const std::wstring other = dir.File("other.vmlog.gz");
  {
    auto dropped =
        std::make_shared<ProbeWriter>(settingsFor(other, ExistBehaviour::Overwrite), L"COM3");
    dropped->Create(0, L"");
    dropped->Put(0, "kept");
    LogCapture log(1);
    dropped.reset();
    bool destructorLogged = false;
    for (const auto& line : log.Lines()) {
      destructorLogged |= line.text.find("LogWriter::~LogWriter") != std::string::npos;
    }
    EXPECT_TRUE(destructorLogged);
  }
  EXPECT_EQ(RunCommand("gzip -dc '" + n(other) + "'", status),
            (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
}

class FixedNodes : public LogContext {
public:
  explicit FixedNodes(std::vector<uint32_t> ids) : ids_(std::move(ids)) {}
  std::vector<uint32_t> NodeIDs() const override { return ids_; }
  VelmoraConfig Configuration(uint32_t) const override { return {}; }
  DeviceInfo Device(uint32_t) const override { return {}; }

private:
  std::vector<uint32_t> ids_;
};

// A writer answers from the context its source handed it, the last one
// handed from the next input on; without one it knows no nodes. What a
// context does not answer gives the "unknown" values.
TEST(LogWriter, ContextGivenHandedOverOrNone) {
  const auto first = std::make_shared<FixedNodes>(std::vector<uint32_t>{5});
  auto given = std::make_shared<ProbeWriter>(LogWriterSettings(), L"COM3", first);
  auto without = std::make_shared<ProbeWriter>(LogWriterSettings(), L"COM3");
  EXPECT_EQ(given->Context().NodeIDs(), std::vector<uint32_t>{5});
  EXPECT_TRUE(without->Context().NodeIDs().empty());
  EXPECT_EQ(first->SamplingFrequency(5), -1.0);
  EXPECT_FALSE(first->Converting());
  EXPECT_FALSE(first->LatestTimestamp().has_value());
  EXPECT_FALSE(first->Generation().has_value());
  EXPECT_TRUE(first->CustomChannels(77).empty());

  // A context handed from another thread is taken by the feeding side, at
  // its next input; handing none leaves a writer that knows no nodes.
  given->SetContext(std::make_shared<FixedNodes>(std::vector<uint32_t>{8, 9}));
  EXPECT_EQ(given->Context().NodeIDs(), std::vector<uint32_t>{5});
  given->TakeContext();
  EXPECT_EQ(given->Context().NodeIDs(), (std::vector<uint32_t>{8, 9}));
  given->SetContext(nullptr);
  given->TakeContext();
  EXPECT_TRUE(given->Context().NodeIDs().empty());
}

// Contexts handed from one thread while the feeding thread takes one at
// every input: the feeding side never goes back to an older context, and the
// input after the last hand-over takes the last context handed (none is left
// behind between the hand-over's flag and its slot).
TEST(LogWriterConcurrent, ContextsHandedWhileTheFeedingThreadTakesThem) {
  auto writer = std::make_shared<ProbeWriter>(LogWriterSettings(), L"COM3");
  constexpr uint32_t kLast = 3000;
  std::atomic<bool> handing{true};
  std::thread hander([&] {
    for (uint32_t id = 1; id <= kLast; ++id) {
      writer->SetContext(std::make_shared<FixedNodes>(std::vector<uint32_t>{id}));
    }
    handing = false;
  });
  const auto current = [&] {
    const std::vector<uint32_t> ids = writer->Context().NodeIDs();
    return ids.empty() ? 0u : ids.front();
  };
  uint32_t seen = 0;
  uint32_t wentBack = 0;
  while (handing) {
    writer->TakeContext();
    const uint32_t now = current();
    if (now < seen) wentBack = now;
    seen = now;
  }
  hander.join();
  writer->TakeContext();
  EXPECT_EQ(wentBack, 0u);
  EXPECT_EQ(current(), kLast);
}

// Close from another thread while the feeding thread writes: the feeding
// thread's writes after Close are dropped, and the file is a complete stream
// of whole records.
TEST(LogWriterConcurrent, CloseWhileAnotherThreadWrites) {
  TempDir dir;
  const std::wstring name = dir.File("live.vmlog.gz");
  LogCapture quiet(-2);
  auto writer =
      std::make_shared<RecordFileWriter>(settingsFor(name, ExistBehaviour::Overwrite), L"COM3");
  std::promise<void> hundredWritten;
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    for (int i = 0; !stop; ++i) {
      writer->Received(L"COM3", messageRecord(30, static_cast<uint8_t>(i)));
      if (i == 100) hundredWritten.set_value();
    }
  });
  hundredWritten.get_future().wait();
  writer->Close();
  stop = true;
  feeder.join();

  BinaryReader reader(name, true);
  std::vector<uint8_t> record;
  uint64_t skipped = 0;
  size_t count = 0;
  while (reader.ReadSegment(record, true, skipped)) {
    ASSERT_EQ(record.size(), 30u);
    EXPECT_EQ(record[5], static_cast<uint8_t>(count));
    ++count;
  }
  EXPECT_EQ(skipped, 0u);
  EXPECT_GT(count, 100u);
}

}  // namespace log_writer_test
}  // namespace velmora
