// The node connection's own rules, seen through the external byte pipe link
// (the simplest real link) with a host writer that keeps every frame: the
// header chain and road of each outgoing message, request IDs, the
// open/close/reopen timers and the keep-alive on a manual clock, and the
// listener fan-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>

#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/ExternalConnHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"

namespace velmora {
namespace qdp_connection_test {

using namespace std::chrono_literals;
using test::CaptureWriter;
using test::RecordingListener;
using Kind = RecordingListener::Kind;
using Captured = CaptureWriter::Message;

constexpr uint32_t kNode = 5;
constexpr uint32_t kAll = 0xFFFF;

std::shared_ptr<ServiceProtocolHeader> serviceOf(const Captured& m) {
  return m.headers ? FindHeader<ServiceProtocolHeader>(*m.headers, VelmoraProtocol::SACP) : nullptr;
}
std::shared_ptr<TransportProtocolHeader> transportOf(const Captured& m) {
  return m.headers ? FindHeader<TransportProtocolHeader>(*m.headers, VelmoraProtocol::RTFP)
                   : nullptr;
}
std::shared_ptr<AddressingProtocolHeader> addressingOf(const Captured& m) {
  return m.headers ? FindHeader<AddressingProtocolHeader>(*m.headers, VelmoraProtocol::AP)
                   : nullptr;
}
bool isEchoPing(const Captured& m) {
  const auto s = serviceOf(m);
  const auto a = addressingOf(m);
  return s && a && a->dest == kAll && s->msgGroup == ServiceGroup::General && s->msgType == 0;
}
size_t countIf(const std::vector<Captured>& messages, bool (*pred)(const Captured&)) {
  return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), pred));
}

// A link made by hand (not through the registry), on a manual timer clock:
// its first Connect, closes, reopens and keep-alive run only when the test
// moves the time.
class QDPConnectionTest : public ::testing::Test {
protected:
  QDPConnectionTest() { ConnectionHandler::AddListener(L"", listener); }
  ~QDPConnectionTest() override {
    ConnectionHandler::RemoveListener(L"", listener);
    if (link) link->Close(false, false);
  }

  void Make(ConnectionSettings settings) {
    link = ConnectionHandler::MakeLink<ExternalConnHandler>(settings);
  }
  void Make() { Make(test::PipeSettings(port, writer)); }
  ExternalConnReader& Reader() { return *link->LinkAs<ExternalConnHandler>()->GetReader(); }
  // What the Listen thread had queued has run.
  void Drain() { test::DrainIoThread(AsyncThread::Listen); }
  size_t StatusCount(bool open, const std::wstring& text) const {
    return StatusIn(listener->All(), open, text);
  }
  // For WaitFor predicates, which run under the listener's lock.
  static size_t StatusIn(const RecordingListener::Events& events, bool open,
                         const std::wstring& text) {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == Kind::Status && e.open == open && e.text == text;
    }));
  }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{2};
  const std::wstring port = L"com9";
  std::shared_ptr<CaptureWriter> writer = std::make_shared<CaptureWriter>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  std::shared_ptr<QDPConnection> link;
};

TEST_F(QDPConnectionTest, StartNeedsAnOwner) {
  QDPConnection unowned(std::make_unique<ExternalConnHandler>(test::PipeSettings(port, writer)));
  EXPECT_THROW(unowned.Start(), std::bad_weak_ptr);
}

TEST_F(QDPConnectionTest, FirstConnectComes50msAfterStartAndNotForALinkGoneBefore) {
  Make();
  clock.Advance(49ms, 49ms);
  Drain();
  EXPECT_EQ(StatusCount(true, L"opened"), 0u);
  clock.Advance(1ms);
  ASSERT_TRUE(listener->WaitForCount(Kind::Status, 1));
  EXPECT_EQ(StatusCount(true, L"opened"), 1u);

  // A link destroyed within its first 50 ms: its completion finds it gone.
  listener->Clear();
  writer->Clear();
  auto early =
      ConnectionHandler::MakeLink<ExternalConnHandler>(test::PipeSettings(L"com10", writer));
  early.reset();
  clock.Advance(100ms, 10ms);
  Drain();
  EXPECT_EQ(listener->Count(Kind::Status), 0u);
  EXPECT_EQ(writer->Count(), 0u) << "no validation started";
}

TEST_F(QDPConnectionTest, ServiceRequestIDsRunFrom1To254Then0AndNever255) {
  Make();
  for (int i = 0; i < 256; ++i) {
    const uint8_t type = i % 2 == 0 ? 3 : 2;
    ASSERT_TRUE(link->WriteServiceRequest(
        ServiceRequest(ServiceGroup::Device, type, ServiceVersion::V1, {}), kAll));
  }
  const auto messages = writer->Messages();
  ASSERT_EQ(messages.size(), 256u);
  std::vector<int> ids;
  for (const auto& m : messages) {
    ASSERT_FALSE(transportOf(m)) << "a broadcast request is written directly";
    ids.push_back(serviceOf(m)->requestID);
  }
  for (int i = 0; i < 254; ++i) EXPECT_EQ(ids[i], i + 1);
  EXPECT_EQ(ids[254], 0);
  EXPECT_EQ(ids[255], 1);
  // The 256th request (type 2) took ID 1 over from the first (type 3).
  EXPECT_EQ(link->getServiceRequest(1), std::make_pair(ServiceGroup::Device, uint8_t{2}));
  EXPECT_EQ(link->getServiceRequest(2), std::make_pair(ServiceGroup::Device, uint8_t{2}));
  try {
    link->getServiceRequest(255);
    FAIL() << "ID 255 is never handed out";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "QDPConnection: ServiceRequestID not found");
  }
  // A disconnect clears the table; the counter goes on.
  link->Teardown(false, L"");
  EXPECT_THROW(link->getServiceRequest(1), std::runtime_error);
  ASSERT_TRUE(link->WriteServiceRequest(
      ServiceRequest(ServiceGroup::General, 0, ServiceVersion::V1, {}), kAll));
  EXPECT_EQ(serviceOf(writer->Messages().back())->requestID, 2);
}

struct RoadCase {
  const char* name;
  uint32_t node;
  size_t payload;
  bool reliableUnrouted;
  enum Road { Direct, Transport, Refused } road;
  bool reliable;  // of the transport frames
};

class WritePayloadRoad : public QDPConnectionTest,
                         public ::testing::WithParamInterface<RoadCase> {};

TEST_P(WritePayloadRoad, TakesTheRoadItsSizeAndReliabilityAskFor) {
  const RoadCase c = GetParam();
  auto settings = test::PipeSettings(port, writer);
  settings.reliableUnrouted = c.reliableUnrouted;
  Make(settings);
  std::vector<uint8_t> payload(c.payload);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);

  const bool written = link->WritePayload(payload, c.node);
  const auto messages = writer->Messages();
  switch (c.road) {
    case RoadCase::Refused:
      EXPECT_FALSE(written);
      EXPECT_TRUE(messages.empty());
      break;
    case RoadCase::Direct:
      EXPECT_TRUE(written);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_FALSE(transportOf(messages[0]));
      EXPECT_EQ(messages[0].payload, payload);
      EXPECT_EQ(addressingOf(messages[0])->dest, c.node);
      break;
    case RoadCase::Transport:
      EXPECT_TRUE(written);
      ASSERT_FALSE(messages.empty());
      for (const auto& m : messages) {
        ASSERT_TRUE(transportOf(m));
        EXPECT_EQ(transportOf(m)->reliable, c.reliable);
        EXPECT_EQ(addressingOf(m)->dest, c.node);
      }
      EXPECT_EQ(link->TransportHandlerCount(), 1u);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WritePayloadRoad,
    ::testing::Values(RoadCase{"Broadcast229", kAll, 229, true, RoadCase::Direct, false},
                      RoadCase{"Broadcast230", kAll, 230, true, RoadCase::Refused, false},
                      RoadCase{"Unicast229Unreliable", kNode, 229, false, RoadCase::Direct, false},
                      RoadCase{"Unicast230Unreliable", kNode, 230, false, RoadCase::Transport,
                               false},
                      RoadCase{"Unicast10Reliable", kNode, 10, true, RoadCase::Transport, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QDPConnectionTest, ServiceRequestsAndReprogrammingChooseTheirRoad) {
  Make();  // reliableUnrouted by default
  ASSERT_TRUE(link->WriteServiceRequest(
      ServiceRequest(ServiceGroup::Device, 3, ServiceVersion::V1, {}), kNode));
  ASSERT_TRUE(link->WriteServiceRequest(
      ServiceRequest(ServiceGroup::Device, 3, ServiceVersion::V1, {}), kAll));
  auto messages = writer->Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(transportOf(messages[0])) << "unicast with reliableUnrouted";
  EXPECT_FALSE(transportOf(messages[1])) << "a broadcast never goes reliably";

  EXPECT_FALSE(link->WriteRRP(
      RemoteReprogrammingProtocolHeader(RemoteReprogrammingProtocolHeader::LOCK_FLASH), {}, kAll));
  EXPECT_TRUE(log.Contains("WriteRRP: Broadcasting RRP not supported"));
  EXPECT_EQ(writer->Count(), 2u);

  // Reprogramming travels reliably even where nothing else would.
  writer->Clear();
  auto settings = test::PipeSettings(L"com11", writer);
  settings.reliableUnrouted = false;
  auto other = ConnectionHandler::MakeLink<ExternalConnHandler>(settings);
  EXPECT_TRUE(other->WriteRRP(
      RemoteReprogrammingProtocolHeader(RemoteReprogrammingProtocolHeader::LOCK_FLASH), {1, 2},
      kNode));
  messages = writer->Messages();
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_TRUE(transportOf(messages[0]));
  EXPECT_TRUE(transportOf(messages[0])->reliable);
  other->Close(false, false);
}

TEST_F(QDPConnectionTest, RefusedConfigurationsAndCommandsSayWhyAndListenersStillHear) {
  auto settings = test::PipeSettings(port, writer);
  settings.reliableUnrouted = false;
  Make(settings);

  // A set that needs more than the 2048-byte message buffer.
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::TripleAxisConfig);
  for (uint32_t id = 0; id < 200; ++id) {
    block->axisConfigs.push_back(
        std::make_shared<TripleAxisConfig>(static_cast<uint8_t>(id), 1, 0));
  }
  VelmoraConfig huge;
  huge.AddConfig(block);
  ASSERT_GT(huge.GetBytes().size(), VelmoraConfig::kMessageRoom);
  EXPECT_FALSE(link->WriteConfig(huge, kNode));
  EXPECT_TRUE(log.Contains("configuration not written, connection=com9"));

  log.Clear();
  EXPECT_FALSE(link->WriteCommand(VelmoraCommands(), kNode));
  EXPECT_TRUE(log.Contains("WriteCommand: command is empty, connection=com9"));

  log.Clear();
  auto write = std::make_shared<FlashWriteRequest>();
  write->data.assign(3000, 0xAB);
  EXPECT_FALSE(link->WriteCommand(VelmoraCommands(write), kNode));
  EXPECT_TRUE(log.Contains("command too long"));
  EXPECT_FALSE(log.Contains("command is empty")) << "a long command is not an empty one";
  EXPECT_EQ(writer->Count(), 0u);

  // Every listener heard of each attempt.
  ASSERT_TRUE(listener->WaitForCount(Kind::SendConfig, 1));
  ASSERT_TRUE(listener->WaitForCount(Kind::SendCommand, 2));
  Drain();
  EXPECT_EQ(listener->Count(Kind::SendConfig), 1u);
  EXPECT_EQ(listener->Count(Kind::SendCommand), 2u);

  // A request set is not logged as a configuration; a plain one is.
  log.Clear();
  VelmoraConfig request;
  request.SetIsRequest(true);
  request.AddConfig(ConfigType::RadioConfig, -1, AxisConfigDescriptorType::Configuration);
  EXPECT_TRUE(link->WriteConfig(request, kNode));
  EXPECT_FALSE(log.Contains("config="));
  VelmoraConfig radio;
  radio.AddConfig(std::make_shared<RadioConfig>());
  EXPECT_TRUE(link->WriteConfig(radio, kNode));
  EXPECT_TRUE(log.Contains("nodeID=5, config="));
  EXPECT_EQ(writer->Count(), 2u);
}

// The keep-alive against a gateway that never answers: three missed
// intervals, then a reopen, after which the pings go on.
TEST_F(QDPConnectionTest, SilentGatewayIsReopenedAndPingedAgain) {
  auto settings = test::PipeSettings(port, writer);
  settings.keepAliveInterval = 1;
  settings.reconnectInterval = 2;
  Make(settings);
  const auto pings = [&] { return countIf(writer->Messages(), isEchoPing); };

  clock.Advance(999ms, 111ms);
  EXPECT_EQ(pings(), 0u);
  clock.Advance(1ms);
  EXPECT_EQ(pings(), 1u);
  clock.Advance(1000ms, 100ms);
  EXPECT_EQ(pings(), 2u);
  EXPECT_TRUE(log.Contains("KeepAlive missed 1 times"));
  clock.Advance(1000ms, 100ms);
  EXPECT_EQ(pings(), 3u);
  EXPECT_TRUE(log.Contains("KeepAlive missed 2 times"));
  EXPECT_FALSE(log.Contains("KeepAlive reconnect"));
  clock.Advance(1000ms, 100ms);  // t = 4 s: the third miss
  EXPECT_TRUE(log.Contains("KeepAlive missed 3 times"));
  EXPECT_TRUE(log.Contains("KeepAlive reconnect"));
  EXPECT_EQ(pings(), 3u) << "no ping at the firing that reopens";

  // Reopened 2 s later; a second later the link is pinged again.
  clock.Advance(2000ms, 100ms);
  ASSERT_TRUE(listener->WaitFor(
      [&](const auto& events) { return StatusIn(events, true, L"opened") == 2; }));
  clock.Advance(1000ms, 100ms);
  EXPECT_EQ(pings(), 4u);
  log.Clear();
  clock.Advance(1000ms, 100ms);
  EXPECT_EQ(pings(), 5u);
  EXPECT_TRUE(log.Contains("KeepAlive missed 1 times")) << "counting starts afresh";
}

TEST_F(QDPConnectionTest, AnyEchoAnswerKeepsTheLinkAlive) {
  auto settings = test::PipeSettings(port, writer);
  settings.keepAliveInterval = 1;
  Make(settings);
  for (int i = 1; i <= 5; ++i) {
    clock.Advance(1000ms, 100ms);
    ASSERT_EQ(countIf(writer->Messages(), isEchoPing), static_cast<size_t>(i));
    // Answered by some node of the link (not the one pinged: 0xFFFF).
    const auto ping = writer->Messages().back();
    test::PushBytes(Reader(), test::ServiceReplyFrame(9, 0, serviceOf(ping)->requestID, {}));
  }
  EXPECT_FALSE(log.Contains("KeepAlive missed"));
  ASSERT_TRUE(listener->WaitForCount(Kind::Service, 5));
  EXPECT_EQ(listener->Of(Kind::Service).front().node, 9u);
}

TEST_F(QDPConnectionTest, NoKeepAliveIntervalNoPing) {
  Make();
  clock.Advance(10s, 500ms);
  EXPECT_EQ(countIf(writer->Messages(), isEchoPing), 0u);
}

TEST_F(QDPConnectionTest, TwoAsynchronousClosesDisconnectOnce) {
  Make();
  clock.Advance(50ms);  // opened
  link->Close(true, true);
  clock.Advance(20ms);
  link->Close(true, true);                   // cancels the first wait
  test::DrainIoThread(AsyncThread::Serial);  // the cancelled wait's completion
  EXPECT_TRUE(log.Contains("error=Operation canceled"));
  clock.Advance(49ms, 49ms);
  Drain();
  EXPECT_EQ(StatusCount(false, L"stopped"), 0u);
  clock.Advance(1ms);
  ASSERT_TRUE(listener->WaitFor(
      [&](const auto& events) { return StatusIn(events, false, L"stopped") == 1; }));
  clock.Advance(200ms, 50ms);
  Drain();
  EXPECT_EQ(StatusCount(false, L"stopped"), 1u);
  EXPECT_TRUE(link->IsClosing());
}

TEST_F(QDPConnectionTest, CloseCancelsAPendingReopen) {
  auto settings = test::PipeSettings(port, writer);
  settings.reconnectInterval = 5;
  Make(settings);
  clock.Advance(50ms);
  ASSERT_TRUE(listener->WaitFor(
      [&](const auto& events) { return StatusIn(events, true, L"opened") == 1; }));
  link->TimedReOpen();
  link->Close(true, true);
  test::DrainIoThread(AsyncThread::Serial);
  EXPECT_TRUE(log.Contains("TimedReOpen: canceled, "));
  clock.Advance(6s, 100ms);
  ASSERT_TRUE(listener->WaitFor(
      [&](const auto& events) { return StatusIn(events, false, L"stopped") == 1; }));
  Drain();
  EXPECT_EQ(StatusCount(true, L"opened"), 1u) << "the reopen never came";
}

TEST_F(QDPConnectionTest, EventsQueuedBeforeADisconnectArriveBeforeStopped) {
  Make();
  for (uint32_t sn = 1; sn <= 3; ++sn) {
    test::PushBytes(Reader(), test::DataFrame(kNode, 0, sn, {}));
  }
  link->Close(false, true);
  ASSERT_TRUE(listener->WaitFor(
      [&](const auto& events) { return StatusIn(events, false, L"stopped") == 1; }));
  const auto events = listener->All();
  ASSERT_EQ(events.size(), 7u);
  for (size_t i = 0; i < 6; i += 2) {
    EXPECT_EQ(events[i].kind, Kind::Decoded);
    EXPECT_EQ(events[i + 1].kind, Kind::Bytes);
  }
  EXPECT_EQ(events[6].kind, Kind::Status);
}

// A data message from source 0 to every node is nobody's and is dropped;
// source 0 to one node, and any node to every node, are handled.
TEST_F(QDPConnectionTest, OnlyADataMessageFromSource0ToEveryNodeIsDropped) {
  struct Case {
    uint32_t source, dest;
    bool handled;
  };
  const Case cases[] = {{0, kAll, false}, {0, kNode, true}, {kNode, kAll, true}, {kNode, 0, true}};
  Make();
  uint32_t sn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " to " << c.dest);
    listener->Clear();
    log.Clear();
    test::PushBytes(Reader(), test::DataFrame(c.source, c.dest, ++sn, {}));
    Drain();
    EXPECT_EQ(listener->Count(Kind::Bytes), c.handled ? 1u : 0u);
    EXPECT_EQ(listener->Count(Kind::Decoded), c.handled ? 1u : 0u);
    EXPECT_EQ(log.Contains("srcID=0. destID=broadcast"), !c.handled);
  }
}

}  // namespace qdp_connection_test
}  // namespace velmora
