// The external byte pipe link and the registry around it: the writer and
// reader across a reopen and after a close, a reply written from inside the
// host's Read and a Read made from inside that reply's Write, the link table,
// and RemoveAll's bounded wait on its clock seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/ExternalConnHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/RTFPHeader.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace external_link_test {

using namespace std::chrono_literals;
using test::CaptureWriter;
using test::RecordingListener;
using Kind = RecordingListener::Kind;
using Bytes = std::vector<uint8_t>;

size_t Opened(const RecordingListener::Events& events) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
    return e.kind == Kind::Status && e.open && e.text == L"opened";
  }));
}

class ExternalLink : public ::testing::Test {
protected:
  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{0};
  std::shared_ptr<CaptureWriter> writer = std::make_shared<CaptureWriter>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

// A reopen (keep-alive or read error) keeps the host's writer and the
// link's reader: the link writes and reads as before. Closed for good, it
// lets both go.
TEST_F(ExternalLink, AReopenedLinkStillWritesAndReadsAClosedOneLetsBothGo) {
  auto settings = test::PipeSettings(L"pipe", writer);
  settings.reconnectInterval = 1;
  ConnectionHandler::AddListener(L"pipe", listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
  const auto link = ConnectionHandler::GetConnection(L"pipe");
  const auto reader = ConnectionHandler::GetSettings(L"pipe").Link<ExternalConnSettings>().reader;
  ASSERT_TRUE(reader);
  clock.Advance(50ms);
  ASSERT_TRUE(listener->WaitFor([](const auto& events) { return Opened(events) == 1; }));

  for (int reopen = 0; reopen < 2; ++reopen) {
    link->TimedReOpen();
    clock.Advance(1000ms, 100ms);
    ASSERT_TRUE(listener->WaitFor(
        [&](const auto& events) { return Opened(events) == static_cast<size_t>(reopen) + 2; }));
  }
  writer->Clear();
  EXPECT_TRUE(link->WritePayload({1, 2, 3}, QDPConnection::kAllNodes));
  EXPECT_EQ(writer->Count(), 1u);
  test::PushBytes(*reader, test::DataFrame(5, 0, 1, {}));
  ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, 1));

  ASSERT_TRUE(ConnectionHandler::RemoveConnection(L"pipe"));
  clock.Advance(50ms);
  ASSERT_TRUE(listener->WaitFor([](const auto& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      return e.kind == Kind::Status && !e.open && e.text == L"stopped";
    });
  }));
  writer->Clear();
  EXPECT_FALSE(link->WritePayload({1, 2, 3}, QDPConnection::kAllNodes));
  EXPECT_EQ(writer->Count(), 0u);
  reader->Read(test::DataFrame(5, 0, 2, {}));  // the host may still push: nothing happens
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(listener->Count(Kind::Bytes), 1u);
}

// A host that answers inside its Write: the node's answer to the request
// the link sends as it opens comes back before that request has returned.
// Listeners still hear "opened" first, then the answer.
class AnsweringWriter : public ExternalConnWriter {
public:
  void Write(const std::vector<uint8_t>&) override {
    if (answered || !reader) return;
    answered = true;
    test::PushBytes(*reader, test::DataFrame(5, 0, 1, {}));
  }
  std::shared_ptr<ExternalConnReader> reader;
  bool answered = false;  // the connect's writes all come from one thread
};

TEST_F(ExternalLink, ListenersHearTheLinkOpenBeforeWhatANodeAnswersToItsFirstRequest) {
  const auto answering = std::make_shared<AnsweringWriter>();
  ConnectionHandler::AddListener(L"pipe", listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(L"pipe", answering)));
  answering->reader = ConnectionHandler::GetSettings(L"pipe").Link<ExternalConnSettings>().reader;
  ASSERT_TRUE(answering->reader);
  clock.Advance(50ms);
  ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, 1));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_TRUE(test::OpenedBeforeFirstBytes(listener->All()));
}

// A routed node's reliable frame is acknowledged from inside the host's
// Read, on the host's thread, while the receive road runs.
TEST_F(ExternalLink, AnAcknowledgementIsWrittenFromInsideRead) {
  ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(L"pipe", writer)));
  const auto reader = ConnectionHandler::GetSettings(L"pipe").Link<ExternalConnSettings>().reader;
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(7, 0, true);
  headers[VelmoraProtocol::RTFP] = std::make_shared<TransportProtocolHeader>(
      TransportProtocolHeader::MakeData(false, true, 4, 1, 1, 0, 0));
  test::PushBytes(*reader, test::NodeFrame(headers, {0x06}));

  const auto written = writer->Messages();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(written[0].insideRead);
  EXPECT_EQ(written[0].thread, std::this_thread::get_id());
  ASSERT_TRUE(written[0].headers);
  const auto ack = FindHeader<TransportProtocolHeader>(*written[0].headers, VelmoraProtocol::RTFP);
  ASSERT_TRUE(ack);
  EXPECT_NE(ack->msgType, TransportProtocolHeader::Data);
  EXPECT_EQ(ack->seqID, 4);
  EXPECT_EQ(FindHeader<AddressingProtocolHeader>(*written[0].headers, VelmoraProtocol::AP)->dest,
            7u);
}

// A host that answers inside its Write while the link is receiving: the
// acknowledgement of a node's reliable frame is written from inside Read,
// and the host pushes the node's next frame from inside that Write. The
// inner Read is taken in turn, after the outer one, on the same thread, and
// both return (a lock held across the whole Read would hold this thread for
// ever).
TEST_F(ExternalLink, AReadFromInsideTheWriteOfAReadIsTakenInTurn) {
  ConnectionHandler::AddListener(L"pipe", listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(L"pipe", writer)));
  const auto reader = ConnectionHandler::GetSettings(L"pipe").Link<ExternalConnSettings>().reader;
  ASSERT_TRUE(reader);
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(7, 0, true);
  headers[VelmoraProtocol::RTFP] = std::make_shared<TransportProtocolHeader>(
      TransportProtocolHeader::MakeData(false, true, 4, 1, 1, 0, 0));
  const Bytes answer{0x2A, 0x17};
  std::atomic<int> writes{0};
  writer->OnWrite([&](const Bytes&) {
    if (writes.fetch_add(1) == 0) test::PushBytes(*reader, test::DataFrame(5, 0, 1, answer));
  });

  std::thread::id host;
  auto read = std::async(std::launch::async, [&] {
    host = std::this_thread::get_id();
    test::PushBytes(*reader, test::NodeFrame(headers, {0x06}));
  });
  ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);  // watchdog
  const auto written = writer->Messages();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].thread, host);  // the acknowledgement, from inside the outer Read
  ASSERT_TRUE(written[0].headers);
  const auto ack = FindHeader<TransportProtocolHeader>(*written[0].headers, VelmoraProtocol::RTFP);
  ASSERT_TRUE(ack);
  EXPECT_NE(ack->msgType, TransportProtocolHeader::Data);
  ASSERT_TRUE(listener->WaitFor([&](const auto& events) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == Kind::Bytes && e.bytes.size() >= answer.size() &&
             std::equal(answer.begin(), answer.end(),
                        e.bytes.end() - static_cast<std::ptrdiff_t>(answer.size()));
    });
  }));
  EXPECT_FALSE(log.Contains("mutex already locked"));
  writer->OnWrite(nullptr);
}

TEST_F(ExternalLink, ATypeWithoutALinkRowIsRefused) {
  for (const ConnectionType type : {ConnectionType::Unset, ConnectionType::BLE}) {
    ConnectionSettings settings(L"nowhere", type);
    if (auto row = ConnectionHandler::SetLink(type, nullptr)) {
      ConnectionHandler::SetLink(type, std::move(row));  // a row has landed
      continue;
    }
    log.Clear();
    EXPECT_FALSE(ConnectionHandler::AddConnection(settings));
    EXPECT_TRUE(log.Contains("Unknown or unsupported ConnectionType"));
    EXPECT_FALSE(ConnectionHandler::HasConnection(L"nowhere"));
  }
}

// RemoveAll's wait on the manual clock: a link someone still holds keeps its
// port on the closing list; the wait gives up once 2.501 s have passed.
TEST_F(ExternalLink, RemoveAllWaitsAtMost2501MillisecondsForLinksStillHeld) {
  // Each sleep of the wait moves the time to the sleep's end.
  int sleeps = 0;
  clock.OnSleep([&](Clock::Duration left) {
    ++sleeps;
    clock.Shift(std::chrono::ceil<std::chrono::milliseconds>(left));
    // What the links queued before they closed (link timers, listener
    // calls, log writes) has run meanwhile.
    test::DrainIoThread(AsyncThread::Serial);
    test::DrainIoThread(AsyncThread::Listen);
    test::DrainIoThread(AsyncThread::Logging);
  });
  ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(L"a", writer)));
  ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(L"b", writer)));

  auto held = ConnectionHandler::GetConnection(L"b");
  EXPECT_FALSE(ConnectionHandler::RemoveAll());
  EXPECT_TRUE(log.Contains("Disconnect destruct wait timeout"));
  // 100 ms steps: 2.5 s is not yet past the limit, 2.6 s is.
  EXPECT_EQ(sleeps, 26);
  EXPECT_EQ(ConnectionHandler::ClosingPorts(), std::vector<std::wstring>{L"b"});
  EXPECT_FALSE(ConnectionHandler::HasConnection(L"a"));

  held.reset();  // the last holder lets it go: its port leaves the list
  // Listener calls the link queued while it closed hold it too; let them run.
  test::DrainIoThread(AsyncThread::Serial);
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_TRUE(ConnectionHandler::ClosingPorts().empty());
  sleeps = 0;
  log.Clear();
  ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(L"c", writer)));
  // A link held only by the work its own threads queued is let go once that
  // work has run, well inside the limit (how many steps that takes depends
  // on what those threads were doing when the links closed).
  EXPECT_TRUE(ConnectionHandler::RemoveAll());
  EXPECT_LT(sleeps, 26);
  EXPECT_FALSE(log.Contains("Disconnect destruct wait timeout"));
  EXPECT_TRUE(ConnectionHandler::ClosingPorts().empty());
  clock.OnSleep(nullptr);
}

TEST_F(ExternalLink, ALinkLetGoWhileRemoveAllWaitsEndsTheWaitWithoutTimeMoving) {
  // Nobody moves the manual time here: only the link's destructor can end
  // the wait, as on running time it ends the current 100 ms step.
  ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(L"b", writer)));
  auto held = ConnectionHandler::GetConnection(L"b");
  const auto before = clock.Now();
  auto removed = std::async(std::launch::async, [] { return ConnectionHandler::RemoveAll(); });
  ASSERT_TRUE(clock.WaitAsleep(1));
  held.reset();
  test::DrainIoThread(AsyncThread::Serial);
  test::DrainIoThread(AsyncThread::Listen);
  ASSERT_EQ(removed.wait_for(std::chrono::seconds(20)), std::future_status::ready);  // watchdog
  EXPECT_TRUE(removed.get());
  EXPECT_EQ(clock.Now(), before);
  EXPECT_TRUE(ConnectionHandler::ClosingPorts().empty());
  EXPECT_FALSE(log.Contains("Disconnect destruct wait timeout"));
}

}  // namespace external_link_test
}  // namespace velmora
