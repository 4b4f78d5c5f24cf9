// The transport's ticks run only while a handler has something in flight: an
// idle link runs none, a write or a partial reassembly starts them, a lost
// frame is resent and a pending window acknowledged or dropped on the usual
// times counted from what started them, and the ticks end once nothing is
// left. On the steady clock an idle handler leaves its I/O loop nothing to
// run, so the loop's run returns.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/RTFPHeader.h"
#include "support/LogCapture.h"
#include "support/TransportFrames.h"
#include "support/TransportLink.h"

namespace velmora {
namespace transport_ticks_test {

using namespace test;
using std::chrono::milliseconds;
constexpr uint32_t kHost = TransportLink::kHost;
constexpr uint32_t kNode = TransportLink::kNode;

// Moves the link's time in steps of `step`, handing frames across after each.
void Step(TransportLink& link, milliseconds by, milliseconds step) {
  for (auto t = milliseconds(0); t < by; t += step) {
    link.clock->Advance(step, step);
    link.Pump();
  }
}

TEST(TransportTicks, ALinkWithNothingInFlightRunsNoTicksAndAnExchangeEndsThem) {
  struct Row {
    const char* what;
    size_t payloadBytes;
    bool reliable;
    // Ticks after the exchange: the first of each chain it started finds
    // nothing left and ends it.
    uint64_t lastTicks;
  };
  const Row rows[] = {
      {"unreliable frame", 40, false, 0},
      {"acknowledged frame", 40, true, 1},
      {"acknowledged fragments", 999, true, 2},  // the node reassembles too
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransportLink link;
    const uint64_t made = link.clock->TicksRun();
    link.host->Handler()->AbortTransmission();  // arms a state; nothing to tick for
    link.Run(milliseconds(1000));
    EXPECT_EQ(link.clock->TicksRun(), made);

    ASSERT_TRUE(link.HostSends(PayloadOf(row.payloadBytes, 1), row.reliable));
    link.Pump();
    ASSERT_EQ(link.node->DeliveredCount(), 1u);
    const uint64_t exchanged = link.clock->TicksRun();
    link.Run(milliseconds(1000));
    EXPECT_EQ(link.clock->TicksRun() - exchanged, row.lastTicks);
    // Only the message itself and its acknowledgements went over the link.
    for (const auto& e : link.Trace()) EXPECT_EQ(e.atMillis, 1000);
  }
}

// The first sendings of one frame are lost. The write comes after an idle
// spell, between two 10 ms marks, and time moves in 1 ms steps: every resend
// and acknowledgement falls on its time-out counted from the write.
TEST(TransportTicks, AWriteAfterAnIdleSpellResendsAndIsAcknowledgedOnItsTimeOuts) {
  struct Row {
    const char* what;
    size_t messageBytes;
    uint8_t wnd, frm;  // the frame whose first two sendings are lost
    // Replies to the host after the write: time and frame bits (0 for the
    // acknowledgement of a whole frame).
    std::vector<std::pair<int64_t, int>> replies;
  };
  const Row rows[] = {
      {"one frame", 40, 0, 0, {{700, 0}}},
      {"fragment 2 of four", 400, 0, 2, {{250, 0x0B}, {500, 0x0B}, {700, 0x0F}}},
  };
  constexpr int64_t kIdle = 1003;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransportLink link;
    int lost = 0;
    link.drop = [&](Direction d, const TransportProtocolHeader& h) {
      return d == Direction::ToNode && h.msgType == T::Data && h.wnd == row.wnd &&
             h.frm == row.frm && ++lost <= 2;
    };
    Step(link, milliseconds(kIdle), milliseconds(1));
    const uint64_t idle = link.clock->TicksRun();
    const Bytes payload = PayloadOf(row.messageBytes - 1, 3);
    ASSERT_TRUE(link.HostSends(payload));
    link.Pump();
    Step(link, milliseconds(800), milliseconds(1));

    std::vector<int64_t> sendings;
    for (const auto& f : DataFrames(link.Trace(Direction::ToNode))) {
      if (f.header.wnd == row.wnd && f.header.frm == row.frm) sendings.push_back(f.atMillis);
    }
    EXPECT_EQ(sendings, (std::vector<int64_t>{kIdle, kIdle + 350, kIdle + 700}));
    std::vector<std::pair<int64_t, int>> replies;
    for (const auto& e : Replies(link.Trace(Direction::ToHost))) {
      replies.emplace_back(e.atMillis - kIdle, e.header.fragmented ? e.header.frameBits : 0);
    }
    EXPECT_EQ(replies, row.replies);
    ASSERT_EQ(link.node->DeliveredCount(), 1u);
    EXPECT_EQ(link.node->DeliveredMessages()[0].payload, payload);

    // The ticks ran while the frame was outstanding, and end once it is not.
    EXPECT_GE(link.clock->TicksRun() - idle, 700u / 10);
    const uint64_t settled = link.clock->TicksRun();
    Step(link, milliseconds(1000), milliseconds(1));
    EXPECT_EQ(link.clock->TicksRun(), settled);
  }
}

// Three of five fragments reach the node after an idle spell; the rest comes
// after a silence. The pending window is acknowledged every 250 ms from the
// fragments, the message is dropped after more than 10 s without one, and the
// ticks end once the message is complete.
TEST(TransportTicks, APartialMessageAfterAnIdleSpellIsAcknowledgedAndDroppedOnTime) {
  struct Row {
    int64_t silence;
    bool completes;
  };
  const Row rows[] = {{10000, true}, {10010, false}};
  constexpr int64_t kIdle = 1003;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.silence);
    TransportLink link;
    const uint64_t made = link.clock->TicksRun();
    link.clock->Advance(milliseconds(kIdle), TransportHandler::kTick);
    EXPECT_EQ(link.clock->TicksRun(), made);

    const Bytes message = MessageOf(PayloadOf(499, 10));  // five fragments of 100
    auto fragment = [&](uint32_t i) {
      link.node->Deliver(FragmentFrame(kHost, kNode, 7, message, 5, 100, i));
    };
    for (const uint32_t i : {0u, 1u, 3u}) fragment(i);
    TakeReplies(*link.node);
    std::vector<int64_t> acks;
    for (int64_t t = 0; t < row.silence; t += 10) {
      link.clock->Advance(TransportHandler::kTick, TransportHandler::kTick);
      for (const T& r : TakeReplies(*link.node)) {
        EXPECT_TRUE(r.msgType == T::Ack && r.fragmented && r.wnd == 0 && r.frameBits == 0x0B);
        acks.push_back(link.clock->NowMillis() - kIdle);
      }
    }
    std::vector<int64_t> expected;
    for (int64_t t = 250; t <= 10000; t += 250) expected.push_back(t);
    EXPECT_EQ(acks, expected);

    fragment(2);
    fragment(4);
    EXPECT_EQ(link.node->DeliveredCount(), row.completes ? 1u : 0u);
    if (!row.completes) {
      // The late fragments started a new message, which the rest completes.
      for (const uint32_t i : {0u, 1u, 3u}) fragment(i);
      ASSERT_EQ(link.node->DeliveredCount(), 1u);
    }
    EXPECT_EQ(link.node->DeliveredMessages()[0].payload, Bytes(message.begin() + 1, message.end()));
    link.clock->Advance(TransportHandler::kTick, TransportHandler::kTick);
    const uint64_t settled = link.clock->TicksRun();
    link.clock->Advance(milliseconds(1000), TransportHandler::kTick);
    EXPECT_EQ(link.clock->TicksRun(), settled);
  }
}

// On the steady clock, on an I/O loop of the test's own: the loop has
// nothing to run while the handler has nothing in flight, and its run
// returns as soon as the ticks have ended, after an acknowledgement or when
// the message is given up.
TEST(TransportTicks, OnTheSteadyClockTheLoopRunsTicksOnlyWhileAMessageIsOutstanding) {
  struct Row {
    const char* what;
    bool acknowledged;
    size_t sendings;
  };
  const Row rows[] = {{"acknowledged", true, 1}, {"never acknowledged", false, 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LogCapture log(0);
    boost::asio::io_context io;
    const auto end = std::make_shared<LinkEnd>(L"COM9", kNode);
    const auto handler = TransportHandler::Make(end, kNode, boost::asio::make_strand(io));
    ASSERT_EQ(io.poll(), 0u);
    io.restart();

    ASSERT_TRUE(handler->Write(TransportLink::DataHeaders(kHost, kNode), PayloadOf(20, 1), true));
    if (row.acknowledged) {
      auto ack = std::make_shared<HeaderMap>();
      (*ack)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, kHost, false);
      (*ack)[VelmoraProtocol::RTFP] = std::make_shared<T>(T::MakeAck(1));
      ASSERT_TRUE(handler->Receive(ack, {}));
    }
    const size_t ran = io.run();
    EXPECT_EQ(end->TakeOutbox().size(), row.sendings);
    if (row.acknowledged) {
      EXPECT_EQ(ran, 1u);  // the tick that found nothing left
    } else {
      EXPECT_GE(ran, 5u * 350 / 10);
      EXPECT_TRUE(log.Contains("Number of retries exceeded"));
    }
    io.restart();
    EXPECT_EQ(io.poll(), 0u);
  }
}

}  // namespace transport_ticks_test
}  // namespace velmora
