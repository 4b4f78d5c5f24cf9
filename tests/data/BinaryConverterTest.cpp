// Converting logs end to end: inputs written by the library's writer,
// converted on the converter's own worker, the outputs read back by the
// native log reader, by pandas (CSV) and by SciPy (MAT).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <thread>

#include "LogProcessingFixture.h"
#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryConverter.h"
#include "data/JobStop.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "io/logger/LogWriterTable.h"
#include "io/logger/MATLogWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace binary_converter_test {

using test::ConfigRecord;
using test::DecodingScope;
using test::ProgressRecorder;
using test::ReadLog;
using test::Report;
using test::SampleRecord;
using test::SourceInfoRecord;
using test::TempDir;
using test::TestDecoding;
using test::WriteLog;

constexpr auto kConversion = ProgressUpdateType::Conversion;

std::string n(const std::wstring& s) { return utils::wstr2str(s); }

// Blocks the reporting worker until its job is asked to stop, then leaves the
// report at the job's stop point.
void BlockUntilInterrupted() {
  std::mutex m;
  std::condition_variable_any never;
  std::unique_lock<std::mutex> lock(m);
  never.wait(lock, JobStop::Token(), [] { return false; });
  JobStop::Check();
}

// Runs a Python script on a file; its standard output as JSON.
nlohmann::json RunPython(const TempDir& dir, const std::string& script, const std::wstring& file) {
  test::WriteFileBytes(dir.File("read.py"), std::vector<uint8_t>(script.begin(), script.end()));
  int status = -1;
  // SciPy is unpacked there by scripts/install-deps.sh.
  const auto output = test::RunCommand(
      "PYTHONPATH=/opt/velmora/python3-scipy/usr/lib/python3/dist-packages /usr/bin/python3 '" +
          n(dir.File("read.py")) + "' '" + n(file) + "' 2>&1",
      status);
  const std::string text(output.begin(), output.end());
  EXPECT_EQ(status, 0) << text;
  return status == 0 ? nlohmann::json::parse(text) : nlohmann::json{};
}

class BinaryConverterTest : public ::testing::Test {
protected:
  void TearDown() override {
    BinaryConverter::RemoveAll();
    utils::setUseInterrupts(true);
  }

  static ConvertFileSettings Settings(const std::wstring& output, LogFileType type) {
    ConvertFileSettings s;
    s.validateFileSettings.validateHeader = true;
    s.logWriterSettings = test::VmlogSettings(output);
    s.logWriterSettings.fileSettings.logFileType = type;
    return s;
  }
  // Starts the conversion as the facade does; the output name.
  static std::wstring Start(const std::wstring& input, const ConvertFileSettings& settings) {
    EXPECT_FALSE(BinaryConverter::Find(input));
    std::wstring output;
    EXPECT_TRUE(BinaryConverter::GetConverter(input)->StartConvertFile(input, settings, output));
    return output;
  }
  std::vector<Report> Convert(const std::wstring& input, const ConvertFileSettings& settings) {
    Start(input, settings);
    return progress.WaitForEnd(input);
  }

  // A MAT conversion of `input` into `output` that asks itself to stop
  // (without unregistering) at its first "Converting..." report; its reports.
  static std::vector<Report> ConvertStoppedAtFirstReport(ProgressRecorder& recorder,
                                                         const std::wstring& input,
                                                         const std::wstring& output) {
    std::shared_ptr<BinaryConverter> converter = BinaryConverter::GetConverter(input);
    std::weak_ptr<BinaryConverter> weak = converter;
    recorder.SetOnReport([weak](const Report& r) {
      if (r.text == L"Converting..." && r.value == 0) {
        if (auto c = weak.lock()) c->StopConvertFile(false, false);
      }
    });
    std::wstring name;
    EXPECT_TRUE(converter->StartConvertFile(input, Settings(output, LogFileType::MAT), name));
    auto reports = recorder.WaitForEnd(input);
    recorder.SetOnReport(nullptr);
    return reports;
  }

  // The highest percentage of a stopped conversion's reports, each checked
  // not to be the writing pass's "Writing file...".
  static int HighestBeforeWriting(const std::vector<Report>& reports) {
    int highest = 0;
    for (const auto& r : reports) {
      EXPECT_NE(r.text, L"Writing file...");
      highest = std::max(highest, r.value);
    }
    return highest;
  }

  // A log of `records` sample records of node 1 (values 0, 1, ...) behind a
  // configuration record.
  std::wstring NodeLog(const std::string& name, uint32_t records) {
    std::vector<std::vector<uint8_t>> r{ConfigRecord(1)};
    for (uint32_t i = 0; i < records; ++i) {
      r.push_back(SampleRecord(1, i + 1, {static_cast<uint8_t>(i % 200)}));
    }
    WriteLog(dir.File(name), r);
    return dir.File(name);
  }

  test::LogCapture quiet{-3};
  TempDir dir;
  DecodingScope decoding{std::make_shared<TestDecoding>()};
  ProgressRecorder progress;
};

// The reports of a clean conversion, in order: its pass's new percentages
// from 0, then, where the writer asked for a writing pass, that pass's start
// under a full bar.
void ExpectCleanReports(const std::vector<Report>& reports, const std::wstring& port,
                        bool writingPass = false) {
  const size_t tail = writingPass ? 3 : 2;
  ASSERT_GE(reports.size(), tail + 2);
  EXPECT_EQ(reports.front(), (Report{port, kConversion, 0, L"Converting..."}));
  for (size_t i = 1; i + tail < reports.size(); ++i) {
    EXPECT_EQ(reports[i].text, L"Converting...");
    EXPECT_GT(reports[i].value, reports[i - 1].value) << "only new percentages";
  }
  if (writingPass) {
    EXPECT_EQ(reports[reports.size() - 3], (Report{port, kConversion, 100, L"Converting..."}));
  }
  EXPECT_EQ(reports[reports.size() - 2], (Report{port, kConversion, 100, L"Writing file..."}));
  EXPECT_EQ(reports.back(), (Report{port, kConversion, 100, L"Finished."}));
}

TEST_F(BinaryConverterTest, CsvConversionReadsBackWithPandas) {
  const std::wstring input = NodeLog("in.vmlog", 300);
  const std::wstring output = Start(input, Settings(dir.File("out.csv"), LogFileType::ByName));
  const auto reports = progress.WaitForEnd(input);
  ExpectCleanReports(reports, input);
  EXPECT_FALSE(BinaryConverter::Find(input)) << "unregistered at its end";

  const auto result = RunPython(dir, R"(import json, sys
import pandas as pd
frame = pd.read_csv(sys.argv[1], comment='#', encoding='utf-8')
print(json.dumps({'ax': frame['ax'].tolist()}))
)",
                                output);
  std::vector<double> expected;
  for (uint32_t i = 0; i < 300; ++i) expected.push_back(i % 200);
  EXPECT_EQ(result["ax"].get<std::vector<double>>(), expected);

  // The same file converts again at once.
  ProgressRecorder again;
  Start(input, Settings(dir.File("again.csv"), LogFileType::ByName));
  EXPECT_EQ(again.WaitForEnd(input).back().text, L"Finished.");
}

// The orientation engines on or off for a scope (the library's default: on).
class OrientationScope {
public:
  explicit OrientationScope(bool on) : was_(isOrientationEnabled()) { enableOrientation(on); }
  ~OrientationScope() { enableOrientation(was_); }
  OrientationScope(const OrientationScope&) = delete;
  OrientationScope& operator=(const OrientationScope&) = delete;

private:
  bool was_;
};

// Dead reckoning on or off for a scope (the library's default: off).
class DeadReckoningScope {
public:
  explicit DeadReckoningScope(bool on) : was_(pdr::IsEnabled()) { pdr::Enable(on); }
  ~DeadReckoningScope() { pdr::Enable(was_); }
  DeadReckoningScope(const DeadReckoningScope&) = delete;
  DeadReckoningScope& operator=(const DeadReckoningScope&) = delete;

private:
  bool was_;
};

// The conversions' MAT writers, for a scope: each holds at most `rows` main
// rows in memory.
class LimitedMatWriters {
public:
  explicit LimitedMatWriters(uint64_t rows)
      : previous_(LogWriterTable::Register(
            LogFileType::MAT,
            [rows](const LogWriterSettings& settings, const std::wstring& source,
                   std::shared_ptr<const LogContext> context,
                   LogWriterTable::Use) -> std::shared_ptr<LogWriter> {
              auto writer = std::make_shared<MATLogWriter>(settings, source, std::move(context),
                                                           LogOutput::Bulk);
              writer->SetMemoryLimit(rows * writer->GetColumnCount() * sizeof(double));
              return writer;
            })) {}
  ~LimitedMatWriters() { LogWriterTable::Register(LogFileType::MAT, std::move(previous_)); }
  LimitedMatWriters(const LimitedMatWriters&) = delete;
  LimitedMatWriters& operator=(const LimitedMatWriters&) = delete;

private:
  LogWriterTable::Factory previous_;
};

// Records far smaller than a hundredth of the log: the bar steps through
// every percentage the records end in, each once and in order, none left out,
// up to the last record's.
TEST_F(BinaryConverterTest, TheBarShowsEveryPercentageOnce) {
  const std::wstring input = NodeLog("in.vmlog", 3000);
  const auto reports = Convert(input, Settings(dir.File("out.csv"), LogFileType::ByName));
  ExpectCleanReports(reports, input);
  const size_t shown = reports.size() - 2;  // "Writing file..." and "Finished." follow
  for (size_t i = 1; i < shown; ++i) {
    EXPECT_EQ(reports[i].value, static_cast<int>(i)) << "report " << i;
  }
  // The counted size rounds the log up to whole blocks of 100 bytes, so the
  // last record ends just short of it.
  EXPECT_GE(reports[shown - 1].value, 99);
}

// A MAT conversion whose matrices would pass its writer's memory limit turns
// its pass into counting there and reads the log once more as the writing
// pass, under a full bar: the file holds the rows within the limit, which
// SciPy reads back as the log's first samples.
TEST_F(BinaryConverterTest, AMatConversionPastItsMemoryLimitReadsTheLogAgainUnderAFullBar) {
  constexpr uint64_t kRows = 100;
  const LimitedMatWriters writers(kRows);
  test::LogCapture log{1};
  const std::wstring input = NodeLog("in.vmlog", 400);
  auto settings = Settings(dir.File("out.mat"), LogFileType::MAT);
  settings.logWriterSettings.matSettings.matVersion = 5;  // SciPy reads version 5
  const std::wstring output = Start(input, settings);
  const auto reports = progress.WaitForEnd(input);
  EXPECT_TRUE(log.Contains("they are counted, and the input read again"));
  ExpectCleanReports(reports, input, true);

  const auto result = RunPython(dir, R"(import json, sys
import numpy as np
import scipy.io
m = scipy.io.loadmat(sys.argv[1], squeeze_me=True, struct_as_record=True)
var = m[[k for k in m if not k.startswith('__')][0]]
node = var[[n for n in var.dtype.names if n.startswith('node_')][0]].item()
data = np.asarray(node['data'].item(), dtype=float)
ax = int(np.asarray(node['columns'].item()['ax'].item(), dtype=float)) - 1
print(json.dumps({'ax': data[:, ax].tolist()}))
)",
                                output);
  std::vector<double> expected;
  for (uint32_t i = 0; i < kRows; ++i) expected.push_back(i % 200);
  EXPECT_EQ(result["ax"].get<std::vector<double>>(), expected);
}

// A MAT conversion reads the log once, as a CSV conversion does, with one
// transformer, its bar running from 0 to 100 once, whether orientation
// engines and dead reckoning follow the samples or not; SciPy reads the
// samples back.
TEST_F(BinaryConverterTest, MatConversionReadsTheLogOnce) {
  const std::wstring input = NodeLog("in.vmlog", 400);
  const struct {
    const char* name;
    bool orientation;
    bool deadReckoning;
  } cases[] = {
      {"orientation off", false, false},
      {"orientation on", true, false},
      {"dead reckoning on", true, true},
      {"dead reckoning on without orientation", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OrientationScope orientation(c.orientation);
    const DeadReckoningScope deadReckoning(c.deadReckoning);
    // Each conversion's own reports (a recorder keeps those of earlier ones).
    test::ProgressRecorder progress;
    // The transformers of the passes, as the reports on the worker find them
    // (held, so that no address is taken again).
    std::mutex m;
    std::set<std::shared_ptr<TransformSample>> transformers;
    progress.SetOnReport([&](const Report& r) {
      if (r.port != input) return;
      if (const auto converter = BinaryConverter::FindConverter(input)) {
        if (auto t = converter->getTransformer()) {
          std::lock_guard<std::mutex> lock(m);
          transformers.insert(std::move(t));
        }
      }
    });
    auto settings =
        Settings(dir.File("out" + std::to_string(&c - cases) + ".mat"), LogFileType::MAT);
    settings.logWriterSettings.matSettings.matVersion = 5;  // SciPy reads version 5
    const std::wstring output = Start(input, settings);
    const auto reports = progress.WaitForEnd(input);
    progress.SetOnReport(nullptr);
    {
      std::lock_guard<std::mutex> lock(m);
      EXPECT_EQ(transformers.size(), 1u);
    }
    ExpectCleanReports(reports, input);

    const auto result = RunPython(dir, R"(import json, sys
import numpy as np
import scipy.io
m = scipy.io.loadmat(sys.argv[1], squeeze_me=True, struct_as_record=True)
var = m[[k for k in m if not k.startswith('__')][0]]
node = var[[n for n in var.dtype.names if n.startswith('node_')][0]].item()
data = np.asarray(node['data'].item(), dtype=float)
ax = int(np.asarray(node['columns'].item()['ax'].item(), dtype=float)) - 1
print(json.dumps({'ax': data[:, ax].tolist()}))
)",
                                  output);
    std::vector<double> expected;
    for (uint32_t i = 0; i < 400; ++i) expected.push_back(i % 200);
    EXPECT_EQ(result["ax"].get<std::vector<double>>(), expected);
  }
}

// A one-pass MAT conversion stopped mid-way ends "Aborted." and leaves no
// file behind, neither the output it had begun nor any other: with
// interrupts at the next record, without them at the end of its pass.
TEST_F(BinaryConverterTest, AStoppedOnePassMatConversionLeavesNoFile) {
  const OrientationScope orientation(false);
  for (const bool interrupts : {true, false}) {
    SCOPED_TRACE(interrupts ? "with interrupts" : "without interrupts");
    utils::setUseInterrupts(interrupts);
    TempDir outputs;
    const std::wstring input = NodeLog(interrupts ? "a.vmlog" : "b.vmlog", 400);
    std::shared_ptr<BinaryConverter> converter = BinaryConverter::GetConverter(input);
    std::weak_ptr<BinaryConverter> weak = converter;
    std::wstring output;
    std::atomic<bool> begunAtStop{false};
    progress.SetOnReport([&, weak](const Report& r) {
      if (r.port != input || r.text != L"Converting..." || r.value < 30) return;
      if (auto c = weak.lock(); c && c->IsActive()) {
        begunAtStop = std::filesystem::exists(outputs.Path() / "out.mat");
        c->StopConvertFile(false, false);
      }
    });
    auto settings = Settings(outputs.File("out.mat"), LogFileType::MAT);
    ASSERT_TRUE(converter->StartConvertFile(input, settings, output));
    const auto reports = progress.WaitForEnd(input);
    progress.SetOnReport(nullptr);
    converter->StopConvertFile(true, true);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().text, L"Aborted.");
    const int highest = HighestBeforeWriting(reports);
    if (interrupts) {
      EXPECT_LE(highest, 32) << "the pass ended at the stop";
    } else {
      EXPECT_EQ(highest, 100) << "the pass ran to its end";
    }
    EXPECT_TRUE(begunAtStop.load()) << "the output existed when stopped";
    EXPECT_TRUE(std::filesystem::is_empty(outputs.Path()));
  }
}

// Conversion to vmlog copies the records as read; a 1-byte input keeps its
// records, unless its source information is replaced: then every record is
// written in the 4-byte form, so the output reads as one log.
TEST_F(BinaryConverterTest, VmlogConversionCopiesRecords) {
  const std::vector<std::vector<uint8_t>> records{ConfigRecord(2), SourceInfoRecord(L"original"),
                                                  SampleRecord(2, 1, {7}), SampleRecord(2, 2, {8})};
  WriteLog(dir.File("four.vmlog"), records);
  test::WriteFileBytes(dir.File("one.vmlog"), test::OneByteLog(records));
  struct Case {
    const char* input;
    bool replace;
    uint32_t lengthBytes;
    std::wstring description;
  } cases[] = {
      {"four.vmlog", false, 4, L"original"},
      {"four.vmlog", true, 4, L"replaced"},
      {"one.vmlog", false, 1, L"original"},
      {"one.vmlog", true, 4, L"replaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + (c.replace ? " replaced" : ""));
    ProgressRecorder recorder;
    auto settings = Settings(dir.File("copy.vmlog"), LogFileType::VMLog);
    settings.replaceSourceInfo = c.replace;
    settings.logWriterSettings.sourceInfo.description = L"replaced";
    Start(dir.File(c.input), settings);
    EXPECT_EQ(recorder.WaitForEnd(dir.File(c.input)).back().text, L"Finished.");

    const auto in = ReadLog(dir.File(c.input));
    const auto out = ReadLog(dir.File("copy.vmlog"));
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].lengthBytes, c.lengthBytes) << i;
      EXPECT_EQ(out[i].type, in[i].type) << i;
      EXPECT_EQ(out[i].sn, in[i].sn) << i;
      EXPECT_EQ(out[i].values, in[i].values) << i;
      EXPECT_EQ(out[i].configs, in[i].configs) << i;
      if (!c.replace) {
        EXPECT_EQ(out[i].bytes, in[i].bytes) << i;
      }
    }
    EXPECT_EQ(out[1].description, c.description);
    std::filesystem::remove(dir.Path() / "copy.vmlog");
  }
}

TEST_F(BinaryConverterTest, BvhAndV3dConversionsFinish) {
  const std::wstring input = NodeLog("in.vmlog", 50);
  for (const auto& [type, name] :
       {std::pair{LogFileType::BVH, "out.bvh"}, std::pair{LogFileType::V3D, "out.v3d"}}) {
    SCOPED_TRACE(name);
    ProgressRecorder recorder;
    Start(input, Settings(dir.File(name), type));
    ExpectCleanReports(recorder.WaitForEnd(input), input);
  }
}

// Inputs that do not convert still end with "Writing file..." and
// "Finished.", at the value the failure left.
TEST_F(BinaryConverterTest, FailedInputsStillFinish) {
  test::WriteFileBytes(dir.File("nomagic.vmlog"), {0, 0, 0, 6, 2, 1, 2, 3});
  struct Case {
    const char* input;
    std::vector<std::pair<int, std::wstring>> reports;
  } cases[] = {
      {"nomagic.vmlog",
       {{0, L"Error converting file: No VMLOG file format."},
        {0, L"Writing file..."},
        {0, L"Finished."}}},
      {"missing.vmlog",
       {{0, L"Error opening file."}, {100, L"Writing file..."}, {100, L"Finished."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ProgressRecorder recorder;
    Start(dir.File(c.input), Settings(dir.File("out.csv"), LogFileType::CSV));
    std::vector<std::pair<int, std::wstring>> got;
    for (const auto& r : recorder.WaitForEnd(dir.File(c.input))) got.emplace_back(r.value, r.text);
    EXPECT_EQ(got, c.reports);
  }
}

// A node log without addressing, read as the node the settings name: its
// records decode as that node, with a serial number made from the hardware
// type and the node, and a version only for a known hardware type.
TEST_F(BinaryConverterTest, NodeLogWithoutAddressingTakesTheSettingsNode) {
  std::vector<uint8_t> body{0, 0, 0, 1, test::kSampleMarker, 1, 42};
  WriteLog(dir.File("node.vmlog"), {VmlogWriter::CreateRecord(body, 0)});
  for (const uint32_t hardware : {0u, 6u}) {
    SCOPED_TRACE(hardware);
    DecodingScope scope(std::make_shared<TestDecoding>());
    ProgressRecorder recorder;
    auto settings = Settings(dir.File("out.csv"), LogFileType::CSV);
    settings.validateFileSettings.nodeID = 7;
    settings.validateFileSettings.hardwareType = hardware;
    Start(dir.File("node.vmlog"), settings);
    recorder.WaitForEnd(dir.File("node.vmlog"));
    const auto seen = scope.decoding->TakeSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].node, 7u);
    EXPECT_EQ(seen[0].serialNr,
              DeviceInfo::ToSerialNr(static_cast<ServiceHardwareTypeID>(hardware), 7));
    EXPECT_EQ(seen[0].hasVersion, hardware != 0);
  }
}

// A stop without interrupts lets the running pass finish: a MAT conversion
// stopped in its pass reads it to its end (the whole bar), with dead
// reckoning following it or not, starts no second one, closes the writer,
// keeps no file and ends "Aborted."; it stays registered until stopped with
// unregistering.
TEST_F(BinaryConverterTest, StopWithoutInterruptsFinishesThePass) {
  utils::setUseInterrupts(false);
  const struct {
    const char* name;
    bool deadReckoning;
  } cases[] = {
      {"orientation alone", false},
      {"dead reckoning on", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DeadReckoningScope deadReckoning(c.deadReckoning);
    TempDir outputs;
    ProgressRecorder progress;
    const std::wstring input = NodeLog("in" + std::to_string(&c - cases) + ".vmlog", 400);
    const auto reports = ConvertStoppedAtFirstReport(progress, input, outputs.File("out.mat"));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().text, L"Aborted.");
    EXPECT_EQ(HighestBeforeWriting(reports), 100) << "the pass ran to its end";
    EXPECT_TRUE(BinaryConverter::Find(input));
    const std::shared_ptr<BinaryConverter> converter = BinaryConverter::FindConverter(input);
    ASSERT_NE(converter, nullptr);
    converter->StopConvertFile(true, true);
    EXPECT_FALSE(BinaryConverter::Find(input));
    EXPECT_TRUE(std::filesystem::is_empty(outputs.Path()));
  }
}

// With interrupts a stop ends the running pass at the next record: a MAT
// conversion stopped at its first report reads on no further, starts no
// second pass and ends "Aborted." with the stop's log line.
TEST_F(BinaryConverterTest, StopWithInterruptsEndsThePassAtTheNextRecord) {
  test::LogCapture log(0);
  const std::wstring input = NodeLog("in.vmlog", 400);
  const auto reports = ConvertStoppedAtFirstReport(progress, input, dir.File("out.mat"));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().text, L"Aborted.");
  const int highest = HighestBeforeWriting(reports);
  EXPECT_LE(highest, 2) << "the pass ended at once";
  EXPECT_TRUE(log.Contains("Thread interrupt, aborting conversion"));
}

// RemoveAll stops the running conversions in key order, waiting for each;
// none removes its own entry.
TEST_F(BinaryConverterTest, RemoveAllStopsInKeyOrder) {
  const std::wstring a = NodeLog("a.vmlog", 10);
  const std::wstring b = NodeLog("b.vmlog", 10);
  std::latch bothBlocked(2);
  progress.SetOnReport([&bothBlocked](const Report& r) {
    if (r.text != L"Converting...") return;
    bothBlocked.count_down();
    BlockUntilInterrupted();
  });
  Start(b, Settings(dir.File("b.csv"), LogFileType::CSV));
  Start(a, Settings(dir.File("a.csv"), LogFileType::CSV));
  bothBlocked.wait();
  BinaryConverter::RemoveAll();
  EXPECT_FALSE(BinaryConverter::Find(a));
  EXPECT_FALSE(BinaryConverter::Find(b));
  for (const auto& port : {a, b}) {
    EXPECT_EQ(progress.WaitForEnd(port).back().text, L"Aborted.");
  }
  // Stopped and waited for in key order: a's end comes first.
  std::vector<std::wstring> ends;
  for (const auto& r : progress.All()) {
    if (r.text == L"Aborted.") ends.push_back(r.port);
  }
  EXPECT_EQ(ends, (std::vector<std::wstring>{a, b}));
}

// A conversion that ended by itself has taken itself out of the table but
// still makes its last report: RemoveAll (what the context's teardown runs)
// returns only after that report, so the teardown cannot go on to the I/O
// loops the worker still posts its join to.
TEST_F(BinaryConverterTest, RemoveAllWaitsForTheLastReportOfAConversionThatEndedByItself) {
  const std::wstring input = NodeLog("in.vmlog", 10);
  test::ReportHold hold(progress, L"Finished.");
  Start(input, Settings(dir.File("out.csv"), LogFileType::CSV));
  hold.WaitReached();
  EXPECT_FALSE(BinaryConverter::Find(input)) << "it took itself out";
  auto removed = std::async(std::launch::async, [] { BinaryConverter::RemoveAll(); });
  // Cannot pass early on sound code: RemoveAll waits for the release.
  EXPECT_EQ(removed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "RemoveAll returned before the conversion's last report";
  hold.Release();
  removed.get();
  EXPECT_EQ(progress.WaitForEnd(input).back().text, L"Finished.");
}

TEST(BinaryConverter, SupportedFileTypes) {
  EXPECT_EQ(BinaryConverter::GetSupportedFileTypes(),
            (std::vector<LogFileType>{LogFileType::VMLog, LogFileType::CSV, LogFileType::BVH,
                                      LogFileType::MAT, LogFileType::V3D}));
}

// Starts racing for one file: exactly one of them runs the converter.
TEST(BinaryConverterConcurrent, RacingStartsRunOneConversion) {
  test::LogCapture quiet(-3);
  TempDir dir;
  ProgressRecorder progress;
  WriteLog(dir.File("in.vmlog"), {ConfigRecord(1), SampleRecord(1, 1, {1})});
  const std::wstring input = dir.File("in.vmlog");
  ConvertFileSettings settings;
  settings.logWriterSettings = test::VmlogSettings(dir.File("out.csv"));
  settings.logWriterSettings.fileSettings.logFileType = LogFileType::CSV;
  constexpr int kThreads = 4;
  std::latch go(kThreads);
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  const auto converter = BinaryConverter::GetConverter(input);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      // Every caller found the same idle converter before any started it.
      const auto found = BinaryConverter::GetConverter(input);
      EXPECT_EQ(found, converter);
      go.arrive_and_wait();
      std::wstring output;
      if (found->StartConvertFile(input, settings, output)) ++started;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(started.load(), 1);
  const auto reports = progress.WaitForEnd(input);
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const Report& r) { return r.text == L"Finished."; }),
            1);
  BinaryConverter::RemoveAll();
}

// Conversions ending by themselves while a teardown or a stop takes them out:
// whoever takes a worker's handle joins it, the other leaves it, so each
// conversion reports its end once and leaves no entry behind, and its name
// starts again at once. Run in rounds, so that some end before the take-out
// reaches them and some are stopped by it.
TEST(BinaryConverterConcurrent, EndsRacingTakeOutsLeaveNoEntryBehind) {
  test::LogCapture quiet(-3);
  TempDir dir;
  DecodingScope decoding{std::make_shared<TestDecoding>()};
  ProgressRecorder progress;
  using Inputs = std::vector<std::wstring>;
  const struct Case {
    const char* what;
    void (*takeOut)(const Inputs&);
  } cases[] = {
      {"RemoveAll", [](const Inputs&) { BinaryConverter::RemoveAll(); }},
      {"the facade's stop of each",
       [](const Inputs& inputs) {
         for (const auto& input : inputs) {
           if (const auto c = BinaryConverter::FindConverter(input)) c->StopConvertFile(true, true);
         }
       }},
  };
  constexpr size_t kConversions = 4;
  constexpr size_t kRounds = 12;
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    Inputs inputs;
    for (size_t i = 0; i < kConversions; ++i) {
      std::vector<std::vector<uint8_t>> records{ConfigRecord(1)};
      for (uint32_t sn = 1; sn <= 30 * (i + 1); ++sn) records.push_back(SampleRecord(1, sn, {1}));
      const std::wstring name = dir.File(std::to_string(k) + "_" + std::to_string(i) + ".vmlog");
      WriteLog(name, records);
      inputs.push_back(name);
    }
    for (size_t round = 1; round <= kRounds; ++round) {
      SCOPED_TRACE(round);
      for (size_t i = 0; i < kConversions; ++i) {
        ASSERT_FALSE(BinaryConverter::Find(inputs[i])) << "an entry was left behind";
        ConvertFileSettings settings;
        settings.logWriterSettings =
            test::VmlogSettings(dir.File(std::to_string(k) + "_" + std::to_string(i) + ".csv"));
        settings.logWriterSettings.fileSettings.logFileType = LogFileType::CSV;
        std::wstring output;
        ASSERT_TRUE(BinaryConverter::GetConverter(inputs[i])->StartConvertFile(inputs[i], settings,
                                                                               output));
      }
      cases[k].takeOut(inputs);
      for (const auto& input : inputs) {
        EXPECT_EQ(progress.WaitForEnds(input, round), round) << "one end report per conversion";
        EXPECT_FALSE(BinaryConverter::Find(input));
      }
    }
  }
}

}  // namespace binary_converter_test
}  // namespace velmora
