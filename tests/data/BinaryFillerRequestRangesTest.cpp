// A node's request thread from its remote file on: open, offset check,
// range requests and their answers, close, with the reports it makes.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <set>

#include "data/FillRequestFixture.h"
#include "dll/ConnectionSettings.h"

namespace velmora {
namespace binary_filler_request_ranges_test {

using test::SimulatedFlashLog;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNode = 7;
constexpr uint32_t kStep = 4;
const std::wstring kPort = L"COM9";

Bytes payloadOf(uint32_t sn) { return test::SimulatedGateway::SamplePayload(sn, 4); }
Bytes recordOf(uint32_t sn) {
  return VmlogWriter::CreateMessageRecord(kNode, sn, false, payloadOf(sn));
}

class FillRangesTest : public ::testing::Test {
protected:
  void SetUp() override {
    access->SetConnected({kPort});
    Reset();
  }
  // A new job and node for the next case.
  void Reset() {
    flashLog = std::make_shared<SimulatedFlashLog>();
    jobPtr = std::make_unique<BinaryFiller>(L"unused.vmlog", kPort);
    access->AnswerInto(*jobPtr, test::FlashLogAnswers(flashLog));
    access->Clear();
    transformer->storeTimingInfo(kNode, test::FillTiming());
    job().transformer = transformer;
    job().nodeStates[kNode].name = L"7";
    job().nodeStates[kNode].target = RangeTarget{L"LOG004.LOG", kPort, kNode};
  }
  BinaryFiller& job() { return *jobPtr; }

  // The streamed log: messages of sn 4, 8, ... 4 * count, those in `missing`
  // lost; the flash log holds them all at value sn + offset (or by the
  // counter), from `flashStart` on.
  void Build(uint32_t count, const std::set<uint32_t>& missing, int64_t offset,
             uint32_t flashStart = 0, bool counter = false, int64_t counterOffset = 0) {
    std::vector<MissingRange> ranges;
    for (uint32_t k = 1; k <= count; ++k) {
      const uint32_t sn = k * kStep;
      const bool lost = missing.count(sn) != 0;
      job().frames[sn] = FrameEntry{sn, lost ? Bytes{} : recordOf(sn), lost, false, kNode};
      if (lost) {
        if (!ranges.empty() && ranges.back().last + kStep == sn) {
          ranges.back().last = sn;
          ranges.back().to = sn + kStep;
        } else {
          ranges.push_back({sn, sn, sn + kStep});
        }
      }
      if (sn >= flashStart) {
        const TimingInfo t = test::FillTiming();
        const uint32_t value =
            counter ? static_cast<uint32_t>(TransformSample::snToSampleIndex(sn, t) + counterOffset)
                    : static_cast<uint32_t>(sn + offset);
        flashLog->Log(value, payloadOf(sn));
      }
    }
    job().missingRanges[kNode] = ranges;
    job().lastRequestedSn[kNode] = kStep;
    job().nodeStates[kNode].useCounter = counter;
    PieceProgress piece(kStep, {kNode});
    piece.last = count * kStep;
    piece.count[kNode] = count;
    piece.remaining[kNode] = missing;
    piece.missingAtAnalysis[kNode] = missing;
    job().pieces[1] = piece;
  }
  void Run() {
    test::RunOnManualTime(clock, [&] { job().RequestFromRemoteFile(kNode); });
  }
  std::vector<std::wstring> Expected(const std::vector<std::wstring>& middle) {
    std::vector<std::wstring> all{L"Firmware of Node 7 does not support filling-in lost samples."};
    all.insert(all.end(), middle.begin(), middle.end());
    all.push_back(L"Requesting samples of Node 7 finished.");
    return all;
  }
  void ExpectRecovered(const std::set<uint32_t>& sns) {
    for (const uint32_t sn : sns) {
      SCOPED_TRACE(sn);
      EXPECT_FALSE(job().frames[sn].missing);
      EXPECT_FALSE(job().frames[sn].unavailable);
      EXPECT_EQ(job().frames[sn].record, recordOf(sn));
    }
  }

  test::ManualClock clock;
  std::shared_ptr<TransformSample> transformer =
      std::make_shared<TransformSample>(kPort, SourceKind::Serial);
  std::shared_ptr<SimulatedFlashLog> flashLog = std::make_shared<SimulatedFlashLog>();
  std::shared_ptr<test::FillTestAccess> access = std::make_shared<test::FillTestAccess>();
  test::FillAccessScope accessScope{access};
  std::unique_ptr<BinaryFiller> jobPtr;
};

TEST_F(FillRangesTest, FrameModeOffsets) {
  struct Case {
    int64_t offset;
    uint32_t flashStart;  // a flash value 0 would read as "no first frame"
    std::vector<std::wstring> middle;
  };
  const Case cases[] = {
      {0, 0, {L"Requesting samples from Node 7."}},
      {4, 0, {L"Using frameOffset=4 on Node 7.", L"Requesting samples from Node 7."}},
      {-4, 8, {L"Using frameOffset=-4 on Node 7.", L"Requesting samples from Node 7."}},
      {1000, 0, {L"Unable to verify offset on Node 7.", L"Requesting samples from Node 7."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Reset();
    const std::set<uint32_t> missing{40, 44, 48, 80};
    Build(30, missing, c.offset, c.flashStart);
    Run();
    EXPECT_EQ(access->Texts(), Expected(c.middle));
    if (c.offset != 1000) {
      ExpectRecovered(missing);
      EXPECT_TRUE(job().pieces[1].remaining[kNode].empty());
    }
  }
}

TEST_F(FillRangesTest, CounterModeFindsItsOffset) {
  const std::set<uint32_t> missing{40, 44, 60};
  Build(30, missing, 0, 0, true, 8);
  Run();
  EXPECT_EQ(access->Texts(),
            Expected({L"Using counterOffset=8 on Node 7.", L"Requesting samples from Node 7."}));
  ExpectRecovered(missing);
  const auto reads = flashLog->Snapshot().reads;
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.front(), (std::pair<uint32_t, uint32_t>{0, 0})) << "sn 0 goes out as 0";
}

TEST_F(FillRangesTest, ImplausibleTimingIsRefusedBeforeAnyRead) {
  struct Case {
    double rate;  // samples per message = rate / 250
    bool verified;
  };
  for (const Case c : {Case{625.0, true}, Case{575.0, false}}) {
    SCOPED_TRACE(c.rate);
    BinaryFiller probe{L"unused.vmlog", kPort};
    access->AnswerInto(probe, test::FlashLogAnswers(flashLog));
    auto t = std::make_shared<TransformSample>(kPort, SourceKind::Serial);
    t->storeTimingInfo(kNode, test::FillTiming(c.rate));
    probe.transformer = t;
    probe.nodeStates[kNode].target = RangeTarget{L"LOG004.LOG", kPort, kNode};
    for (uint32_t sn = 4; sn <= 60; sn += 4) {
      probe.frames[sn] = FrameEntry{sn, recordOf(sn), false, false, kNode};
      flashLog->Log(sn, payloadOf(sn));
    }
    const size_t before = flashLog->Snapshot().reads.size();
    bool verified = !c.verified;
    test::RunOnManualTime(clock, [&] { verified = probe.VerifyOffset(kNode); });
    EXPECT_EQ(verified, c.verified);
    EXPECT_EQ(flashLog->Snapshot().reads.size() == before, !c.verified);
  }
}

TEST_F(FillRangesTest, SeveralResponsesPerRequest) {
  flashLog->SetMessagesPerResponse(2);
  const std::set<uint32_t> missing{40, 44, 48, 52, 56, 100};
  Build(30, missing, 0);
  Run();
  ExpectRecovered(missing);
  EXPECT_EQ(access->Texts(), Expected({L"Requesting samples from Node 7."}));
}

}  // namespace binary_filler_request_ranges_test
}  // namespace velmora

namespace velmora {
namespace binary_filler_request_ranges_test {

Bytes statusPayload(uint8_t status, std::optional<uint32_t> value = std::nullopt) {
  Bytes b{status};
  if (value) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(*value >> s));
  }
  return b;
}

TEST_F(FillRangesTest, AnswersThatEndOrShortenARange) {
  // Ranges in list order: [40], [60, 64], [80], [100], [108], [116].
  const std::set<uint32_t> missing{40, 60, 64, 80, 100, 108, 116};
  using Script = std::map<uint32_t, std::vector<Bytes>>;  // by range start; empty: silent
  const Bytes silent;
  struct Case {
    const char* name;
    Script script;
    bool requestTimeout;
    std::set<uint32_t> unavailable;  // of the node's entries
    std::optional<uint32_t> firstAvailable;
    std::set<uint32_t> notAsked;  // ranges never requested
  };
  std::set<uint32_t> from40, from80, from60;
  for (uint32_t sn = 40; sn <= 120; sn += kStep) from40.insert(sn);
  for (uint32_t sn = 80; sn <= 120; sn += kStep) from80.insert(sn);
  for (uint32_t sn = 60; sn <= 120; sn += kStep) from60.insert(sn);
  const Case cases[] = {
      {"invalid first range", {{40, {statusPayload(1, 5000)}}}, false, from40, 5000u, {}},
      {"invalid third range", {{80, {statusPayload(1, 5000)}}}, false, from80, std::nullopt, {}},
      // The second range: the last sn received for it (none: 0) is stored.
      {"invalid without payload", {{60, {statusPayload(1)}}}, false, {}, 0u, {}},
      {"end of the remote file", {{60, {statusPayload(2)}}}, false, from60, std::nullopt, {}},
      {"empty data ends the node",
       {{40, {statusPayload(0)}}},
       true,
       {},
       std::nullopt,
       {60, 80, 100, 108, 116}},
      {"five time-outs",
       {{40, {}}, {60, {}}, {80, {}}, {100, {}}, {108, {}}},
       true,
       {},
       std::nullopt,
       {116}},
      {"four time-outs, then an answer",
       {{40, {}}, {60, {}}, {80, {}}, {100, {}}, {116, {}}},
       false,
       {},
       std::nullopt,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Build(30, missing, 0);
    const Script script = c.script;
    flashLog->SetReadScript(
        [script](uint32_t, uint32_t start, uint32_t) -> std::optional<std::vector<Bytes>> {
          const auto it = script.find(start);
          if (it == script.end()) return std::nullopt;
          return it->second;
        });
    Run();
    std::vector<std::wstring> middle{L"Requesting samples from Node 7."};
    if (c.requestTimeout) middle.push_back(L"Request timeout for Node 7.");
    EXPECT_EQ(access->Texts(), Expected(middle));
    std::set<uint32_t> unavailable;
    for (const auto& [sn, e] : job().frames) {
      if (e.unavailable) unavailable.insert(sn);
    }
    EXPECT_EQ(unavailable, c.unavailable);
    const auto first = job().firstAvailableSn.find(kNode);
    EXPECT_EQ(first == job().firstAvailableSn.end() ? std::nullopt
                                                    : std::optional<uint32_t>(first->second),
              c.firstAvailable);
    std::set<uint32_t> asked;
    for (const auto& [start, end] : flashLog->Snapshot().reads) asked.insert(start);
    for (const uint32_t start : c.notAsked) EXPECT_EQ(asked.count(start), 0u) << start;
    if (!c.requestTimeout) {
      EXPECT_GE(flashLog->Snapshot().closes, 1u);
    }
  }
}

TEST_F(FillRangesTest, NodeThatNeverOpensItsFileIsLeft) {
  flashLog->SetOpenResults(std::deque<bool>(20, false));
  Build(30, {40}, 0);
  Run();
  EXPECT_EQ(access->Texts(),
            (std::vector<std::wstring>{L"Firmware of Node 7 does not support filling-in lost "
                                       L"samples.",
                                       L"Unable to open file on Node 7."}));
  EXPECT_TRUE(flashLog->Snapshot().reads.empty());
  EXPECT_TRUE(job().frames[40].missing);
}

// The node's answers come back through its connection's listener pass: the
// request thread subscribes the fill's answer listener to the node's port
// before its first request, and only when it has a target to ask.
TEST_F(FillRangesTest, TheNodesPortIsSubscribedBeforeTheFirstRequest) {
  struct Case {
    const char* what;
    RangeTarget target;
    std::vector<std::wstring> subscribed;
    bool sends;
  };
  const Case cases[] = {
      {"a remote file to ask", RangeTarget{L"LOG004.LOG", kPort, kNode}, {kPort}, true},
      {"no remote file", RangeTarget{L"", kPort, kNode}, {}, false},
      {"no port", RangeTarget{L"LOG004.LOG", L"", kNode}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Build(10, {20}, 0);
    job().nodeStates[kNode].target = c.target;
    std::vector<std::wstring> atFirstSend;
    bool sent = false;
    const auto answers = test::FlashLogAnswers(flashLog);
    access->OnSend([&](const test::FillTestAccess::Sent& s) {
      if (!sent) atFirstSend = access->Subscriptions();
      sent = true;
      for (const VelmoraCommands& a : answers(s.commands)) {
        job().AcceptLoggingResponse(s.port, s.node, a);
      }
    });
    Run();
    EXPECT_EQ(sent, c.sends);
    if (c.sends) {
      EXPECT_EQ(atFirstSend, c.subscribed);
    }
    EXPECT_EQ(access->Subscriptions(), c.subscribed);
  }
}

}  // namespace binary_filler_request_ranges_test
}  // namespace velmora
