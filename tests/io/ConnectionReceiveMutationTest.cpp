// Received traffic as outside bytes: mutated and truncated frames of every
// kind a node sends go through a real pipe link's receive road. Nothing may
// read outside its buffer (the sanitizer build runs this), the link must go
// on taking good frames afterwards, and addresses heard must not make
// transport handlers without bound.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "io/AsyncThread.h"
#include "io/ExternalConnHandler.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "support/ConnectionInput.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/Mutation.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace connection_receive_mutation_test {

using test::RecordingListener;
using Kind = RecordingListener::Kind;
using Bytes = std::vector<uint8_t>;

Bytes TransportFrame(uint32_t source, uint8_t seqID, const Bytes& message) {
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(source, 0, true);
  headers[VelmoraProtocol::RTFP] =
      std::make_shared<TransportProtocolHeader>(TransportProtocolHeader::MakeData(
          false, true, seqID, static_cast<uint16_t>(message.size()), 1, 0, 0));
  return test::NodeFrame(headers, message);
}

// A link whose first connect never comes (the timer clock stands still):
// bytes a host hands over while the link opens are taken by the opening
// thread, after the Read returned, and the checks here look right after it.
class ConnectionReceive : public ::testing::Test {
protected:
  ConnectionReceive() {
    link = test::MakeInputLink(L"in", std::make_shared<test::DroppingWriter>());
    link->AddListener(listener);
  }
  ~ConnectionReceive() override { link->Close(false, false); }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  std::shared_ptr<QDPConnection> link;
};

TEST_F(ConnectionReceive, MutatedTrafficNeitherCrashesNorStopsTheLink) {
  test::LogCapture quiet{-2};
  Bytes two = test::DataFrame(5, 0, 2, test::SimulatedGateway::SamplePayload(2, 4));
  const Bytes second = test::ServiceReplyFrame(5, 0, 3, {0, 0, 0, 0, 0, 0, 0x30, 0x39});
  two.insert(two.end(), second.begin(), second.end());
  const std::vector<Bytes> seeds = {
      test::DataFrame(5, 0, 1, test::SimulatedGateway::SamplePayload(1, 4)),
      test::DataFrame(5, 0, 9, {}),
      test::ServiceReplyFrame(9, 0, 1, {0, 0, 0, 0, 0, 0, 0x30, 0x39}),
      TransportFrame(7, 1, Bytes{0x06, 0x02, 0x01, 0x00, 0x10}),
      two,
  };
  size_t runs = 0;
  for (size_t i = 0; i < seeds.size(); ++i) {
    runs +=
        test::MutateAndParse(
            seeds[i],
            [&](const uint8_t* data, size_t size) { test::FeedConnectionInput(*link, data, size); },
            600, 300 + static_cast<uint32_t>(i))
            .runs;
  }
  EXPECT_GT(runs, 3000u);
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_LE(link->TransportHandlerCount(), QDPConnection::kMaxReceivedHandlers);

  // Good frames after all that still come through whole. A mutated length
  // may have left a frame start waiting for up to 64 KiB: enough good
  // frames follow to complete it.
  listener->Clear();
  const Bytes good = test::DataFrame(5, 0, 77, test::SimulatedGateway::SamplePayload(77, 4));
  const size_t copies = 70'000 / good.size() + 1;
  for (size_t i = 0; i < copies; ++i) link->LinkAs<ExternalConnHandler>()->GetReader()->Read(good);
  test::DrainIoThread(AsyncThread::Listen);
  const auto records = listener->Of(Kind::Bytes);
  ASSERT_FALSE(records.empty());
  const auto record = records.back().bytes;
  const Bytes payload = test::SimulatedGateway::SamplePayload(77, 4);
  ASSERT_GE(record.size(), payload.size());
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), record.end() - payload.size()));
}

// Every new source address of transport traffic would make a handler (a
// thread): past 1,024 of them the frame is dropped with a log line, while
// addresses already known and the library's own sends go on.
TEST_F(ConnectionReceive, TransportHandlersForHeardAddressesStopAt1024) {
  test::LogCapture capture{0};
  const Bytes message{0x06};
  for (uint32_t source = 1; source <= QDPConnection::kMaxReceivedHandlers + 50; ++source) {
    link->LinkAs<ExternalConnHandler>()->GetReader()->Read(TransportFrame(source, 1, message));
  }
  EXPECT_EQ(link->TransportHandlerCount(), QDPConnection::kMaxReceivedHandlers);
  EXPECT_TRUE(capture.Contains(
      "transport handlers made for received traffic, frame of nodeID=1025 dropped"));
  link->LinkAs<ExternalConnHandler>()->GetReader()->Read(
      TransportFrame(3, 2, message));  // known: no new handler
  EXPECT_EQ(link->TransportHandlerCount(), QDPConnection::kMaxReceivedHandlers);
  // The library's own traffic to a further node still gets its handler.
  EXPECT_TRUE(link->WritePayload(Bytes(300, 1), 2000));
  EXPECT_EQ(link->TransportHandlerCount(), QDPConnection::kMaxReceivedHandlers + 1);
}

// The connection parses each message's chain over the map of the message
// before it: a message must carry no header of an earlier one (a frame
// header, its signal strength), nor lose the map a transport frame handed to
// its handler. Fed as one read and as one read per frame.
TEST_F(ConnectionReceive, AMessageCarriesNoHeaderOfTheMessagesBeforeIt) {
  struct Sent {
    uint32_t node;
    bool frameHeader;
    uint32_t sn;
    bool rssi;
  };
  const std::vector<Sent> sent = {
      {5, true, 41, true}, {6, false, 0, false}, {5, true, 81, false}, {8, true, 121, true}};
  std::vector<Bytes> frames;
  for (const Sent& m : sent) {
    HeaderMap headers;
    headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(m.node, 0, false);
    if (m.frameHeader) {
      auto fep = std::make_shared<FrameEncapsulationHeader>(m.sn);
      fep->hasRSSI = m.rssi;
      fep->rssi = m.rssi ? -60 : 0;
      headers[VelmoraProtocol::FEP] = fep;
    }
    headers[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
    frames.push_back(test::NodeFrame(headers, test::SimulatedGateway::SamplePayload(m.sn, 4)));
    // A transport frame between the data messages: its map stays with its
    // node's handler.
    frames.push_back(TransportFrame(7, static_cast<uint8_t>(frames.size()), Bytes{0x06}));
  }
  const auto reader = link->LinkAs<ExternalConnHandler>()->GetReader();
  for (const bool oneRead : {true, false}) {
    SCOPED_TRACE(oneRead ? "one read" : "a read per frame");
    listener->Clear();
    Bytes all;
    for (const Bytes& frame : frames) {
      if (oneRead) {
        all.insert(all.end(), frame.begin(), frame.end());
      } else {
        reader->Read(frame);
      }
    }
    if (oneRead) reader->Read(all);
    test::DrainIoThread(AsyncThread::Listen);

    // The records' chains, read into new maps: what each message had. The
    // transport frames' messages (node 7, reassembled by its handler) are
    // counted apart.
    std::vector<std::shared_ptr<HeaderMap>> chains;
    size_t reassembled = 0;
    for (const auto& record : listener->Of(Kind::Bytes)) {
      auto headers = std::make_shared<HeaderMap>();
      GeneralProtocolHeader::parse(record.bytes, 5, record.bytes.size(), headers);
      const auto ap = FindHeader<AddressingProtocolHeader>(*headers, VelmoraProtocol::AP);
      ASSERT_TRUE(ap);
      if (ap->source == 7) {
        ++reassembled;
      } else {
        chains.push_back(headers);
      }
    }
    std::vector<uint32_t> decodedNodes;
    for (const auto& event : listener->Of(Kind::Decoded)) {
      if (event.node != 7) decodedNodes.push_back(event.node);
    }
    EXPECT_EQ(reassembled, sent.size());
    ASSERT_EQ(chains.size(), sent.size());
    ASSERT_EQ(decodedNodes.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(i);
      const auto ap = FindHeader<AddressingProtocolHeader>(*chains[i], VelmoraProtocol::AP);
      const auto fep = FindHeader<FrameEncapsulationHeader>(*chains[i], VelmoraProtocol::FEP);
      EXPECT_EQ(ap->source, sent[i].node);
      EXPECT_EQ(decodedNodes[i], sent[i].node);
      ASSERT_EQ(fep != nullptr, sent[i].frameHeader);
      if (!fep) continue;
      EXPECT_EQ(fep->sn, sent[i].sn);
      EXPECT_EQ(fep->hasRSSI, sent[i].rssi);
      EXPECT_EQ(fep->rssi, sent[i].rssi ? -60 : 0);
    }
  }
}

}  // namespace connection_receive_mutation_test
}  // namespace velmora
