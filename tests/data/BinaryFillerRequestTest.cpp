// The request side of a fill job: the node's read-back answers turned into
// frames, the answer slots, the requests sent, and unavailable ranges.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/FillNodeAccess.h"
#include "data/FillRequestFixture.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "io/logger/VmlogWriter.h"
#include "support/FillTestAccess.h"
#include "support/ManualClock.h"
#include "support/Mutation.h"

namespace velmora {
namespace binary_filler_request_test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNode = 7;
const std::wstring kPort = L"COM9";

void putU32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// One flash-log record as a node sends it back: length, type, frame, message.
Bytes flashRecord(uint32_t frame, const Bytes& message) {
  Bytes b;
  putU32(b, static_cast<uint32_t>(9 + message.size()));
  b.push_back(2);
  putU32(b, frame);
  b.insert(b.end(), message.begin(), message.end());
  return b;
}

VelmoraCommands readResponse(uint8_t status, const Bytes& raw) {
  Bytes payload{status};
  payload.insert(payload.end(), raw.begin(), raw.end());
  return VelmoraCommands(std::make_shared<LoggingReadRangeResponse>(
      payload.data(), static_cast<uint32_t>(payload.size())));
}

VelmoraCommands boolResponse(uint8_t type, bool value) {
  const uint8_t b = value ? 1 : 0;
  if (type == LoggingOpen) return VelmoraCommands(std::make_shared<LoggingOpenResponse>(&b, 1));
  return VelmoraCommands(std::make_shared<LoggingCloseResponse>(&b, 1));
}

class FillRequestTest : public ::testing::Test {
protected:
  void SetUp() override {
    access->SetConnected({kPort});
    job.access = access;
    job.nodeStates[kNode].target = RangeTarget{L"LOG001.LOG", kPort, kNode};
    job.nodeStates[kNode].name = L"7";
  }

  std::vector<RecoveredPacket> check(int32_t& status) {
    std::vector<RecoveredPacket> packets;
    status = job.CheckReadResponse(kNode, packets);
    return packets;
  }

  std::shared_ptr<test::FillTestAccess> access = std::make_shared<test::FillTestAccess>();
  test::FillAccessScope accessScope{access};
  BinaryFiller job{L"unused.vmlog", kPort};
};

TEST_F(FillRequestTest, ReadAnswersBecomeFramesUpToTheFirstBadRecord) {
  job.nodeStates[kNode].frameOffset = 100;
  const Bytes m1{0x10, 0x20}, m2{0x30};
  Bytes good = flashRecord(1100, m1);
  const Bytes second = flashRecord(1101, m2);
  good.insert(good.end(), second.begin(), second.end());

  struct Case {
    const char* name;
    Bytes tail;  // after the two good records
  };
  Bytes wrapping;  // a length near 2^32 that a 32-bit sum would wrap below the size
  putU32(wrapping, 0xFFFFFFF8u);
  wrapping.push_back(2);
  putU32(wrapping, 1102);
  wrapping.resize(wrapping.size() + 16, 0xAA);
  Bytes tooShort;
  putU32(tooShort, 8);
  tooShort.resize(12, 0);
  Bytes pastEnd = flashRecord(1102, Bytes(20, 1));
  pastEnd.resize(pastEnd.size() - 1);
  const Case cases[] = {{"clean", {}},
                        {"length wraps", wrapping},
                        {"length below 9", tooShort},
                        {"runs past the data", pastEnd},
                        {"three stray bytes", {1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes raw = good;
    raw.insert(raw.end(), c.tail.begin(), c.tail.end());
    ASSERT_TRUE(job.AcceptLoggingResponse(kPort, kNode, readResponse(0, raw)));
    int32_t status = -2;
    const auto packets = check(status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].sn, 1000u);
    EXPECT_EQ(packets[0].frame, 1100u);
    EXPECT_EQ(packets[1].sn, 1001u);
    EXPECT_EQ(packets[0].record, VmlogWriter::CreateMessageRecord(kNode, 1000, false, m1));
    EXPECT_EQ(packets[1].record, VmlogWriter::CreateMessageRecord(kNode, 1001, false, m2));
  }
  int32_t status = 0;
  EXPECT_TRUE(check(status).empty());
  EXPECT_EQ(status, -1) << "every answer is taken once";
}

TEST_F(FillRequestTest, StatusAnswersOtherThanData) {
  job.nodeStates[kNode].frameOffset = -5;
  Bytes next;
  putU32(next, 4995);
  struct Case {
    uint8_t status;
    Bytes raw;
    bool packet;
    uint32_t sn;
  };
  const Case cases[] = {
      {1, next, true, 5000}, {1, {0, 0, 1}, false, 0}, {2, {}, false, 0}, {9, next, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.status));
    job.AcceptLoggingResponse(kPort, kNode, readResponse(c.status, c.raw));
    int32_t status = -2;
    const auto packets = check(status);
    EXPECT_EQ(status, c.status);
    ASSERT_EQ(packets.size(), c.packet ? 1u : 0u);
    if (c.packet) {
      EXPECT_EQ(packets[0].sn, c.sn);
      EXPECT_TRUE(packets[0].record.empty());
    }
  }
  // An empty payload reads as status 1 without a frame.
  const Bytes empty;
  job.AcceptLoggingResponse(
      kPort, kNode, VelmoraCommands(std::make_shared<LoggingReadRangeResponse>(empty.data(), 0)));
  int32_t status = -2;
  EXPECT_TRUE(check(status).empty());
  EXPECT_EQ(status, 1);
}

TEST_F(FillRequestTest, ReadAnswerParserSurvivesMutatedData) {
  Bytes raw = flashRecord(10, {1, 2, 3, 4});
  const Bytes more = flashRecord(11, Bytes(30, 7));
  raw.insert(raw.end(), more.begin(), more.end());
  const auto stats = test::MutateAndParse(raw, [&](const uint8_t* data, size_t size) {
    job.AcceptLoggingResponse(kPort, kNode, readResponse(0, Bytes(data, data + size)));
    int32_t status = -2;
    for (const RecoveredPacket& p : check(status)) {
      ASSERT_GE(p.record.size(), 5u);
    }
    ASSERT_EQ(status, 0);
  });
  EXPECT_GT(stats.accepted, 0u);
}

TEST_F(FillRequestTest, AnswerSlotsKeepAPositiveAnswer) {
  struct Step {
    uint8_t type;
    bool value;
  };
  struct Case {
    std::vector<Step> steps;
    uint8_t slot;  // which slot is read
    bool pending;
    bool result;
  };
  const Case cases[] = {
      {{{LoggingOpen, true}, {LoggingOpen, false}}, LoggingOpen, true, true},
      {{{LoggingOpen, false}, {LoggingOpen, true}}, LoggingOpen, true, true},
      {{{LoggingOpen, false}}, LoggingOpen, true, false},
      {{{LoggingClose, true}, {LoggingClose, false}}, LoggingClose, true, true},
      {{{LoggingClose, false}, {LoggingClose, true}}, LoggingClose, true, true},
      {{{LoggingClose, true}}, LoggingOpen, false, false},  // a close does not answer an open
      {{{LoggingOpen, true}}, LoggingClose, false, false},
  };
  for (const Case& c : cases) {
    for (const Step& s : c.steps) {
      ASSERT_TRUE(job.AcceptLoggingResponse(kPort, kNode, boolResponse(s.type, s.value)));
    }
    const auto take = [&](uint8_t& result) {
      return c.slot == LoggingOpen ? job.CheckOpenResponse(kNode, result)
                                   : job.CheckCloseResponse(kNode, result);
    };
    uint8_t result = 0xFF;
    EXPECT_EQ(take(result), c.pending);
    if (c.pending) {
      EXPECT_EQ(result != 0, c.result);
    }
    EXPECT_FALSE(take(result)) << "an answer is taken once";
    while (job.CheckCloseResponse(kNode, result) || job.CheckOpenResponse(kNode, result)) {
    }
  }
}

TEST_F(FillRequestTest, AnswersForAnotherTargetAreNotTaken) {
  EXPECT_FALSE(job.AcceptLoggingResponse(L"COM1", kNode, boolResponse(LoggingOpen, true)));
  EXPECT_FALSE(job.AcceptLoggingResponse(kPort, 8, boolResponse(LoggingOpen, true)));
  uint8_t result = 0;
  EXPECT_FALSE(job.CheckOpenResponse(kNode, result));
}

TEST_F(FillRequestTest, ReadRangeValuesInFrameAndCounterMode) {
  const RangeTarget target = job.nodeStates[kNode].target;
  job.nodeStates[kNode].frameOffset = -3;
  job.SendReadRange(10, 20, target);
  job.nodeStates[kNode].useCounter = true;
  job.nodeStates[kNode].counterOffset = 500;
  job.SendReadRange(0, 0, target);  // the start of the flash log whatever the offset
  const auto sent = access->SentCommands();
  ASSERT_EQ(sent.size(), 2u);
  const auto rangeOf = [](const test::FillTestAccess::Sent& s) {
    return std::dynamic_pointer_cast<LoggingReadRangeRequest>(s.commands.GetCommand())->frameRanges;
  };
  EXPECT_EQ(rangeOf(sent[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{7, 17}}));
  EXPECT_EQ(rangeOf(sent[1]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
  EXPECT_EQ(job.lastRequestedSn[kNode], 0u);
}

TEST_F(FillRequestTest, MarkUnavailableStopsAtTheFirstAvailableFrame) {
  for (uint32_t sn = 1; sn <= 10; ++sn) {
    job.frames[sn] = FrameEntry{sn, {}, true, false, sn == 4 ? 99u : kNode};
  }
  PieceProgress piece(1, {kNode});
  piece.last = 10;
  piece.remaining[kNode] = {1, 2, 3, 5, 6};
  job.pieces[1] = piece;
  job.MarkUnavailable(kNode, 2, 6);
  for (uint32_t sn = 1; sn <= 10; ++sn) {
    SCOPED_TRACE(sn);
    EXPECT_EQ(job.frames[sn].unavailable, sn >= 2 && sn < 6 && sn != 4);
  }
  EXPECT_EQ(job.pieces[1].remaining[kNode], (std::set<uint32_t>{1, 6}));
  job.MarkUnavailable(kNode, 8, 0xFFFFFFFFu);
  EXPECT_TRUE(job.frames[10].unavailable);
}

TEST_F(FillRequestTest, OpenRetriesWithClosesAndStopsWaitingOnStop) {
  test::ManualClock clock;
  job.clock = Clock::Get();
  int opens = 0;
  access->AnswerInto(job, [&](const VelmoraCommands& c) -> std::vector<VelmoraCommands> {
    if (c.GetType() == LoggingOpen) return {boolResponse(LoggingOpen, ++opens == 3)};
    return {boolResponse(LoggingClose, true)};
  });
  const auto sentTypes = [&] {
    std::vector<uint32_t> types;
    for (const auto& s : access->SentCommands()) types.push_back(s.commands.GetType());
    return types;
  };
  bool opened = false;
  test::RunOnManualTime(clock, [&] { opened = job.OpenRemoteFile(kNode); });
  EXPECT_TRUE(opened);
  // open (false), close (true), open (false), open (true)
  EXPECT_EQ(sentTypes(),
            (std::vector<uint32_t>{LoggingOpen, LoggingClose, LoggingOpen, LoggingOpen}));

  access->AnswerInto(job, nullptr);  // silent node, then a stop
  access->Clear();
  job.stopRequested = true;
  test::RunOnManualTime(clock, [&] { opened = job.OpenRemoteFile(kNode); });
  EXPECT_FALSE(opened);
  EXPECT_EQ(sentTypes().size(), 7u) << "each close and open still sends its request";
}

}  // namespace binary_filler_request_test
}  // namespace velmora
