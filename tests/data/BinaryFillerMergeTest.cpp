// The end of a fill job: the merged log in place of the old one (or the old
// one kept when the merged file is not whole), and the progress reports of
// the requests.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/FillNodeAccess.h"
#include "data/TimingInfo.h"
#include "data/TransformSample.h"
#include "dll/ConnectionSettings.h"
#include "io/logger/VmlogWriter.h"
#include "support/FillTestAccess.h"
#include "support/TempDir.h"

namespace velmora {
namespace binary_filler_merge_test {

using Bytes = std::vector<uint8_t>;

class FillMergeTest : public ::testing::Test {
protected:
  // A log of `count` frames of nodes 3 and 4 alternating; the original file
  // holds other bytes, so a replacement shows.
  std::unique_ptr<BinaryFiller> jobWithFrames(uint32_t count, size_t payload = 8) {
    auto job = std::make_unique<BinaryFiller>(log, L"");
    for (uint32_t sn = 1; sn <= count; ++sn) {
      const uint32_t node = sn % 2 ? 3 : 4;
      job->frames[sn] = FrameEntry{
          sn, VmlogWriter::CreateMessageRecord(node, sn, false, Bytes(payload, uint8_t(sn))), false,
          false, node};
    }
    job->lastRequestedSn[3] = 1;
    job->lastRequestedSn[4] = 2;
    test::WriteFileBytes(log, original);
    return job;
  }
  Bytes expectedLog(const BinaryFiller& job) const {
    Bytes bytes{'V', 'M', 'L', 'O', 'G'};
    for (const auto& [sn, e] : job.frames)
      bytes.insert(bytes.end(), e.record.begin(), e.record.end());
    return bytes;
  }
  size_t filesInDir() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                             std::filesystem::directory_iterator()));
  }

  test::TempDir dir;
  std::wstring log = dir.File("run.vmlog");
  Bytes original = Bytes{'V', 'M', 'L', 'O', 'G', 0, 0, 0, 6, 9, 1};
  std::shared_ptr<test::FillTestAccess> access = std::make_shared<test::FillTestAccess>();
  test::FillAccessScope accessScope{access};
};

TEST_F(FillMergeTest, NothingRequestedTouchesNoFile) {
  auto job = jobWithFrames(4);
  job->MergeData(false);
  EXPECT_EQ(test::ReadFileBytes(log), original);
  EXPECT_EQ(filesInDir(), 1u);
  for (const uint32_t node : {3u, 4u}) {
    const auto texts = access->NodeTexts(node);
    ASSERT_EQ(texts.size(), 101u);
    EXPECT_EQ(texts.back(), L"Merging finished.");
  }
  EXPECT_EQ(access->Reports()[99],
            (test::FillTestAccess::Report{
                log, 3, static_cast<int>(ProgressUpdateType::FillLossMerge), 100, L"Merging..."}));
}

TEST_F(FillMergeTest, MergedLogReplacesTheLogBesideAnExistingTemporaryName) {
  auto job = jobWithFrames(6);
  job->frames[7] = FrameEntry{7, {}, true, false, 3};  // stayed missing: simply absent
  const std::wstring taken = dir.File("run__filling__.vmlog");
  test::WriteFileBytes(taken, {1, 2, 3});
  job->MergeData(true);
  EXPECT_EQ(test::ReadFileBytes(log), expectedLog(*job));
  EXPECT_EQ(test::ReadFileBytes(taken), (Bytes{1, 2, 3})) << "the next free number was used";
  EXPECT_EQ(filesInDir(), 2u);
  const auto texts = access->NodeTexts(3);
  EXPECT_EQ(texts.back(), L"Merging finished.");
  // The percentage counts the entries handled before the current one, plus
  // one: after the 7th of 7 entries it stands at 6 * 100 / 7 + 1.
  EXPECT_EQ(access->Reports().back().value, 86);
  EXPECT_EQ(access->NodeTexts(0), (std::vector<std::wstring>{L"Merging..."}));
}

TEST_F(FillMergeTest, ShortOrAbortedMergeKeepsTheLog) {
  struct Case {
    const char* name;
    bool abort;
    size_t payload;  // a record the writer refuses leaves the file short
    std::wstring error;
    std::wstring last;
  };
  const Case cases[] = {
      {"short temporary file", false, 9000, L"Error verifying merged file.", L"Merging finished."},
      {"abort half-way", true, 8, L"", L"Merging aborted."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    access->Clear();
    auto job = jobWithFrames(c.abort ? 100 : 4, 8);
    job->frames[2].record = VmlogWriter::CreateMessageRecord(4, 2, false, Bytes(c.payload, 1));
    BinaryFiller* raw = job.get();
    access->OnReport([raw, abort = c.abort](const test::FillTestAccess::Report& r) {
      if (abort && r.value == 50 && r.text == L"Merging...") raw->abortRequested = true;
    });
    job->MergeData(true);
    access->OnReport(nullptr);
    EXPECT_EQ(test::ReadFileBytes(log), original);
    EXPECT_EQ(filesInDir(), 1u) << "the temporary file is removed";
    EXPECT_EQ(access->NodeTexts(3).back(), c.last);
    if (c.abort) {
      EXPECT_EQ(access->Reports().back().value, 50) << "the percentage where it stopped";
    }
    const auto zero = access->NodeTexts(0);
    if (c.error.empty()) {
      EXPECT_EQ(zero, (std::vector<std::wstring>{L"Merging..."}));
    } else {
      EXPECT_EQ(zero.back(), c.error);
      EXPECT_EQ(access->Reports().back().type, static_cast<int>(ProgressUpdateType::FillLossMerge));
      EXPECT_EQ(access->Reports().back().value, 0);
    }
  }
}

TEST_F(FillMergeTest, FailingRenameIsReported) {
  auto job = jobWithFrames(2);
  std::filesystem::remove(log);
  std::filesystem::create_directory(std::filesystem::path(log));  // cannot be replaced by a file
  std::filesystem::create_directory(std::filesystem::path(log) / "inside");
  job->MergeData(true);
  const auto zero = access->NodeTexts(0);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_FALSE(zero.back().empty());
  EXPECT_NE(zero.back(), L"Merging...");
}

// The five-second rule: stream frames of a node whose flash log begins later
// are left out when they lie within five seconds before that start and an
// unrecoverable hole follows them.
TEST_F(FillMergeTest, StreamDataShortlyBeforeTheFlashStartIsLeftOut) {
  constexpr uint32_t kFirst = 20000;  // the flash log's first sn; 1000 sn a second
  struct Case {
    const char* name;
    uint32_t node;
    uint32_t streamFrom;
    bool keepsAll;
  };
  const Case cases[] = {{"2 s before", 4, kFirst - 2000, false},
                        {"10 s before", 4, kFirst - 10000, true},
                        {"a gateway", 0x8004, kFirst - 2000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = std::make_unique<BinaryFiller>(log, L"");
    job->transformer = std::make_shared<TransformSample>(L"log", SourceKind::Serial);
    TimingInfo timing;
    timing.valid = true;
    timing.slotFrequency = 1000.0;
    timing.nSlots = 4;
    job->transformer->storeTimingInfo(c.node, timing);
    std::set<uint32_t> kept;
    for (uint32_t sn = c.streamFrom; sn < kFirst + 40; sn += 4) {
      const bool hole = sn == kFirst - 4;
      job->frames[sn] = FrameEntry{
          sn, hole ? Bytes{} : VmlogWriter::CreateMessageRecord(c.node, sn, false, Bytes{1}), hole,
          hole, c.node};
      if (!hole && (c.keepsAll || sn >= kFirst)) kept.insert(sn);
    }
    job->firstAvailableSn[c.node] = kFirst;
    job->lastRequestedSn[c.node] = c.streamFrom;
    job->MergeData(true);
    Bytes expected{'V', 'M', 'L', 'O', 'G'};
    for (const uint32_t sn : kept) {
      const Bytes& r = job->frames[sn].record;
      expected.insert(expected.end(), r.begin(), r.end());
    }
    EXPECT_EQ(test::ReadFileBytes(log), expected);
  }
}

// Progress: a job whose pieces hold what is still missing.
class FillProgressTest : public FillMergeTest {
protected:
  void addPiece(BinaryFiller& job, uint32_t number, uint32_t node, uint32_t count,
                std::set<uint32_t> remaining, std::set<uint32_t> missing) {
    PieceProgress& p = job.pieces[number];
    p.nodes.push_back(node);
    p.count[node] = count;
    p.remaining[node] = std::move(remaining);
    p.missingAtAnalysis[node] = std::move(missing);
  }
  std::vector<std::wstring> totals() const {
    std::vector<std::wstring> texts;
    for (const auto& r : access->Reports()) {
      if (r.text.rfind(L"TotalLoss", 0) == 0 || r.text.rfind(L"Error", 0) == 0) {
        texts.push_back(std::to_wstring(r.node) + L":" + std::to_wstring(r.value) + L":" + r.text);
      }
    }
    return texts;
  }
};

TEST_F(FillProgressTest, FinalReportsWhatStayedMissing) {
  struct Case {
    const char* name;
    std::set<uint32_t> left12;
    uint32_t count12;
    std::vector<std::wstring> expected;
  };
  const Case cases[] = {
      {"all recovered",
       {},
       10,
       {L"5:0:TotalLoss 0.000000", L"48:0:TotalLoss 0.000000", L"0:0:TotalLoss 0.000000"}},
      {"one frame of node 12 left",
       {40},
       10,
       {L"48:2:Error", L"5:0:TotalLoss 0.000000", L"48:0:TotalLoss 10.000000",
        L"48:0:Error: Node 12 missed 1 sample.", L"0:0:TotalLoss 25.000000"}},
      {"one in 100 000",
       {40},
       100000,
       {L"48:2:Error", L"5:0:TotalLoss 0.000000", L"48:0:TotalLoss 0.010000",
        L"48:0:Error: Node 12 missed 1 sample.", L"0:0:TotalLoss 25.000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    access->Clear();
    BinaryFiller job(log, L"");
    addPiece(job, 1, 5, 10, {}, {3, 4});
    // Address 48 carries node number 12.
    addPiece(job, 2, 48, c.count12, c.left12, {40, 41});
    job.ReportProgress(true);
    EXPECT_EQ(totals(), c.expected);
  }
}

TEST_F(FillProgressTest, PieceReportsOnlyOnChange) {
  BinaryFiller job(log, L"");
  addPiece(job, 3, 5, 4, {1, 2}, {1, 2});
  job.ReportProgress(true);
  job.pieces[3].remaining[5] = {2};
  job.ReportProgress(true);
  job.ReportProgress(true);
  std::vector<std::wstring> pieceReports;
  for (const auto& r : access->Reports()) {
    if (r.value == 3 && r.text != L"Error") pieceReports.push_back(r.text);
  }
  EXPECT_EQ(pieceReports, (std::vector<std::wstring>{L"50", L"75"}));
}

TEST_F(FillProgressTest, FinishedRequestsEndTheReporterWithoutPartialTotals) {
  BinaryFiller job(log, L"");
  addPiece(job, 1, 5, 10, {1}, {1});
  job.requestsFinished = true;
  job.ReportProgress(false);
  EXPECT_TRUE(access->Reports().empty());
}

}  // namespace binary_filler_merge_test
}  // namespace velmora
