// The sending side of the reliable transport, driven through two handlers
// joined by the in-memory link: fragment plans, sequence IDs, windows,
// acknowledgements, transport errors with the busy back-off, resends and
// give-up.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/TransportHandler.h"
#include "io/TransportOutputHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "support/LogCapture.h"
#include "support/TransportFrames.h"
#include "support/TransportLink.h"

namespace velmora {
namespace transport_sender_test {

using namespace test;
using std::chrono::milliseconds;
constexpr uint32_t kHost = TransportLink::kHost;
constexpr uint32_t kNode = TransportLink::kNode;

// Checks the plan against a calculation of its own for each size from 0 to 2047. Up to 120 bytes,
// an empty message included, there is one fragment of exactly the message's size; above that both
// the count and the fragment size are rounded up.
TEST(TransportFragmentPlan, EveryMessageSizeGetsEvenFragmentsOfAtMost120Bytes) {
  for (size_t n = 0; n <= 2047; ++n) {
    const auto plan = TransportOutputHandler::PlanFragments(n);
    if (n <= 120) {
      EXPECT_EQ(plan.fCount, 1u) << n;
      EXPECT_EQ(plan.frmSize, n) << n;
      continue;
    }
    // Both divisions round up. 121 bytes give 240 / 120 = 2 fragments of 122 / 2 = 61 bytes, so
    // the last one carries 60 message bytes. 2047 bytes give 2166 / 120 = 18 fragments of 2064 /
    // 18 = 114 bytes, and the last one carries 2047 - 17 * 114 = 109.
    const size_t fCount = (n + 119) / 120;
    ASSERT_EQ(plan.fCount, fCount) << n;
    ASSERT_EQ(plan.frmSize, (n + fCount - 1) / fCount) << n;
    // The last fragment holds at least one message byte and no more than
    // the others.
    ASSERT_LT(static_cast<size_t>(plan.fCount - 1) * plan.frmSize, n) << n;
    ASSERT_LE(n, static_cast<size_t>(plan.fCount) * plan.frmSize) << n;
  }
  EXPECT_EQ(TransportOutputHandler::PlanFragments(2047).fCount, 18);
}

// Sends one message per row over a link without losses and compares the headers, the joined
// fragment data and the delivered payload with the plan. The rows sit at the edges of the plan:
// the largest single frame, the smallest split and the largest message.
TEST(TransportSender, MessagesTravelAsThePlannedFragments) {
  struct Row {
    size_t messageBytes;
    uint8_t fCount;
    uint16_t frmSize;
  };
  const Row rows[] = {{120, 1, 120}, {121, 2, 61},   {201, 2, 101},
                      {241, 3, 81},  {1000, 9, 112}, {2047, 18, 114}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.messageBytes);
    TransportLink link;
    // A message is one byte longer than its payload, so the payload is made one byte shorter than
    // the size in the row.
    const Bytes payload = PayloadOf(row.messageBytes - 1, 7);
    ASSERT_TRUE(link.HostSends(payload));
    link.Pump();

    const auto frames = DataFrames(link.Trace(Direction::ToNode));
    ASSERT_EQ(frames.size(), row.fCount);
    const Bytes message = MessageOf(payload);
    Bytes joined;
    for (size_t i = 0; i < frames.size(); ++i) {
      const auto& h = frames[i].header;
      EXPECT_EQ(h.fragmented, row.fCount > 1);
      EXPECT_TRUE(h.reliable);
      EXPECT_EQ(h.seqID, 1);
      // The fragment fields are compared just for split messages; the 120-byte row travels as one
      // unfragmented frame.
      if (row.fCount > 1) {
        EXPECT_EQ(h.fCount, row.fCount);
        // packetSize is the message length without the fill, which is what tells real bytes from
        // the zeros at the end. With 121 bytes the two fragments carry 122.
        EXPECT_EQ(h.packetSize, row.messageBytes);
        // A window has four frames, so the last of 18 fragments, index 17, is frame 1 of window 4.
        EXPECT_EQ(h.wnd, i / 4);
        EXPECT_EQ(h.frm, i % 4);
      }
      EXPECT_EQ(frames[i].data.size(), row.frmSize);
      joined.insert(joined.end(), frames[i].data.begin(), frames[i].data.end());
    }
    // Message bytes, then zeros filling up the last fragment.
    Bytes expected = message;
    expected.resize(static_cast<size_t>(row.fCount) * row.frmSize, 0);
    EXPECT_EQ(joined, expected);

    const auto delivered = link.node->DeliveredMessages();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].payload, payload);
    EXPECT_NE(delivered[0].headers->count(VelmoraProtocol::QDP), 0u);
  }
}

// Oversized messages and header maps that are null or lack the AP entry make the write return
// false, log a reason and put nothing on the link.
TEST(TransportSender, MessagesAbove2047BytesOrWithoutAddressingAreRefused) {
  for (const size_t messageBytes : {2048u, 2049u, 4000u, 70000u}) {
    TransportLink link;
    LogCapture log(0);
    // The limit counts the whole message: 2048 message bytes are a payload of 2047, already one
    // too many.
    EXPECT_FALSE(link.HostSends(PayloadOf(messageBytes - 1, 1))) << messageBytes;
    EXPECT_TRUE(log.Contains("Payload size too large.")) << messageBytes;
    // Longer than the 350 ms resend time-out, so a message that had been queued in spite of the
    // refusal would show up in the trace.
    link.Run(milliseconds(400));
    EXPECT_TRUE(link.Trace().empty()) << messageBytes;
  }

  TransportLink link;
  LogCapture log(0);
  auto noAddressing = TransportLink::DataHeaders(kHost, kNode);
  noAddressing->erase(VelmoraProtocol::AP);
  EXPECT_FALSE(link.host->Handler()->Write(noAddressing, PayloadOf(10, 1), true));
  EXPECT_FALSE(link.host->Handler()->Write(nullptr, PayloadOf(10, 1), true));
  EXPECT_EQ(log.Messages(),
            std::vector<std::string>(2, "HeaderMap=nullptr or no AddressingProtocolHeader"));
  // The first message that is queued still gets sequence ID 1.
  ASSERT_TRUE(link.HostSends(PayloadOf(10, 1)));
  link.Pump();
  EXPECT_EQ(DataFrames(link.Trace(Direction::ToNode)).at(0).header.seqID, 1);
}

// Seventeen messages are just enough to show the wrap: the sixteenth carries 0 and the seventeenth
// carries 1 again. ID 0 is therefore valid, but it is not where a sender starts. The node must
// deliver the seventeenth although it has already completed a message with ID 1.
TEST(TransportSender, SequenceIDsCountFromOneAndWrapAfterFifteen) {
  TransportLink link;
  // Queued together: each acknowledgement lets the next message go.
  for (uint32_t tag = 1; tag <= 17; ++tag) ASSERT_TRUE(link.HostSends(PayloadOf(40, tag)));
  link.Pump();

  std::vector<int> seqIDs;
  for (const auto& f : DataFrames(link.Trace(Direction::ToNode))) seqIDs.push_back(f.header.seqID);
  const std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1};
  EXPECT_EQ(seqIDs, expected);
  const auto delivered = link.node->DeliveredMessages();
  ASSERT_EQ(delivered.size(), 17u);
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(TagOf(delivered[i].payload), i + 1);
}

// Shows that at most two windows are under way and that the sender moves on from the oldest one.
// Ten fragments fill windows 0 and 1 and leave fragments 8 and 9 for window 2, which must wait for
// window 0 even though window 1 is acknowledged.
TEST(TransportSender, AThirdWindowWaitsForTheFirstWindowsAcknowledgement) {
  TransportLink link;
  bool holdFirstWindowAck = true;
  // The flag is captured by reference, so clearing it later in the test lets acknowledgements
  // through without replacing the filter.
  link.drop = [&](Direction d, const TransportProtocolHeader& h) {
    return holdFirstWindowAck && d == Direction::ToHost && h.msgType == T::Ack && h.wnd == 0;
  };
  const Bytes payload = PayloadOf(1099, 3);  // 1100 message bytes: ten fragments of 110
  ASSERT_TRUE(link.HostSends(payload));
  link.Pump();
  std::vector<int> sent;
  for (const auto& f : DataFrames(link.Trace(Direction::ToNode))) {
    sent.push_back(f.header.wnd * 4 + f.header.frm);
  }
  EXPECT_EQ(sent, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Window 1 is acknowledged, window 0 is not: nothing more goes out.
  link.Run(milliseconds(340));
  EXPECT_EQ(DataFrames(link.Trace(Direction::ToNode)).size(), 8u);

  // The node answers the resent fragments of its complete window 0 again.
  holdFirstWindowAck = false;
  ASSERT_TRUE(link.RunUntil([&] { return link.node->DeliveredCount() == 1; }, milliseconds(400)));
  const auto trace = link.Trace();
  // The trace size stands for "not found yet", so each index keeps the first match.
  size_t firstAck = trace.size();
  size_t firstFragment8 = trace.size();
  for (size_t i = 0; i < trace.size(); ++i) {
    const auto& e = trace[i];
    // Lost frames are in the trace too. The acknowledgement withheld at the start has to be
    // skipped, or it would be taken for the one that opened window 2.
    if (firstAck == trace.size() && e.direction == Direction::ToHost &&
        e.header.msgType == T::Ack && e.header.wnd == 0 && e.fate != TraceEntry::Dropped) {
      firstAck = i;
    }
    if (firstFragment8 == trace.size() && e.header.msgType == T::Data && e.header.wnd == 2) {
      firstFragment8 = i;
    }
  }
  EXPECT_EQ(trace[firstAck].atMillis, 350);
  EXPECT_LT(firstAck, firstFragment8);
  EXPECT_EQ(link.node->DeliveredMessages()[0].payload, payload);
}

// Loses one fragment twice and follows both sides on the clock. The node reports the gap at 250
// and 500 ms, the host resends at 350 and 700 ms, and the second resend completes the window,
// which is acknowledged at once instead of at 750 ms.
TEST(TransportSender, AnIncompleteWindowIsAcknowledgedEvery250MsAndOnlyItsGapResent) {
  struct Row {
    size_t messageBytes;
    uint8_t wnd, frm;
    uint8_t bits;
  };
  // Four fragments of 100; eight fragments of 113 (the second window counts
  // four frames too).
  const Row rows[] = {{400, 0, 2, 0x0B}, {900, 1, 3, 0x07}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.messageBytes);
    TransportLink link;
    int sendingsOfGap = 0;
    link.drop = [&](Direction d, const TransportProtocolHeader& h) {
      // Frames other than the chosen one return before the counter, so it counts sendings of the
      // gap alone: those at 0 and 350 ms are lost, the one at 700 ms arrives.
      if (d != Direction::ToNode || h.msgType != T::Data || h.wnd != row.wnd || h.frm != row.frm) {
        return false;
      }
      return ++sendingsOfGap <= 2;  // the first two sendings are lost
    };
    const Bytes payload = PayloadOf(row.messageBytes - 1, 4);
    ASSERT_TRUE(link.HostSends(payload));
    link.Pump();
    link.Run(milliseconds(800));

    std::vector<std::pair<int64_t, int>> acks;
    for (const auto& e : Replies(link.Trace(Direction::ToHost))) {
      // In the second row window 0 arrives whole and gets its own acknowledgement, which is not
      // part of this timeline.
      if (e.header.wnd == row.wnd) acks.emplace_back(e.atMillis, e.header.frameBits);
    }
    const std::vector<std::pair<int64_t, int>> expected{
        {250, row.bits}, {500, row.bits}, {700, 0x0F}};
    EXPECT_EQ(acks, expected);

    // Only the missing fragment is sent again, at its 350 ms time-outs.
    std::vector<std::pair<int64_t, int>> resent;
    for (const auto& f : DataFrames(link.Trace(Direction::ToNode))) {
      // The first sendings all leave at 0 ms, so a later time marks a resend.
      if (f.atMillis > 0) resent.emplace_back(f.atMillis, f.header.wnd * 4 + f.header.frm);
    }
    const int gap = row.wnd * 4 + row.frm;
    EXPECT_EQ(resent, (std::vector<std::pair<int64_t, int>>{{350, gap}, {700, gap}}));
    ASSERT_EQ(link.node->DeliveredCount(), 1u);
    EXPECT_EQ(link.node->DeliveredMessages()[0].payload, payload);
  }
}

// The node never hears the host (every frame to it is lost); the test plays
// the node's answers by hand.
class TransportSenderAlone : public ::testing::Test {
protected:
  TransportSenderAlone() {
    link.drop = [](Direction d, const TransportProtocolHeader&) { return d == Direction::ToNode; };
  }
  // Hands the frame straight to the host with the node as its source, so an answer arrives exactly
  // when the test chooses.
  void Answer(const TransportProtocolHeader& h) { link.host->Deliver(FrameOf(kNode, kHost, h)); }
  // Includes the frames the link dropped, which in this fixture is all of them; the trace records
  // what the host sent, not what arrived.
  std::vector<TraceEntry> Sent() { return DataFrames(link.Trace(Direction::ToNode)); }

  TransportLink link;
};

// Answers the sendings at 0, 30, 80, 180 and 380 ms with "Service Unavailable" and then falls
// silent. The clock moves in 10 ms steps, so a 25 ms wait ends at 30. The fifth wait is capped at
// 250 ms instead of doubling to 400, which puts the next sending at 630.
TEST_F(TransportSenderAlone, BusyNodeIsRetriedAtDoublingIntervalsThenCountingResumes) {
  LogCapture log(0);
  ASSERT_TRUE(link.HostSends(PayloadOf(9, 1)));
  link.Pump();
  // "Service Unavailable" after each of the first five sendings.
  Answer(T::MakeError(1, T::ServiceUnavailable));
  size_t answered = 1;
  int64_t gaveUpAt = -1;
  // 320 steps of 10 ms reach 3200 ms, past the give-up expected at 3080.
  for (int step = 0; step < 320; ++step) {
    const size_t before = Sent().size();
    link.Tick();
    // Comparing the count around the tick gives one answer per sending; a second answer to the
    // same sending would disturb the back-off being measured.
    if (Sent().size() > before && answered < 5) {
      Answer(T::MakeError(1, T::ServiceUnavailable));
      ++answered;
    }
    // Keeps the first time the line is seen, as the log still contains it on later steps.
    if (gaveUpAt < 0 && log.Contains("Number of retries exceeded for frame=")) {
      gaveUpAt = link.clock->NowMillis();
    }
  }
  // 25, 50, 100, 200 and 250 ms while busy (retry count held at 0), then the
  // 350 ms time-out with six counted sendings.
  const std::vector<int64_t> expected{0, 30, 80, 180, 380, 630, 980, 1330, 1680, 2030, 2380, 2730};
  EXPECT_EQ(TimesOf(Sent()), expected);
  // The sending at 630 ms still belongs to the busy phase. The six counted ones run from 980 to
  // 2730, and the last waits out its own 350 ms before the message is dropped: 2730 + 350 = 3080.
  EXPECT_EQ(gaveUpAt, 3080);
  EXPECT_TRUE(log.Contains("retries=6, maxRetries=5"));
}

// Queues two messages, gives one answer to the first and reads the second data frame sent. Message
// 2 at 0 ms means the answer finished message 1; message 1 again at 350 ms means it did not, and
// the ID on that resend shows whether the sender took over the one in the answer.
TEST_F(TransportSenderAlone, AcknowledgementsAndErrorsOfTheCurrentOrAnotherSequence) {
  struct Row {
    const char* what;
    TransportProtocolHeader answer;
    // Expected after the answer: the message finished (the next one goes out
    // at once) or else the sequence ID its resend carries at 350 ms.
    bool finishes;
    int resendSeqID;
    const char* logLine;
  };
  // An error naming another sequence moves the sender to that ID, whether its code is 2 or 3,
  // while an acknowledgement of another sequence is logged and changes nothing. An unknown code
  // does not finish the message either. The -1 in finishing rows is not read.
  const Row rows[] = {
      {"ack", T::MakeAck(1), true, -1, nullptr},
      {"error 2", T::MakeError(1, T::SeqIDCompleted), true, -1, nullptr},
      {"error 2 of another sequence", T::MakeError(9, T::SeqIDCompleted), false, 9,
       "Reset seqID to 9"},
      {"error 3 of another sequence", T::MakeError(12, T::ServiceUnavailable), false, 12,
       "Reset seqID to 12"},
      {"ack of another sequence", T::MakeAck(9), false, 1, "nodeID=5, Wrong seqID: "},
      {"unknown error code", T::MakeError(1, 9), false, 1, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransportLink fresh;
    fresh.drop = [](Direction d, const TransportProtocolHeader&) { return d == Direction::ToNode; };
    LogCapture log(0);
    ASSERT_TRUE(fresh.HostSends(PayloadOf(20, 1)));
    ASSERT_TRUE(fresh.HostSends(PayloadOf(20, 2)));
    fresh.Pump();
    fresh.host->Deliver(FrameOf(kNode, kHost, row.answer));
    fresh.Pump();
    fresh.Run(milliseconds(350));
    const auto sent = DataFrames(fresh.Trace(Direction::ToNode));
    ASSERT_GE(sent.size(), 2u);
    if (row.finishes) {
      EXPECT_EQ(sent[1].atMillis, 0);
      EXPECT_EQ(sent[1].header.seqID, 2);
      // The message's leading byte is skipped, because the tag is read from the payload behind it.
      EXPECT_EQ(TagOf(Bytes(sent[1].data.begin() + 1, sent[1].data.end())), 2u);
    } else {
      EXPECT_EQ(sent[1].atMillis, 350);
      EXPECT_EQ(sent[1].header.seqID, row.resendSeqID);
      EXPECT_EQ(TagOf(Bytes(sent[1].data.begin() + 1, sent[1].data.end())), 1u);
    }
    if (row.logLine) {
      EXPECT_TRUE(log.Contains(row.logLine));
    }
  }
}

// Late copies of a finished message's fragments draw one "completed" answer
// each. Taking that sequence ID over would make the node discard the next
// message as already done, so only a completion of another ID resets it.
TEST_F(TransportSenderAlone, ALateCompletionOfTheFinishedMessageKeepsTheNextOnesSequence) {
  struct Row {
    const char* what;
    uint8_t lateSeqID;
    int resendSeqID;
  };
  const Row rows[] = {
      {"late completion of the finished message", 1, 2},
      {"completion of a third sequence", 9, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransportLink fresh;
    fresh.drop = [](Direction d, const TransportProtocolHeader&) { return d == Direction::ToNode; };
    LogCapture log(0);
    ASSERT_TRUE(fresh.HostSends(PayloadOf(20, 1)));
    ASSERT_TRUE(fresh.HostSends(PayloadOf(20, 2)));
    fresh.Pump();
    fresh.host->Deliver(FrameOf(kNode, kHost, T::MakeError(1, T::SeqIDCompleted)));
    fresh.Pump();
    fresh.host->Deliver(FrameOf(kNode, kHost, T::MakeError(row.lateSeqID, T::SeqIDCompleted)));
    fresh.Pump();
    fresh.Run(milliseconds(350));
    const auto sent = DataFrames(fresh.Trace(Direction::ToNode));
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[1].header.seqID, 2);
    EXPECT_EQ(sent[2].atMillis, 350);
    EXPECT_EQ(sent[2].header.seqID, row.resendSeqID);
    EXPECT_EQ(TagOf(Bytes(sent[2].data.begin() + 1, sent[2].data.end())), 2u);
    EXPECT_TRUE(log.Contains("Wrong seqID: "));
  }
}

// The retry count must exceed the maximum before the sender gives up, so a limit of 5 means six
// sendings and a limit of 25 means 26. Swapping the QDP header for an RRP one selects the higher
// limit.
TEST(TransportSender, AFragmentIsSentSixTimesBeforeTheMessageIsGivenUp) {
  struct Row {
    const char* what;
    bool reprogramming;
    size_t sendings;
    const char* frameText;
  };
  // The timestamp is that of the last sending, cut to whole seconds: 5 * 350 = 1750 ms shows as
  // second 1, and 25 * 350 = 8750 ms as second 8.
  const Row rows[] = {
      {"data message", false, 6,
       "Number of retries exceeded for frame=FrameInfo state=1, timestamp=2024-01-01 00:00:01, "
       "retries=6, maxRetries=5"},
      {"reprogramming message", true, 26,
       "Number of retries exceeded for frame=FrameInfo state=1, timestamp=2024-01-01 00:00:08, "
       "retries=26, maxRetries=25"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransportLink link;
    link.drop = [](Direction d, const TransportProtocolHeader&) { return d == Direction::ToNode; };
    LogCapture log(0);
    auto headers = TransportLink::DataHeaders(kHost, kNode);
    if (row.reprogramming) {
      headers->erase(VelmoraProtocol::QDP);
      (*headers)[VelmoraProtocol::RRP] = std::make_shared<RemoteReprogrammingProtocolHeader>(
          RemoteReprogrammingProtocolHeader::FIRMWARE_DATA);
    }
    ASSERT_TRUE(link.host->Handler()->Write(headers, PayloadOf(30, 1), true));
    ASSERT_TRUE(link.HostSends(PayloadOf(30, 2)));  // waits behind it
    link.Pump();
    // The last sending also gets its full time-out: 6 * 350 = 2100 ms, or 26 * 350 = 9100 ms.
    const int64_t giveUp = static_cast<int64_t>(row.sendings) * 350;
    ASSERT_TRUE(link.RunUntil([&] { return log.Contains("Number of retries exceeded"); },
                              milliseconds(giveUp + 10)));
    EXPECT_EQ(link.clock->NowMillis(), giveUp);
    EXPECT_TRUE(log.Contains(row.frameText));

    std::vector<int64_t> expected;
    for (size_t i = 0; i < row.sendings; ++i) expected.push_back(static_cast<int64_t>(i) * 350);
    EXPECT_EQ(TimesOf(DataFrames(link.Trace(Direction::ToNode))), expected);
    // The next message starts at the next pass.
    link.Tick();
    const auto sent = DataFrames(link.Trace(Direction::ToNode));
    ASSERT_EQ(sent.size(), row.sendings + 1);
    EXPECT_EQ(sent.back().atMillis, giveUp + 10);
    // The abandoned message keeps its sequence ID, so the next one goes on with 2.
    EXPECT_EQ(sent.back().header.seqID, 2);
  }
}

// An unreliable message is sent once, draws no acknowledgement and does not hold up the queue, yet
// it is split like a reliable one and takes a sequence ID, which is why the message after it
// carries 2.
TEST(TransportSender, AnUnreliableMessageLeavesInOnePassAndIsNotKept) {
  TransportLink link;
  const Bytes payload = PayloadOf(299, 6);  // 300 message bytes: three fragments of 100
  ASSERT_TRUE(link.HostSends(payload, false));
  link.Pump();
  auto sent = DataFrames(link.Trace(Direction::ToNode));
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(sent[i].header.reliable);
    EXPECT_TRUE(sent[i].header.fragmented);
    EXPECT_EQ(sent[i].header.frm, i);
    EXPECT_EQ(sent[i].data.size(), 100u);
  }
  EXPECT_TRUE(link.Trace(Direction::ToHost).empty());  // nothing acknowledged

  // Nothing is waited for: the next message leaves at once, and nothing is
  // ever resent.
  ASSERT_TRUE(link.HostSends(PayloadOf(50, 7)));
  link.Pump();
  // Spans two 350 ms time-outs, so a fragment kept for resending would raise the count above four.
  link.Run(milliseconds(1000));
  sent = DataFrames(link.Trace(Direction::ToNode));
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].atMillis, 0);
  EXPECT_EQ(sent[3].header.seqID, 2);
  const auto delivered = link.node->DeliveredMessages();
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].payload, payload);
  EXPECT_EQ(TagOf(delivered[1].payload), 7u);
}

// A caller may reuse its map for further writes, so the headers the transport needs for its own
// frames must not end up in it. The 501-byte message is split into five fragments, which covers
// the fragmented path.
TEST(TransportSender, TheCallersHeaderMapIsLeftAsItWas) {
  TransportLink link;
  const auto headers = TransportLink::DataHeaders(kHost, kNode);
  const HeaderMap before = *headers;
  ASSERT_TRUE(link.host->Handler()->Write(headers, PayloadOf(500, 1), true));
  link.Pump();
  EXPECT_EQ(*headers, before);
  EXPECT_EQ(link.node->DeliveredCount(), 1u);
}

}  // namespace transport_sender_test
}  // namespace velmora
