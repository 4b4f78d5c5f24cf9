// The receiving side of the reliable transport and the handler's entry
// points: acknowledgements and errors it answers with, reassembly in any
// order, the pending-window acknowledgement, dropping of stalled messages,
// refused frames, abort, and the hand-over of a completed message.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Utils.h"
#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "support/LogCapture.h"
#include "support/ProcessThreads.h"
#include "support/TransportFrames.h"
#include "support/TransportLink.h"

namespace velmora {
namespace transport_receiver_test {

using namespace test;
using std::chrono::milliseconds;
constexpr uint32_t kHost = TransportLink::kHost;
constexpr uint32_t kNode = TransportLink::kNode;

// The node end receives frames built by hand, as if from the host; its
// replies are read from its outbox. Time moves without pumping, so the
// replies stay there.
class TransportReceiving : public ::testing::Test {
protected:
  void Receive(const Bytes& frame) { link.node->Deliver(frame); }
  void Advance(milliseconds d) {
    for (auto t = milliseconds(0); t < d; t += TransportHandler::kTick) {
      link.clock->Advance(TransportHandler::kTick, TransportHandler::kTick);
    }
  }
  std::vector<T> Replies() { return TakeReplies(*link.node); }
  std::vector<LinkEnd::Delivered> Delivered() { return link.node->DeliveredMessages(); }

  // Fragment `index` of a message of `fCount` fragments of `frmSize`.
  Bytes Fragment(uint8_t seqID, const Bytes& message, uint8_t fCount, uint16_t frmSize,
                 uint32_t index) {
    return FragmentFrame(kHost, kNode, seqID, message, fCount, frmSize, index);
  }

  TransportLink link;
};

bool isAck(const T& h, uint8_t seqID) {
  return h.msgType == T::Ack && !h.fragmented && h.seqID == seqID;
}
bool isWindowAck(const T& h, uint8_t seqID, uint8_t wnd, uint8_t bits) {
  return h.msgType == T::Ack && h.fragmented && h.seqID == seqID && h.wnd == wnd &&
         h.frameBits == bits;
}
bool isError(const T& h, uint8_t seqID, uint32_t code) {
  return h.msgType == T::Error && h.seqID == seqID && h.error == code;
}

TEST_F(TransportReceiving, AReliableFrameIsAcknowledgedBeforeItIsHandedOnAnUnreliableOneIsNot) {
  size_t repliesWaitingAtDelivery = 99;
  link.node->OnDeliver(
      [&](const LinkEnd::Delivered&) { repliesWaitingAtDelivery = link.node->OutboxSize(); });
  const Bytes payload = PayloadOf(30, 1);
  Receive(FrameOf(kHost, kNode, T::MakeData(false, true, 4, 0, 1, 0, 0), MessageOf(payload)));
  EXPECT_EQ(repliesWaitingAtDelivery, 1u);
  auto replies = Replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(isAck(replies[0], 4));

  Receive(FrameOf(kHost, kNode, T::MakeData(false, false, 5, 0, 1, 0, 0), MessageOf(payload)));
  EXPECT_EQ(repliesWaitingAtDelivery, 0u);
  EXPECT_TRUE(Replies().empty());
  const auto delivered = Delivered();
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1].payload, payload);
  // The delivered map: a copy of the frame's addressing header and the inner
  // chain; the transport header is not part of it.
  const auto& map = *delivered[1].headers;
  ASSERT_NE(map.count(VelmoraProtocol::AP), 0u);
  EXPECT_EQ(FindHeader<AddressingProtocolHeader>(map, VelmoraProtocol::AP)->source, kHost);
  EXPECT_NE(map.count(VelmoraProtocol::QDP), 0u);
  EXPECT_EQ(map.count(VelmoraProtocol::RTFP), 0u);
}

TEST_F(TransportReceiving, ARepeatOfTheLastMessageIsRefusedFor2000Ms) {
  struct Row {
    int64_t after;
    bool deliveredAgain;
  };
  const Row rows[] = {{1990, false}, {2000, false}, {2010, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.after);
    TransportLink fresh;
    const Bytes frame =
        FrameOf(kHost, kNode, T::MakeData(false, true, 4, 0, 1, 0, 0), MessageOf(PayloadOf(9, 1)));
    LogCapture log(0);
    fresh.node->Deliver(frame);
    TakeReplies(*fresh.node);
    for (int64_t t = 0; t < row.after; t += 10) {
      fresh.clock->Advance(TransportHandler::kTick, TransportHandler::kTick);
    }
    fresh.node->Deliver(frame);
    const auto replies = TakeReplies(*fresh.node);
    ASSERT_EQ(replies.size(), 1u);
    if (row.deliveredAgain) {
      EXPECT_TRUE(isAck(replies[0], 4));
      EXPECT_EQ(fresh.node->DeliveredCount(), 2u);
    } else {
      EXPECT_TRUE(isError(replies[0], 4, T::SeqIDCompleted));
      EXPECT_EQ(fresh.node->DeliveredCount(), 1u);
      EXPECT_TRUE(log.Contains("received old seqID: headerSeqID=4, prevSeqID=4"));
    }
  }
}

TEST_F(TransportReceiving, AnotherSequenceWhileOneIsReceivedIsAnsweredServiceUnavailable) {
  LogCapture log(0);
  const Bytes message = MessageOf(PayloadOf(499, 2));  // five fragments of 100
  Receive(Fragment(4, message, 5, 100, 0));
  Receive(
      FrameOf(kHost, kNode, T::MakeData(false, true, 5, 0, 1, 0, 0), MessageOf(PayloadOf(9, 3))));
  auto replies = Replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(isError(replies[0], 5, T::ServiceUnavailable));
  EXPECT_TRUE(log.Contains("Incorrect seqID: header=5, inMsg=4"));
  for (uint32_t i = 1; i < 5; ++i) Receive(Fragment(4, message, 5, 100, i));
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(Delivered()[0].payload, Bytes(message.begin() + 1, message.end()));
}

TEST_F(TransportReceiving, FragmentsCompleteInAnyOrderAndCompleteWindowsAreAnsweredEveryTime) {
  const Bytes message = MessageOf(PayloadOf(499, 5));  // windows 0 (four) and 1 (one)
  const std::vector<uint32_t> order{4, 2, 4, 0, 3, 1};
  std::vector<T> replies;
  for (uint32_t index : order) {
    EXPECT_TRUE(Delivered().empty());
    Receive(Fragment(6, message, 5, 100, index));
    for (const auto& r : Replies()) replies.push_back(r);
  }
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_TRUE(isWindowAck(replies[0], 6, 1, 0x01));
  EXPECT_TRUE(isWindowAck(replies[1], 6, 1, 0x01));  // the repeated fragment
  EXPECT_TRUE(isWindowAck(replies[2], 6, 0, 0x0F));
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(Delivered()[0].payload, Bytes(message.begin() + 1, message.end()));
}

TEST_F(TransportReceiving, FillerBytesOfTheLastFragmentAreCutOff) {
  const Bytes message = MessageOf(PayloadOf(999, 8));  // nine fragments of 112
  for (uint32_t i = 0; i < 9; ++i) Receive(Fragment(2, message, 9, 112, i));
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(Delivered()[0].payload.size(), 999u);
  EXPECT_EQ(Delivered()[0].payload, Bytes(message.begin() + 1, message.end()));
}

TEST_F(TransportReceiving, APendingWindowIsAcknowledgedFrom250MsThenEvery250Ms) {
  const Bytes message = MessageOf(PayloadOf(799, 9));  // eight fragments of 100
  for (uint32_t i : {0u, 1u, 3u, 4u, 5u, 6u}) Receive(Fragment(3, message, 8, 100, i));
  Replies();
  std::vector<std::pair<int64_t, T>> acks;
  for (int step = 0; step < 60; ++step) {
    link.clock->Advance(TransportHandler::kTick, TransportHandler::kTick);
    for (const auto& r : Replies()) acks.emplace_back(link.clock->NowMillis(), r);
  }
  // Both windows miss one frame; window 1 also counts four frames.
  ASSERT_EQ(acks.size(), 4u);
  EXPECT_EQ(acks[0].first, 250);
  EXPECT_TRUE(isWindowAck(acks[0].second, 3, 0, 0x0B));
  EXPECT_EQ(acks[1].first, 250);
  EXPECT_TRUE(isWindowAck(acks[1].second, 3, 1, 0x07));
  EXPECT_EQ(acks[2].first, 500);
  EXPECT_EQ(acks[3].first, 500);
}

TEST_F(TransportReceiving, AMessageWithoutFragmentsForMoreThan10SecondsIsDropped) {
  struct Row {
    int64_t silence;
    bool completes;
  };
  const Row rows[] = {{10000, true}, {10010, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.silence);
    TransportLink fresh;
    const Bytes message = MessageOf(PayloadOf(499, 10));
    for (uint32_t i = 0; i < 3; ++i) {
      fresh.node->Deliver(FragmentFrame(kHost, kNode, 7, message, 5, 100, i));
    }
    for (int64_t t = 0; t < row.silence; t += 10) {
      fresh.clock->Advance(TransportHandler::kTick, TransportHandler::kTick);
    }
    for (uint32_t i = 3; i < 5; ++i) {
      fresh.node->Deliver(FragmentFrame(kHost, kNode, 7, message, 5, 100, i));
    }
    EXPECT_EQ(fresh.node->DeliveredCount(), row.completes ? 1u : 0u);
    if (!row.completes) {
      // The late fragments started a new message, which the rest completes.
      for (uint32_t i = 0; i < 3; ++i) {
        fresh.node->Deliver(FragmentFrame(kHost, kNode, 7, message, 5, 100, i));
      }
      ASSERT_EQ(fresh.node->DeliveredCount(), 1u);
    }
    EXPECT_EQ(fresh.node->DeliveredMessages()[0].payload,
              Bytes(message.begin() + 1, message.end()));
  }
}

TEST_F(TransportReceiving, FramesThatWouldReachOutsideTheMessageAreDroppedWithoutReply) {
  const Bytes five = MessageOf(PayloadOf(499, 11));  // five fragments of 100
  const Bytes four = MessageOf(PayloadOf(399, 12));  // four fragments of 100
  struct Row {
    const char* what;
    const Bytes* message;
    uint8_t fCount;
    bool startFirst;  // fragment 0 arrives before the bad frame
    Bytes bad;
  };
  Bytes longLast = FragmentFrame(kHost, kNode, 3, five, 5, 100, 4);
  longLast.push_back(0xEE);
  const Row rows[] = {
      {"fragment longer than the fragment size", &five, 5, true, longLast},
      {"fragment index not below fCount", &five, 5, true,
       FrameOf(kHost, kNode, T::MakeData(true, true, 3, 500, 5, 1, 1), Bytes(100, 0xEE))},
      {"window fCount/4 of a message of four", &four, 4, true,
       FrameOf(kHost, kNode, T::MakeData(true, true, 3, 400, 4, 1, 0), Bytes(100, 0xEE))},
      {"unfragmented frame longer than the buffer", &five, 5, true,
       FrameOf(kHost, kNode, T::MakeData(false, true, 3, 0, 1, 0, 0), Bytes(501, 0xEE))},
      {"first frame with an index not below fCount", &five, 5, false,
       FrameOf(kHost, kNode, T::MakeData(true, true, 3, 500, 5, 1, 1), Bytes(100, 0xEE))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransportLink fresh;
    const Bytes& message = *row.message;
    if (row.startFirst)
      fresh.node->Deliver(FragmentFrame(kHost, kNode, 3, message, row.fCount, 100, 0));
    TakeReplies(*fresh.node);
    {
      LogCapture log(0);
      fresh.node->Deliver(row.bad);
      EXPECT_TRUE(TakeReplies(*fresh.node).empty());
      EXPECT_TRUE(log.Contains("Dropped frame"))
          << (log.Messages().empty() ? "" : log.Messages()[0]);
    }
    // The message goes on untouched.
    for (uint32_t i = row.startFirst ? 1 : 0; i < row.fCount; ++i) {
      fresh.node->Deliver(FragmentFrame(kHost, kNode, 3, message, row.fCount, 100, i));
    }
    ASSERT_EQ(fresh.node->DeliveredCount(), 1u);
    EXPECT_EQ(fresh.node->DeliveredMessages()[0].payload,
              Bytes(message.begin() + 1, message.end()));
  }
}

TEST_F(TransportReceiving, FramesOfAnotherNodeOrWithoutHeadersAreRefused) {
  const auto handler = link.node->Handler();  // serves node address 1 (the host)
  LogCapture log(0);
  EXPECT_FALSE(handler->Receive(nullptr, {}));
  EXPECT_TRUE(log.Contains("No HeaderMap"));

  auto stranger = std::make_shared<HeaderMap>();
  (*stranger)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(7, kNode, false);
  (*stranger)[VelmoraProtocol::RTFP] = std::make_shared<T>(T::MakeData(false, true, 1, 0, 1, 0, 0));
  EXPECT_FALSE(handler->Receive(stranger, PayloadOf(5, 1)));
  EXPECT_TRUE(log.Contains("Addressing header source mismatch: addr->sourceID=7, expected=1"));

  auto noAddressing = std::make_shared<HeaderMap>(*stranger);
  noAddressing->erase(VelmoraProtocol::AP);
  EXPECT_FALSE(handler->Receive(noAddressing, PayloadOf(5, 1)));
  EXPECT_TRUE(log.Contains("No addressing header"));

  auto noTransport = std::make_shared<HeaderMap>(*stranger);
  noTransport->erase(VelmoraProtocol::RTFP);
  EXPECT_FALSE(handler->Receive(noTransport, PayloadOf(5, 1)));

  // Transport message types this system does not use are taken and ignored.
  const Bytes odd{0x02, 0x00, 0x00, 0x05, 0x00, 0x01, 0x04, 0x28, 0x41};  // msgType 5
  Receive(odd);
  EXPECT_TRUE(Replies().empty());
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(TransportReceiving, ACompletedMessageFromSourceZeroIsNotHandedOn) {
  const auto handler = TransportHandler::Make(link.node, 0);
  ManualClock::Settle();
  LogCapture log(0);
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(0, kNode, false);
  (*map)[VelmoraProtocol::RTFP] = std::make_shared<T>(T::MakeData(false, true, 1, 0, 1, 0, 0));
  EXPECT_TRUE(handler->Receive(map, MessageOf(PayloadOf(5, 1))));
  EXPECT_TRUE(log.Contains("Source address is 0, ignoring message"));
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(TransportReceiving, ATransportHeaderInsideAReassembledMessageIsRefused) {
  LogCapture log(0);
  // Inner chain: a transport header, then a data header.
  HeaderMap inner;
  inner[VelmoraProtocol::RTFP] = std::make_shared<T>(T::MakeData(false, true, 9, 0, 1, 0, 0));
  inner[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  Bytes message = GeneralProtocolHeader::serialize(inner, false);
  const Bytes payload = PayloadOf(20, 1);
  message.insert(message.end(), payload.begin(), payload.end());
  Receive(FrameOf(kHost, kNode, T::MakeData(false, true, 2, 0, 1, 0, 0), message));

  EXPECT_TRUE(log.Contains("Error parsing header: nested transport header"));
  // Only the outer frame's acknowledgement: the inner header reached no handler.
  const auto replies = Replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(isAck(replies[0], 2));
  const auto delivered = Delivered();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].headers->count(VelmoraProtocol::RTFP), 0u);
  EXPECT_EQ(delivered[0].headers->count(VelmoraProtocol::QDP), 0u);
}

TEST(TransportHandOver, TheDataPathMaySendReceiveAndAbortThroughItsOwnHandler) {
  TransportLink link;
  // The node's data path answers each message through its own handler and
  // feeds that handler a frame of the host's next sequence (as a loopback
  // would); with the receive lock still held either would block for good.
  int answered = 0;
  link.node->OnDeliver([&](const LinkEnd::Delivered& d) {
    if (TagOf(d.payload) != 1) return;
    ++answered;
    link.node->Handler()->AbortTransmission();
    link.node->Handler()->Write(TransportLink::DataHeaders(kNode, kHost), PayloadOf(10, 100), true);
    link.node->Deliver(FrameOf(kHost, kNode, T::MakeData(false, false, 9, 0, 1, 0, 0),
                               MessageOf(PayloadOf(10, 2))));
  });
  ASSERT_TRUE(link.HostSends(PayloadOf(300, 1)));
  link.Pump();
  EXPECT_EQ(answered, 1);
  const auto atNode = link.node->DeliveredMessages();
  ASSERT_EQ(atNode.size(), 2u);
  EXPECT_EQ(TagOf(atNode[1].payload), 2u);
  const auto atHost = link.host->DeliveredMessages();
  ASSERT_EQ(atHost.size(), 1u);
  EXPECT_EQ(TagOf(atHost[0].payload), 100u);
}

TEST(TransportAbort, RepliesToTheAbortedSequenceBecomeErrorsUntilAnotherSequenceArrives) {
  TransportLink link;
  LogCapture log(0);
  // The node sends five fragments; the host misses fragment 3 the first time.
  int fragment3 = 0;
  link.drop = [&](Direction d, const TransportProtocolHeader& h) {
    return d == Direction::ToHost && h.msgType == T::Data && h.wnd == 0 && h.frm == 3 &&
           ++fragment3 == 1;
  };
  ASSERT_TRUE(link.NodeSends(PayloadOf(499, 1)));
  link.Pump();
  link.host->Handler()->AbortTransmission();
  link.Run(milliseconds(2500));

  // Window 1 was acknowledged before the abort; the pending-window
  // acknowledgement at 250 ms became "Aborted" and bound the abort to
  // sequence 1. Its partial message is dropped, and so is each partial that
  // the node's resends start: nothing is acknowledged or delivered, and the
  // node gives the message up.
  std::vector<std::pair<int64_t, T>> replies;
  for (const auto& e : Replies(link.Trace(Direction::ToNode))) {
    replies.emplace_back(e.atMillis, e.header);
  }
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].first, 0);
  EXPECT_TRUE(isWindowAck(replies[0].second, 1, 1, 0x01));
  EXPECT_EQ(replies[1].first, 250);
  EXPECT_TRUE(isError(replies[1].second, 1, T::Aborted));
  EXPECT_EQ(DataFrames(link.Trace(Direction::ToHost)).size(), 5u + 5 * 4);
  EXPECT_TRUE(link.host->DeliveredMessages().empty());
  EXPECT_TRUE(log.Contains("Number of retries exceeded"));

  // A frame of sequence 1 that calls for a reply still gets "Aborted".
  link.ClearTrace();
  link.host->Deliver(
      FrameOf(kNode, kHost, T::MakeData(false, true, 1, 0, 1, 0, 0), MessageOf(PayloadOf(9, 9))));
  link.Pump();
  auto after = Replies(link.Trace(Direction::ToNode));
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(isError(after[0].header, 1, T::Aborted));

  // The next sequence is answered and delivered normally, and so is the one
  // after it: the first reply for another sequence disarmed the abort.
  link.ClearTrace();
  ASSERT_TRUE(link.NodeSends(PayloadOf(40, 2)));
  ASSERT_TRUE(link.NodeSends(PayloadOf(499, 3)));
  link.Pump();
  after = Replies(link.Trace(Direction::ToNode));
  ASSERT_EQ(after.size(), 3u);
  EXPECT_TRUE(isAck(after[0].header, 2));
  EXPECT_TRUE(isWindowAck(after[1].header, 3, 0, 0x0F));
  EXPECT_TRUE(isWindowAck(after[2].header, 3, 1, 0x01));
  const auto delivered = link.host->DeliveredMessages();
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(TagOf(delivered[1].payload), 2u);
  EXPECT_EQ(delivered[2].payload, PayloadOf(499, 3));
}

// A handler has no thread of its own: its ticks run on the "Serial" I/O
// thread, so forty more handlers leave the process's threads as they were,
// and a handler stops the same way whatever the interrupt setting.
TEST(TransportLifecycle, HandlersTickOnTheSerialThreadAndStartNoThreads) {
  const bool before = utils::useInterrupts();
  for (const bool interrupts : {true, false}) {
    SCOPED_TRACE(interrupts);
    utils::setUseInterrupts(interrupts);
    ManualClock clock;
    LogCapture log(1);
    auto first = std::make_shared<LinkEnd>(L"COM7", 42);
    first->Handler();
    ManualClock::Settle();
    const size_t withOne = ThreadNames().size();
    std::vector<std::shared_ptr<LinkEnd>> more;
    for (uint32_t node = 100; node < 140; ++node) {
      more.push_back(std::make_shared<LinkEnd>(L"COM7", node));
      more.back()->Handler();
    }
    ManualClock::Settle();
    // A resend is due on every handler: each one's tick really runs.
    for (uint32_t i = 0; i < more.size(); ++i) {
      ASSERT_TRUE(more[i]->Handler()->Write(TransportLink::DataHeaders(kHost, 100 + i),
                                            PayloadOf(20, 1), true));
    }
    const size_t written = more.back()->OutboxSize();
    clock.Advance(std::chrono::seconds(2), std::chrono::seconds(2));
    EXPECT_GT(more.back()->OutboxSize(), written);
    EXPECT_TRUE(ThreadsFallTo(withOne))
        << ThreadNames().size() << " threads, " << withOne << " with one handler";
    const auto names = ThreadNames();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind("RTFP", 0) == 0; }),
              0);
    first->Close();
    for (const auto& end : more) end->Close();
    EXPECT_TRUE(log.Contains("Stopping transportHandler for serial=COM7, nodeID=42"));
    EXPECT_TRUE(log.Contains("Stopped transportHandler for serial=COM7, nodeID=42"));
    EXPECT_TRUE(log.Contains("Stopped transportHandler for serial=COM7, nodeID=139"));
  }
  utils::setUseInterrupts(before);
}

}  // namespace transport_receiver_test
}  // namespace velmora
