// Merging native logs end to end: logs written by the library's writer,
// merged on the merge's own worker thread, the output read back by the
// native log reader and the record parser.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "LogProcessingFixture.h"
#include "data/BinaryMerge.h"
#include "data/JobStop.h"
#include "data/Utils.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/TempDir.h"

namespace velmora {
namespace binary_merge_test {

using test::ConfigRecord;
using test::DecodingScope;
using test::FrameRecord;
using test::ProgressRecorder;
using test::ReadLog;
using test::ReadRecord;
using test::Report;
using test::SampleRecord;
using test::SourceInfoRecord;
using test::TempDir;
using test::TestDecoding;
using test::WriteLog;

class BinaryMergeTest : public ::testing::Test {
protected:
  void TearDown() override { BinaryMerge::RemoveAll(); }

  // Merges the inputs into "out.vmlog" and waits for the end; the reports.
  std::vector<Report> Merge(const std::vector<std::wstring>& inputs,
                            const std::wstring& description = L"") {
    auto settings = test::VmlogSettings(Out());
    settings.sourceInfo.description = description;
    std::wstring written;
    EXPECT_TRUE(BinaryMerge::Start(settings, inputs, written));
    EXPECT_EQ(written, Out());
    return progress.WaitForEnd(Out());
  }
  std::wstring Out() const { return dir.File("out.vmlog"); }
  // The output's records after the writer's opening, as (key, values).
  std::vector<std::pair<uint32_t, std::vector<double>>> Keys() const {
    std::vector<std::pair<uint32_t, std::vector<double>>> out;
    for (const auto& r : ReadLog(Out())) {
      if (!r.sourceInfo) out.emplace_back(r.sn, r.values);
    }
    return out;
  }

  test::LogCapture quiet{-3};
  TempDir dir;
  DecodingScope decoding{std::make_shared<TestDecoding>()};
  ProgressRecorder progress;
};

TEST_F(BinaryMergeTest, RefusesStartsWithoutCreatingAFile) {
  WriteLog(dir.File("a.vmlog"), {SampleRecord(1, 1, {1})});
  struct Case {
    const char* what;
    std::vector<std::wstring> files;
    std::wstring output;
  } cases[] = {
      {"no inputs", {}, dir.File("x.vmlog")},
      {"no output name", {dir.File("a.vmlog")}, L""},
      {"a CSV output", {dir.File("a.vmlog")}, dir.File("x.csv")},
  };
  for (const auto& c : cases) {
    auto settings = test::VmlogSettings(c.output);
    settings.fileSettings.logFileType = LogFileType::ByName;
    std::wstring written = L"unchanged";
    EXPECT_FALSE(BinaryMerge::Start(settings, c.files, written)) << c.what;
    EXPECT_EQ(written, L"unchanged") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.vmlog")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.csv")) << c.what;
  }
}

// A merge held at its first report: a second start of the name is refused;
// once it finished, the name starts again.
TEST_F(BinaryMergeTest, OneMergePerNameUntilItFinished) {
  WriteLog(dir.File("a.vmlog"), {SampleRecord(1, 1, {1})});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  progress.SetOnReport([released](const Report& r) {
    if (r.text == L"Merging..." && r.value == 0) released.wait();
  });
  std::wstring written;
  ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
  EXPECT_TRUE(BinaryMerge::IsActive(Out()));
  EXPECT_FALSE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
  release.set_value();
  const auto reports = progress.WaitForEnd(Out());
  EXPECT_EQ(reports.back().text, L"Finished.");
  EXPECT_FALSE(BinaryMerge::IsActive(Out()));
  progress.SetOnReport(nullptr);
  EXPECT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
}

// Two inputs with overlapping sequence numbers: configurations first (key 0,
// never thinned), then every key once in ascending order, a longer record
// replacing a single shorter one; a sequence number that wrapped sorts first.
TEST_F(BinaryMergeTest, OrdersKeysThinsAndPutsConfigurationsFirst) {
  WriteLog(dir.File("a.vmlog"),
           {ConfigRecord(1), SampleRecord(1, 10, {10}), SampleRecord(1, 20, {20}),
            SampleRecord(1, 30, {30}), SampleRecord(1, 0xFFFFFFF0u, {99})});
  WriteLog(dir.File("b.vmlog"),
           {ConfigRecord(2), SampleRecord(2, 10, {11}), SampleRecord(2, 20, {21, 22}),
            SampleRecord(2, 30, {}), SampleRecord(2, 40, {40}), SampleRecord(2, 5, {5})});
  const auto reports = Merge({dir.File("a.vmlog"), dir.File("b.vmlog")});
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), (Report{Out(), ProgressUpdateType::Merge, 0, L"Merging..."}));
  EXPECT_EQ(reports[reports.size() - 2],
            (Report{Out(), ProgressUpdateType::Merge, 100, L"Finalizing merge..."}));
  EXPECT_EQ(reports.back(), (Report{Out(), ProgressUpdateType::Merge, 100, L"Finished."}));

  const auto records = ReadLog(Out());
  std::vector<std::pair<uint32_t, std::vector<double>>> keys;
  size_t configs = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].configs != 0) {
      EXPECT_EQ(i, configs) << "configuration records lead";
      ++configs;
      continue;
    }
    keys.emplace_back(records[i].sn, records[i].values);
  }
  EXPECT_EQ(configs, 2u);
  using K = std::vector<std::pair<uint32_t, std::vector<double>>>;
  EXPECT_EQ(keys, (K{{5, {5}},
                     {10, {10}},      // same length: the first queued stays
                     {20, {21, 22}},  // longer: replaces the single first one
                     {30, {30}},      // shorter: dropped
                     {40, {40}},
                     {0xFFFFFFF0u, {99}}}));
  for (const auto& r : records) EXPECT_EQ(r.lengthBytes, 4u);
}

TEST_F(BinaryMergeTest, SourceInformationDescriptionRule) {
  struct Case {
    std::wstring inputDescription;
    std::wstring ownDescription;
    bool copied;
  } cases[] = {
      {L"", L"", false},
      {L"field test", L"", true},
      {L"field test", L"merged", false},
  };
  for (const auto& c : cases) {
    ProgressRecorder recorder;  // each case waits for its own end
    const std::wstring out = dir.File("info.vmlog");
    WriteLog(dir.File("a.vmlog"), {SourceInfoRecord(c.inputDescription), SampleRecord(1, 1, {1})});
    auto settings = test::VmlogSettings(out);
    settings.sourceInfo.description = c.ownDescription;
    std::wstring written;
    ASSERT_TRUE(BinaryMerge::Start(settings, {dir.File("a.vmlog")}, written));
    recorder.WaitForEnd(out);
    std::vector<std::wstring> descriptions;
    for (const auto& r : ReadLog(out)) {
      if (r.sourceInfo) descriptions.push_back(r.description);
    }
    std::vector<std::wstring> expected;
    if (!c.ownDescription.empty()) expected.push_back(c.ownDescription);  // the writer's own
    if (c.copied) expected.push_back(c.inputDescription);
    EXPECT_EQ(descriptions, expected)
        << utils::wstr2str(c.inputDescription) << " / " << utils::wstr2str(c.ownDescription);
    std::filesystem::remove(dir.Path() / "info.vmlog");
    std::filesystem::remove(dir.Path() / "a.vmlog");
  }
}

// A log with 1-byte length fields merges into a log of 4-byte records that
// reads back whole, beside a 4-byte input.
TEST_F(BinaryMergeTest, OneByteInputBecomesFourByteRecords) {
  test::WriteFileBytes(dir.File("short.vmlog"),
                       test::OneByteLog({ConfigRecord(3), SourceInfoRecord(L"node log"),
                                         SampleRecord(3, 2, {2}), SampleRecord(3, 4, {4})}));
  WriteLog(dir.File("b.vmlog"), {SampleRecord(1, 3, {3})});
  Merge({dir.File("short.vmlog"), dir.File("b.vmlog")});
  const auto records = ReadLog(Out());
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].configs, 1u);
  EXPECT_EQ(records[0].node, 3u);
  EXPECT_EQ(records[1].description, L"node log");
  EXPECT_EQ(Keys().back(), (std::pair<uint32_t, std::vector<double>>{4, {4}}));
  std::vector<uint32_t> sns;
  for (const auto& r : records) {
    EXPECT_EQ(r.lengthBytes, 4u);
    sns.push_back(r.sn);
  }
  EXPECT_EQ(std::vector<uint32_t>(sns.begin() + 2, sns.end()), (std::vector<uint32_t>{2, 3, 4}));
}

// An input without a key yet (A, only configuration records so far) is read
// whatever the other inputs' keys; the order of the inputs does not change
// the output.
TEST_F(BinaryMergeTest, InputsWithoutKeyAreReadInEitherOrder) {
  WriteLog(dir.File("a.vmlog"), {ConfigRecord(1), ConfigRecord(1), SampleRecord(1, 7, {7})});
  WriteLog(dir.File("b.vmlog"), {SampleRecord(2, 5, {5}), SampleRecord(2, 6, {6})});
  for (const bool aFirst : {true, false}) {
    const std::vector<std::wstring> inputs =
        aFirst ? std::vector<std::wstring>{dir.File("a.vmlog"), dir.File("b.vmlog")}
               : std::vector<std::wstring>{dir.File("b.vmlog"), dir.File("a.vmlog")};
    std::filesystem::remove(dir.Path() / "out.vmlog");
    ProgressRecorder recorder;
    std::wstring written;
    ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), inputs, written));
    recorder.WaitForEnd(Out());
    // Both configuration records of A are queued at key 0 (the second one
    // under A's key 0 as well, since A has no key yet); both orders give
    // one output.
    std::vector<uint32_t> sns;
    size_t configs = 0;
    for (const auto& r : ReadLog(Out())) {
      if (r.configs)
        ++configs;
      else
        sns.push_back(r.sn);
    }
    EXPECT_EQ(configs, 2u) << aFirst;
    EXPECT_EQ(sns, (std::vector<uint32_t>{5, 6, 7})) << aFirst;
  }
}

// Nodes logging frame counters: every input uses them (no single reference),
// so the records of one key are kept in queue order, except that a single
// first record is replaced by a longer second one. The counters go through
// the timing (index * 10 + phase); no samples per message gives phase 0.
TEST_F(BinaryMergeTest, FrameCountersWithoutSingleReference) {
  struct Case {
    uint32_t samplesPerMessage;
    uint32_t lastSn;
    uint32_t phase;
  } cases[] = {{0, 7, 0}, {4, 7, 3}};
  for (const auto& c : cases) {
    decoding.decoding->samplesPerMessage = c.samplesPerMessage;
    decoding.decoding->lastSn = c.lastSn;
    WriteLog(dir.File("a.vmlog"), {ConfigRecord(1), FrameRecord(1, {1}), FrameRecord(2, {2})});
    WriteLog(dir.File("b.vmlog"), {ConfigRecord(2), FrameRecord(1, {3}), FrameRecord(2, {4, 5})});
    std::filesystem::remove(dir.Path() / "out.vmlog");
    ProgressRecorder recorder;
    std::wstring written;
    ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()),
                                   {dir.File("a.vmlog"), dir.File("b.vmlog")}, written));
    recorder.WaitForEnd(Out());
    using K = std::vector<std::pair<uint32_t, std::vector<double>>>;
    K keys;
    for (const auto& r : ReadLog(Out())) {
      if (!r.configs) keys.emplace_back(r.sn, r.values);
    }
    EXPECT_EQ(keys, (K{{10 + c.phase, {1}}, {10 + c.phase, {3}}, {20 + c.phase, {4, 5}}}))
        << c.samplesPerMessage;
  }
}

// A name that does not exist stays in the list as an empty input without
// frame counters, so next to one input logging frame counters it becomes the
// reference: the counters are then put on its timing, which never completes,
// and only a first record without samples survives (on its own timing).
TEST_F(BinaryMergeTest, MissingInputBecomesTheReference) {
  decoding.decoding->timingInvalidFor = dir.File("missing.vmlog");
  WriteLog(dir.File("a.vmlog"),
           {ConfigRecord(1), FrameRecord(1, {}), FrameRecord(2, {2}), FrameRecord(3, {})});
  struct Case {
    std::vector<std::wstring> inputs;
    std::vector<uint32_t> sns;
  } cases[] = {
      {{dir.File("a.vmlog")}, {10, 20, 30}},  // no single reference: own timing
      {{dir.File("a.vmlog"), dir.File("missing.vmlog")}, {10}},
      {{dir.File("missing.vmlog"), dir.File("a.vmlog")}, {10}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir.Path() / "out.vmlog");
    ProgressRecorder recorder;
    std::wstring written;
    ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), c.inputs, written));
    EXPECT_EQ(recorder.WaitForEnd(Out()).back().text, L"Finished.");
    std::vector<uint32_t> sns;
    for (const auto& r : ReadLog(Out())) {
      if (!r.configs && !r.sourceInfo) sns.push_back(r.sn);
    }
    EXPECT_EQ(sns, c.sns) << "case " << (&c - cases);
  }
}

// Frame counters that cannot be put on a complete timing: a record is dropped
// once its input has a key or when it holds samples.
TEST_F(BinaryMergeTest, FrameCountersWithoutTimingAreDropped) {
  decoding.decoding->timingValid = false;
  WriteLog(dir.File("a.vmlog"),
           {ConfigRecord(1), FrameRecord(3, {}), FrameRecord(4, {4}), FrameRecord(5, {})});
  Merge({dir.File("a.vmlog")});
  std::vector<uint32_t> sns;
  for (const auto& r : ReadLog(Out())) {
    if (!r.configs) sns.push_back(r.sn);
  }
  EXPECT_EQ(sns, (std::vector<uint32_t>{30}));
}

// A record whose decoding throws is skipped with a log line; the merge goes on
// with the records behind it.
TEST_F(BinaryMergeTest, RecordThatFailsToParseIsSkipped) {
  test::LogCapture capture(0);
  WriteLog(dir.File("a.vmlog"),
           {SampleRecord(1, 1, {1}),
            VmlogWriter::CreateMessageRecord(1, 2, false, {test::kUndecodable, 1, 2}),
            SampleRecord(1, 3, {3})});
  EXPECT_EQ(Merge({dir.File("a.vmlog")}).back().text, L"Finished.");
  using K = std::vector<std::pair<uint32_t, std::vector<double>>>;
  EXPECT_EQ(Keys(), (K{{1, {1}}, {3, {3}}}));
  EXPECT_TRUE(capture.Contains("undecodable payload"));
}

// Logging switched off: the merge runs and reports as usual, the file keeps
// only the writer's opening (the magic).
TEST_F(BinaryMergeTest, LoggingOffWritesNoRecords) {
  WriteLog(dir.File("a.vmlog"), {SampleRecord(1, 1, {1}), SampleRecord(1, 2, {2})});
  auto settings = test::VmlogSettings(Out());
  settings.fileSettings.enableLogging = false;
  std::wstring written;
  ASSERT_TRUE(BinaryMerge::Start(settings, {dir.File("a.vmlog")}, written));
  EXPECT_EQ(progress.WaitForEnd(Out()).back().text, L"Finished.");
  if (std::filesystem::exists(dir.Path() / "out.vmlog")) {
    EXPECT_TRUE(ReadLog(Out()).empty());
  }
}

// Inputs that are not native logs are left out; a missing one is an empty
// input; with nothing to merge the output holds the opening only.
TEST_F(BinaryMergeTest, InputsThatAreNotNativeLogs) {
  test::WriteFileBytes(dir.File("capture.dump"), {1, 2, 3, 4, 5, 6});
  test::WriteFileBytes(dir.File("CONFIG.CFG"), {1, 2, 3});
  const auto reports =
      Merge({dir.File("capture.dump"), dir.File("CONFIG.CFG"), dir.File("missing.vmlog")});
  EXPECT_EQ(reports, (std::vector<Report>{
                         {Out(), ProgressUpdateType::Merge, 0, L"Merging..."},
                         {Out(), ProgressUpdateType::Merge, 100, L"Finalizing merge..."},
                         {Out(), ProgressUpdateType::Merge, 100, L"Finished."},
                     }));
  EXPECT_TRUE(ReadLog(Out()).empty());
}

// A stop while the worker waits inside a report (an interruption point):
// "Aborted." without "Finalizing merge...", and not active once Stop returned.
TEST_F(BinaryMergeTest, StopInTheMiddleAborts) {
  WriteLog(dir.File("a.vmlog"), {SampleRecord(1, 1, {1})});
  std::promise<void> reached;
  progress.SetOnReport([&reached](const Report& r) {
    if (r.text != L"Merging...") return;
    reached.set_value();
    std::mutex m;
    std::condition_variable_any never;
    std::unique_lock<std::mutex> lock(m);
    never.wait(lock, JobStop::Token(), [] { return false; });  // left only by the stop
    JobStop::Check();
  });
  std::wstring written;
  ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
  reached.get_future().wait();
  BinaryMerge::Stop(Out());
  EXPECT_FALSE(BinaryMerge::IsActive(Out()));
  const auto reports = progress.WaitForEnd(Out());
  ASSERT_EQ(reports.size(), 1u);  // the interrupted report is not recorded
  EXPECT_EQ(reports.back(), (Report{Out(), ProgressUpdateType::Merge, 100, L"Aborted."}));
}

// A stop while the merge loop runs ends it at the loop's next stop point: the
// report the worker was in returns normally, and nothing is reported after
// it but "Aborted.".
TEST_F(BinaryMergeTest, StopWhileMergingEndsAtTheNextRecord) {
  test::LogCapture log(0);
  std::vector<std::vector<uint8_t>> records;
  for (uint32_t sn = 1; sn <= 3000; ++sn) records.push_back(SampleRecord(1, sn, {1, 2, 3, 4}));
  WriteLog(dir.File("a.vmlog"), records);
  std::promise<void> reached;
  progress.SetOnReport([&reached](const Report& r) {
    if (r.text != L"Merging..." || r.value == 0) return;  // one from inside the loop
    reached.set_value();
    std::mutex m;
    std::condition_variable_any stopped;
    std::unique_lock<std::mutex> lock(m);
    stopped.wait(lock, JobStop::Token(), [] { return false; });
  });
  std::wstring written;
  ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
  reached.get_future().wait();
  BinaryMerge::Stop(Out());
  EXPECT_FALSE(BinaryMerge::IsActive(Out()));
  const auto reports = progress.WaitForEnd(Out());
  ASSERT_EQ(reports.size(), 3u);  // the first report, the one stopped in, the end
  EXPECT_EQ(reports[1].text, L"Merging...");
  EXPECT_LT(reports[1].value, 100);
  EXPECT_EQ(reports.back(), (Report{Out(), ProgressUpdateType::Merge, 100, L"Aborted."}));
  EXPECT_TRUE(log.Contains("Thread interrupt, aborting merge"));
}

// Inputs without configuration records: the periodic writing still writes
// what no input can reach any more, so the queue stays far below the output.
TEST_F(BinaryMergeTest, PeriodicWritingWithoutConfigurationRecords) {
  std::vector<std::vector<uint8_t>> a, b;
  for (uint32_t sn = 1; sn <= 3000; ++sn) {
    a.push_back(SampleRecord(1, 2 * sn, {1, 2, 3, 4}));
    b.push_back(SampleRecord(2, 2 * sn + 1, {5, 6, 7, 8}));
  }
  WriteLog(dir.File("a.vmlog"), a);
  WriteLog(dir.File("b.vmlog"), b);
  BinaryMerge::ResetPeakPendingBytes();
  Merge({dir.File("a.vmlog"), dir.File("b.vmlog")});
  const uint64_t output = std::filesystem::file_size(dir.Path() / "out.vmlog");
  EXPECT_LT(BinaryMerge::PeakPendingBytes(), output / 2);
  const auto keys = Keys();
  ASSERT_EQ(keys.size(), 6000u);
  for (size_t i = 1; i < keys.size(); ++i) ASSERT_LT(keys[i - 1].first, keys[i].first) << i;
}

// An input without configuration records does not hold back the periodic
// writing while another input has written its configuration: the threshold
// follows the configured input, memory stays bounded, and every record of
// both inputs is written once, in key order.
TEST_F(BinaryMergeTest, InputWithoutConfigurationDoesNotHoldBackTheWriting) {
  std::vector<std::vector<uint8_t>> a{ConfigRecord(1)}, b;
  for (uint32_t n = 1; n <= 3000; ++n) {
    a.push_back(SampleRecord(1, 2 * n, {1, 2, 3, 4}));
    b.push_back(SampleRecord(2, 2 * n - 1, {5, 6, 7, 8}));
  }
  WriteLog(dir.File("a.vmlog"), a);
  WriteLog(dir.File("b.vmlog"), b);
  BinaryMerge::ResetPeakPendingBytes();
  Merge({dir.File("a.vmlog"), dir.File("b.vmlog")});
  EXPECT_LT(BinaryMerge::PeakPendingBytes(),
            std::filesystem::file_size(dir.Path() / "out.vmlog") / 2);
  std::vector<uint32_t> keys;
  for (const auto& r : ReadLog(Out())) {
    if (!r.configs && !r.sourceInfo) keys.push_back(r.sn);
  }
  ASSERT_EQ(keys.size(), 6000u);
  for (uint32_t k = 1; k <= 6000; ++k) ASSERT_EQ(keys[k - 1], k);
}

// Every mutation of a merged input's bytes: the merge ends, never reads
// outside a record, and its output reads back.
TEST_F(BinaryMergeTest, MutatedInputs) {
  std::vector<uint8_t> valid;
  {
    WriteLog(dir.File("seed.vmlog"),
             {ConfigRecord(1), SourceInfoRecord(L"x"), SampleRecord(1, 1, {1, 2}),
              FrameRecord(2, {3}), SampleRecord(1, 3, {4})});
    valid = test::ReadFileBytes(dir.File("seed.vmlog"));
  }
  WriteLog(dir.File("other.vmlog"), {SampleRecord(1, 2, {9})});
  const auto stats = test::MutateAndParse(
      valid,
      [&](const uint8_t* data, size_t size) {
        test::WriteFileBytes(dir.File("m.vmlog"), std::vector<uint8_t>(data, data + size));
        std::filesystem::remove(dir.Path() / "out.vmlog");
        ProgressRecorder recorder;
        std::wstring written;
        if (!BinaryMerge::Start(test::VmlogSettings(Out()),
                                {dir.File("m.vmlog"), dir.File("other.vmlog")}, written)) {
          throw std::runtime_error("refused");
        }
        const auto reports = recorder.WaitForEnd(Out());
        if (reports.empty() || reports.back().text != L"Finished.") std::abort();
        ReadLog(Out());
      },
      300);
  EXPECT_EQ(stats.runs, stats.accepted);
}

class BinaryMergeConcurrent : public BinaryMergeTest {};

// A stop waits for the worker with no lock held, and the name stays taken
// until the worker ended: meanwhile the merge counts as active without
// waiting and a start of the name is refused, so two merges never write one
// output at once; once the stop returned, the name starts again.
TEST_F(BinaryMergeConcurrent, AStoppedMergeKeepsItsNameUntilItsWorkerEnded) {
  WriteLog(dir.File("a.vmlog"), {SampleRecord(1, 1, {1})});
  std::promise<void> reached;
  std::promise<void> stopAsked;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  progress.SetOnReport([&reached, &stopAsked, released](const Report& r) {
    if (r.text != L"Merging..." || r.value != 0) return;
    reached.set_value();
    std::mutex m;
    std::condition_variable_any stopped;
    std::unique_lock<std::mutex> lock(m);
    stopped.wait(lock, JobStop::Token(), [] { return false; });  // left by the stop's request
    stopAsked.set_value();
    released.wait();
  });
  std::wstring written;
  ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
  reached.get_future().wait();
  std::thread stopper([this] { BinaryMerge::Stop(Out()); });
  // The stop took the worker's handle and asked it to end; it waits for it now.
  stopAsked.get_future().wait();
  EXPECT_TRUE(BinaryMerge::IsActive(Out()));
  EXPECT_FALSE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
  release.set_value();
  stopper.join();
  EXPECT_FALSE(BinaryMerge::IsActive(Out()));
  EXPECT_EQ(progress.WaitForEnd(Out()).back().text, L"Aborted.");
  progress.SetOnReport(nullptr);
  EXPECT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
  EXPECT_EQ(progress.WaitForEnds(Out(), 2), 2u);
}

// A merge that ended by itself has taken itself out of the table but still
// makes its last report: RemoveAll (what the context's teardown runs)
// returns only after that report, so the teardown cannot go on to the I/O
// loops the worker still posts its join to.
TEST_F(BinaryMergeConcurrent, RemoveAllWaitsForTheLastReportOfAMergeThatEndedByItself) {
  WriteLog(dir.File("a.vmlog"), {SampleRecord(1, 1, {1})});
  test::ReportHold hold(progress, L"Finished.");
  std::wstring written;
  ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(Out()), {dir.File("a.vmlog")}, written));
  hold.WaitReached();
  EXPECT_FALSE(BinaryMerge::IsActive(Out())) << "it took itself out";
  auto removed = std::async(std::launch::async, [] { BinaryMerge::RemoveAll(); });
  // Cannot pass early on sound code: RemoveAll waits for the release.
  EXPECT_EQ(removed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "RemoveAll returned before the merge's last report";
  hold.Release();
  removed.get();
  EXPECT_EQ(progress.WaitForEnd(Out()).back().text, L"Finished.");
}

// Merges ending by themselves while a teardown or a stop takes them out:
// whoever takes a worker's handle joins it, so each merge reports its end
// once and leaves no entry behind, and its name starts again at once. Run in
// rounds, so that some end before the take-out reaches them.
TEST_F(BinaryMergeConcurrent, EndsRacingTakeOutsLeaveNoEntryBehind) {
  using Names = std::vector<std::wstring>;
  const struct Case {
    const char* what;
    void (*takeOut)(const Names&);
  } cases[] = {
      {"RemoveAll", [](const Names&) { BinaryMerge::RemoveAll(); }},
      {"a stop of each",
       [](const Names& names) {
         for (const auto& name : names) BinaryMerge::Stop(name);
       }},
  };
  constexpr size_t kMerges = 4;
  constexpr size_t kRounds = 12;
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    Names inputs;
    Names names;
    for (size_t i = 0; i < kMerges; ++i) {
      std::vector<std::vector<uint8_t>> records;
      for (uint32_t sn = 1; sn <= 40 * (i + 1); ++sn) records.push_back(SampleRecord(1, sn, {1}));
      const std::string stem = std::to_string(k) + "_" + std::to_string(i);
      WriteLog(dir.File(stem + ".in.vmlog"), records);
      inputs.push_back(dir.File(stem + ".in.vmlog"));
      names.push_back(dir.File(stem + ".vmlog"));
    }
    for (size_t round = 1; round <= kRounds; ++round) {
      SCOPED_TRACE(round);
      for (size_t i = 0; i < kMerges; ++i) {
        ASSERT_FALSE(BinaryMerge::IsActive(names[i])) << "an entry was left behind";
        std::wstring written;
        ASSERT_TRUE(BinaryMerge::Start(test::VmlogSettings(names[i]), {inputs[i]}, written));
      }
      cases[k].takeOut(names);
      for (const auto& name : names) {
        EXPECT_EQ(progress.WaitForEnds(name, round), round) << "one end report per merge";
        EXPECT_FALSE(BinaryMerge::IsActive(name));
      }
    }
  }
}

}  // namespace binary_merge_test
}  // namespace velmora
