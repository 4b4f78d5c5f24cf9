// The analysis of a fill job's log: synthetic logs written by the library's
// writer, analysed by a job that is never launched (its members are called
// here), and through a running job where its end matters. The analysis reads
// outside bytes, so it also runs over mutated logs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "BinaryFillerFixture.h"
#include "data/Utils.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"
#include "support/Mutation.h"

namespace velmora {
namespace binary_filler_analysis_test {

using test::ConfigRecord;
using test::FillFixture;
using test::LossRecord;
using test::NodeLog;
using test::WriteLog;

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The sequence numbers of a node's placeholders.
std::vector<uint32_t> MissingOf(const BinaryFiller& job, uint32_t node) {
  std::vector<uint32_t> out;
  for (const auto& [sn, e] : job.frames) {
    if (e.missing && e.node == node) out.push_back(sn);
  }
  return out;
}

std::vector<uint32_t> Steps(uint32_t from, uint32_t to) {
  std::vector<uint32_t> out;
  for (uint32_t sn = from; sn <= to; sn += 4) out.push_back(sn);
  return out;
}

class BinaryFillerAnalysisTest : public FillFixture {
protected:
  // A job on the log that never runs its worker, analysed here.
  std::shared_ptr<BinaryFiller> Analyze(const std::wstring& log) {
    auto job = std::make_shared<BinaryFiller>(log, L"gateway");
    job->AnalyzeFile();
    job->DetermineMissingRanges(true);
    return job;
  }
  std::vector<test::FillTestAccess::Report> ReportsOf(uint32_t node) const {
    std::vector<test::FillTestAccess::Report> out;
    for (const auto& r : access->Reports()) {
      if (r.node == node) out.push_back(r);
    }
    return out;
  }
};

TEST_F(BinaryFillerAnalysisTest, BackupIsNamedAfterTheLogAndNeverOverwritten) {
  BinaryFiller::SetBackup(true);
  struct Row {
    std::string log;
    std::string backup;
    bool exists;
    std::wstring report;
  } rows[] = {
      {"trial.vmlog", "trial_BACKUP_.vmlog", false, L"Backup-file created."},
      {"trial.csv", "trial.csv_BACKUP_", false, L"Backup-file created."},
      {"again.vmlog", "again_BACKUP_.vmlog", true, L"Backup-file already exists."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.log);
    WriteLog(Log(row.log), NodeLog(1, 4, 5, {}));
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    if (row.exists) WriteBytes(Log(row.backup), old);
    const size_t before = access->Reports().size();
    const auto job = Analyze(Log(row.log));
    EXPECT_EQ(job->frames.size(), 5u);  // the analysis goes on in every case
    EXPECT_EQ(access->Reports().at(before).text, row.report);
    EXPECT_EQ(ReadBytes(Log(row.backup)), row.exists ? old : ReadBytes(Log(row.log)));
  }
}

TEST_F(BinaryFillerAnalysisTest, DuplicatesAreDroppedAndUnnumberedRecordsJoinTheFrameBefore) {
  const auto opening = test::SourceInfoRecord(L"first");
  const auto openingToo = test::SourceInfoRecord(L"second");
  const auto frame = LossRecord(1, 4);
  const auto duplicate = LossRecord(1, 4, 0, 3);
  const auto config = ConfigRecord(1);  // no frame number, node 1
  WriteLog(Log(), {opening, openingToo, frame, duplicate, config, LossRecord(1, 8)});
  test::LogCapture log(-1);
  const auto job = Analyze(Log());

  ASSERT_EQ(job->frames.size(), 3u);
  std::vector<uint8_t> joined = opening;
  joined.insert(joined.end(), openingToo.begin(), openingToo.end());
  EXPECT_EQ(job->frames.at(0).record, joined);
  std::vector<uint8_t> withConfig = frame;
  withConfig.insert(withConfig.end(), config.begin(), config.end());
  EXPECT_EQ(job->frames.at(4).record, withConfig);
  EXPECT_EQ(job->frames.at(8).record, LossRecord(1, 8));
  const auto reports = ReportsOf(1);
  EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const auto& r) {
    return r.type == 1 && r.text == L"Duplicate frame number: 4";
  }));
  EXPECT_TRUE(log.Contains("Duplicate frame number: 4"));
  EXPECT_EQ(job->lastRequestedSn, (std::map<uint32_t, uint32_t>{{1, 4}}));
  EXPECT_EQ(job->firstAvailableSn, (std::map<uint32_t, uint32_t>{{1, 0}}));
}

TEST_F(BinaryFillerAnalysisTest, ANodeThatEndsEarlyGetsPlaceholdersUpToTheLastNodesEnd) {
  WriteLog(Log(),
           {LossRecord(1, 1002), LossRecord(2, 1001), LossRecord(2, 3001), LossRecord(1, 5000)});
  const auto job = Analyze(Log());
  EXPECT_TRUE(MissingOf(*job, 1).empty());
  EXPECT_EQ(MissingOf(*job, 2), Steps(3005, 4997));
}

TEST_F(BinaryFillerAnalysisTest, LossIsReportedPerPositionStepAndNeverShowsAsZero) {
  // 100 000 samples and one lost: 0.0009999 % is shown as 0.01 %.
  std::vector<std::vector<uint8_t>> records;
  for (uint32_t i = 0; i < 400; ++i) records.push_back(LossRecord(1, 4 + 4 * i, i == 1, 250));
  WriteLog(Log(), records);
  Analyze(Log());
  std::vector<std::wstring> totals;
  std::set<int> pieces;
  for (const auto& r : ReportsOf(1)) {
    if (r.text.rfind(L"TotalLoss ", 0) == 0) {
      totals.push_back(r.text);
    } else if (r.value > 0 && r.text != L"0") {
      pieces.insert(r.value);
    }
  }
  ASSERT_FALSE(totals.empty());
  EXPECT_LE(totals.size(), 101u);
  EXPECT_EQ(totals.back(), L"TotalLoss 0.010000");
  // Every hundredth of the file is reported once while reading.
  EXPECT_EQ(pieces.size(), 100u);
  EXPECT_EQ(*pieces.begin(), 1);
  EXPECT_EQ(*pieces.rbegin(), 100);
}

TEST_F(BinaryFillerAnalysisTest, LongGapsAreCutIntoRangesOfAtMost101) {
  // 250 missing sequence numbers, 8 to 1004, between frames 4 and 1008.
  const std::vector<uint32_t> gap = Steps(8, 1004);
  WriteLog(Log(), NodeLog(1, 4, 253, std::set<uint32_t>(gap.begin(), gap.end())));
  const auto job = Analyze(Log());
  const auto& ranges = job->missingRanges.at(1);
  ASSERT_EQ(ranges.size(), 3u);
  const uint32_t expected[3][3] = {{8, 408, 412}, {412, 812, 816}, {816, 1004, 1008}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ranges[i].from, expected[i][0]);
    EXPECT_EQ(ranges[i].last, expected[i][1]);
    EXPECT_EQ(ranges[i].to, expected[i][2]);
    EXPECT_LE((ranges[i].last - ranges[i].from) / 4 + 1, 101u);
  }
}

TEST_F(BinaryFillerAnalysisTest, TenFramesOpenPiecesUpToTheNinetyFirst) {
  WriteLog(Log(), NodeLog(1, 4, 10, {}));
  const auto job = Analyze(Log());
  ASSERT_EQ(job->pieces.size(), 91u);
  EXPECT_EQ(job->pieces.begin()->first, 1u);
  EXPECT_EQ(job->pieces.rbegin()->first, 91u);
  for (uint32_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const PieceProgress& piece = job->pieces.at(10 * k + 1);
    EXPECT_EQ(piece.first, 4 + 4 * k);
    EXPECT_EQ(piece.GetCount(1), 1u);
  }
  EXPECT_EQ(job->pieces.at(5).first, 8u);  // opened on the way
  EXPECT_EQ(job->pieces.at(5).GetCount(1), 0u);
  std::set<int> opened;
  for (const auto& r : ReportsOf(1)) {
    if (r.type == 1 && r.text == L"0") opened.insert(r.value);
  }
  EXPECT_EQ(opened.size(), 91u);
  EXPECT_EQ(*opened.rbegin(), 91);
}

TEST_F(BinaryFillerAnalysisTest, AGapAtTheEndNeedsASequenceNumberAfterIt) {
  struct Row {
    const char* what;
    uint32_t first2, last1;
    std::vector<MissingRange> expected;
  } rows[] = {
      // Node 2 ends at 9 while node 1 goes on to 40: its gap 13..37 ends at
      // its next frame, 41.
      {"the node's timing gives the next frame", 1, 40, {{13, 37, 41}}},
      // At the top of the sequence numbers nothing follows within 200.
      {"nothing follows the gap", 0xFFFFFE01u, 0xFFFFFF80u, {}},
  };
  int i = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring log = Log("end" + std::to_string(i++) + ".vmlog");
    WriteLog(log, {LossRecord(1, row.last1 - 36), LossRecord(2, row.first2),
                   LossRecord(2, row.first2 + 8), LossRecord(1, row.last1)});
    const auto job = Analyze(log);
    EXPECT_FALSE(MissingOf(*job, 2).empty());
    const auto it = job->missingRanges.find(2);
    const std::vector<MissingRange> ranges =
        it == job->missingRanges.end() ? std::vector<MissingRange>{} : it->second;
    ASSERT_EQ(ranges.size(), row.expected.size());
    for (size_t k = 0; k < ranges.size(); ++k) {
      EXPECT_EQ(ranges[k].from, row.expected[k].from);
      EXPECT_EQ(ranges[k].last, row.expected[k].last);
      EXPECT_EQ(ranges[k].to, row.expected[k].to);
    }
  }
}

TEST_F(BinaryFillerAnalysisTest, AOneByteLogIsKeptInTheFourByteForm) {
  const std::vector<std::vector<uint8_t>> records = NodeLog(1, 4, 6, {12});
  WriteBytes(Log(), test::OneByteLog(records));
  const auto job = Analyze(Log());
  std::vector<std::vector<uint8_t>> kept;
  for (const auto& [sn, e] : job->frames) {
    if (!e.missing) kept.push_back(e.record);
  }
  EXPECT_EQ(kept, records);
  EXPECT_EQ(MissingOf(*job, 1), std::vector<uint32_t>{12});
  EXPECT_EQ(job->lastRequestedSn.at(1), 4u);
}

TEST_F(BinaryFillerAnalysisTest, LogFactsAreKeptForTheLaterSteps) {
  LogWriterSourceInfo info{std::wstring()};
  info.createDate = 1'700'000'000;
  info.versionInfo = L"merge tool (hova 2.1)";
  info.description = L"\"filename\": a.vmlog, \"filename\": b.vmlog";
  WriteLog(
      Log(),
      {VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info), VmlogRecordType::SourceInfo),
       VmlogWriter::CreateMessageRecord(2, 1, false, {test::kFillLogging, 5}),
       VmlogWriter::CreateMessageRecord(3, 2, false, {test::kFillLogging, 1}), LossRecord(2, 5)});
  const auto job = Analyze(Log());
  EXPECT_EQ(job->startTime, 1'700'000'000);
  EXPECT_TRUE(job->nodeStates.at(2).useCounter);
  EXPECT_FALSE(job->nodeStates.at(3).useCounter);
  const auto texts = access->Texts(1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(),
                       L"This is a merged vmlog file, this is likely to fail!"),
            1);
}

// An unreadable log is reported and left as it is: nothing is requested or
// merged.
TEST_F(BinaryFillerAnalysisTest, AnUnreadableLogIsReportedAndLeftAlone) {
  const auto undecodable = VmlogWriter::CreateMessageRecord(1, 8, false, {test::kFillUndecodable});
  struct Row {
    std::string name;
    std::vector<uint8_t> bytes;
    std::wstring error;
  } rows[] = {
      {"nomagic.vmlog",
       {'N', 'O', 'T', 'A', 'L', 'O', 'G', 0, 0, 0, 9},
       L"Error: No VMLOG file format."},
      {"undecodable.vmlog", {}, L"Error: undecodable payload"},
  };
  WriteLog(Log(rows[1].name), {LossRecord(1, 4), undecodable, LossRecord(1, 16, 2)});
  rows[1].bytes = ReadBytes(Log(rows[1].name));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(Log(row.name), row.bytes);
    const size_t ends = access->Texts(3).size();
    ASSERT_TRUE(BinaryFiller::Start(Log(row.name), L"gateway"));
    ASSERT_TRUE(access->WaitForCount(L"Finished.", ends + 1));
    WaitUnregistered(Log(row.name));
    const auto texts = access->Texts(1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), row.error), 1);
    EXPECT_EQ(ReadBytes(Log(row.name)), row.bytes);
  }
  const auto requests = access->Texts(2);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), L"Requesting samples..."), 0);
  std::lock_guard<std::mutex> lock(phases->mutex);
  EXPECT_TRUE(phases->requests.empty());
  EXPECT_TRUE(phases->merges.empty());
}

TEST_F(BinaryFillerAnalysisTest, MutatedLogsAreAnalysedWithoutHarm) {
  std::vector<std::vector<uint8_t>> records = NodeLog(1, 4, 8, {12, 16});
  const auto second = NodeLog(2, 5, 8, {25});
  records.insert(records.end(), second.begin(), second.end());
  records.insert(records.begin(), ConfigRecord(1));
  WriteLog(Log(), records);
  const std::vector<uint8_t> valid = ReadBytes(Log());
  const std::wstring mutated = Log("mutated.vmlog");
  test::FillAccessScope silent{nullptr};  // the reports of a thousand runs go nowhere
  size_t failed = 0;
  const auto stats = test::MutateAndParse(
      valid,
      [&](const uint8_t* data, size_t size) {
        WriteBytes(mutated, std::vector<uint8_t>(data, data + size));
        const auto job = Analyze(mutated);
        if (job->analysisFailed) {
          ++failed;
          EXPECT_TRUE(job->frames.empty());
        }
        for (const auto& [node, ranges] : job->missingRanges) {
          for (const auto& range : ranges) EXPECT_LE(range.from, range.last);
        }
      },
      300);
  EXPECT_EQ(stats.runs, stats.accepted);
  EXPECT_GT(stats.runs - failed, 0u);
}

}  // namespace binary_filler_analysis_test
}  // namespace velmora
