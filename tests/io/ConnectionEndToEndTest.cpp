// The node connection end to end: the registry opens an external byte pipe,
// a simulated gateway with its nodes sits at the far end and answers on its
// own thread, and everything runs on the library's real threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "data/DataBuffer.h"
#include "data/TransformSample.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/RadioConfig.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/ExternalConnHandler.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::RecordingListener;
using test::SimulatedGateway;
using Kind = RecordingListener::Kind;
using State = SimulatedGateway::State;

constexpr uint32_t kNode = 5;
constexpr uint32_t kRoutedNode = 7;

// The frame-encapsulation sequence number of a received-message record
// (length, type, then the chain in log form).
uint32_t recordSn(const std::vector<uint8_t>& record) {
  auto headers = std::make_shared<HeaderMap>();
  GeneralProtocolHeader::parse(nullptr, record, 5, record.size(), headers);
  const auto fep = FindHeader<FrameEncapsulationHeader>(*headers, VelmoraProtocol::FEP);
  return fep ? fep->sn : 0;
}

class ConnectionEndToEnd : public ::testing::Test {
protected:
  void Open(ConnectionSettings settings) {
    ConnectionHandler::AddListener(port, listener);
    ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
    const auto reader = ConnectionHandler::GetSettings(port).externalConnSettings.reader;
    ASSERT_TRUE(reader);
    gateway->Attach(reader);
  }
  void Open() { Open(test::PipeSettings(port, gateway)); }
  // Every link goes at once when closed: nothing (a transport handler, a
  // bound validator) keeps a closed link alive.
  void TearDown() override { EXPECT_TRUE(ConnectionHandler::RemoveAll()); }

  bool NodeValidated(uint32_t node) {
    // The identity arrives as service responses; the transformer has them
    // once the Listen thread has finished the pass that carried them.
    const bool answered = listener->WaitFor([&](const RecordingListener::Events& events) {
      const auto has = [&](uint8_t type) {
        return std::any_of(events.begin(), events.end(), [&](const auto& e) {
          return e.kind == Kind::Service && e.node == node && e.response &&
                 e.response->GetGroup() == ServiceGroup::Device && e.response->GetType() == type;
        });
      };
      return has(2) && has(3);
    });
    test::DrainIoThread(AsyncThread::Listen);
    return answered;
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  const std::wstring port = L"pipe";
  std::shared_ptr<SimulatedGateway> gateway = std::make_shared<SimulatedGateway>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(ConnectionEndToEnd, ANodeOnThePipeIsValidated) {
  test::SimulatedNodeSpec spec(kNode);
  spec.serialNr = 0x1122334455667788ULL;
  gateway->AddNode(spec);
  Open();

  ASSERT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      return e.kind == Kind::Status && e.open && e.text == L"opened";
    });
  }));
  ASSERT_TRUE(NodeValidated(kNode));

  const auto transformer = ConnectionHandler::getTransformer(port);
  ASSERT_TRUE(transformer);
  EXPECT_EQ(transformer->getVersion(kNode).hardwareID, ServiceHardwareTypeID::Tarsyn3D);
  EXPECT_EQ(transformer->getSerialNr(kNode).serialNr, 0x1122334455667788ULL);
  EXPECT_TRUE(transformer->getConfiguration(kNode).HasConfig(ConfigType::GlobalSamplingConfig));
  // The clock is set, and the logging and flash states are asked for.
  ASSERT_TRUE(gateway->WaitFor([](const State& s) {
    const auto it = s.commands.find(kNode);
    if (it == s.commands.end()) return false;
    const auto has = [&](VelmoraCommandGroups g, uint32_t t) {
      return std::any_of(it->second.begin(), it->second.end(), [&](const VelmoraCommands& c) {
        return c.GetGroup() == g && c.GetType() == t;
      });
    };
    return has(VelmoraCommandGroups::Service, ServiceSetRTC) &&
           has(VelmoraCommandGroups::Logging, LoggingState) && has(VelmoraCommandGroups::Flash, 1);
  }));
}

// A record whose payload is a sample message (the accelerometer mask).
bool isSampleRecord(const std::vector<uint8_t>& record) {
  // 5 bytes of record head, addressing (1 + 5), framing (1 + 5), data (1).
  return record.size() > 19 && record[4] == 2 && record[19] == 0x02;
}

TEST_F(ConnectionEndToEnd, StreamedSampleMessagesReachTheListenersInOrderDecodedFirst) {
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open();
  constexpr uint32_t kMessages = 40;
  gateway->StreamSamples(kNode, 4000, 4, kMessages);

  const auto sampleRecords = [](const RecordingListener::Events& events) {
    std::vector<uint32_t> sns;
    for (const auto& e : events) {
      if (e.kind == Kind::Bytes && isSampleRecord(e.bytes)) sns.push_back(recordSn(e.bytes));
    }
    return sns;
  };
  ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
    return sampleRecords(events).size() >= kMessages;
  }));
  const auto events = listener->All();
  const std::vector<uint32_t> sns = sampleRecords(events);
  EXPECT_TRUE(std::is_sorted(sns.begin(), sns.end()));
  EXPECT_EQ(std::adjacent_find(sns.begin(), sns.end()), sns.end()) << "a message came twice";

  // Per data message: the decoded call, then the record, both on the
  // Listen thread, never two of one kind in a row.
  std::vector<Kind> order;
  for (const auto& e : events) {
    if (e.kind == Kind::Decoded || e.kind == Kind::Bytes) {
      order.push_back(e.kind);
      EXPECT_EQ(e.port, port);
      EXPECT_EQ(e.thread, events.front().thread);
    }
  }
  ASSERT_EQ(order.size() % 2, 0u);
  for (size_t i = 0; i < order.size(); i += 2) {
    EXPECT_EQ(order[i], Kind::Decoded) << "message " << i / 2;
    EXPECT_EQ(order[i + 1], Kind::Bytes) << "message " << i / 2;
  }
}

// Configurations and commands reach a node on the pipe directly and a node
// behind the gateway through the reliable transport. The library has a
// nonzero address here: outgoing traffic must be keyed by its destination,
// or the routed node's acknowledgements would find no sender waiting.
TEST_F(ConnectionEndToEnd, ConfigurationsAndCommandsReachDirectAndRoutedNodes) {
  constexpr uint32_t kHost = 0x10;
  gateway = std::make_shared<SimulatedGateway>(0xF0, kHost);
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  gateway->AddNode(test::SimulatedNodeSpec(kRoutedNode, true));
  auto settings = test::PipeSettings(port, gateway);
  settings.sourceID = kHost;
  settings.reliableUnrouted = false;
  Open(settings);
  ASSERT_TRUE(NodeValidated(kNode));
  ASSERT_TRUE(NodeValidated(kRoutedNode));

  VelmoraConfig radio;
  radio.AddConfig(std::make_shared<RadioConfig>());
  const VelmoraCommands command(std::make_shared<LoggingGetFirstRequest>());
  // A payload too long for one frame goes through the transport even to the
  // direct node (unreliably, in fragments).
  std::vector<uint8_t> longPayload(600);
  for (size_t i = 0; i < longPayload.size(); ++i) longPayload[i] = static_cast<uint8_t>(i * 7);
  const auto before = gateway->Snapshot().deliveries.size();
  for (const uint32_t node : {kNode, kRoutedNode}) {
    ASSERT_TRUE(ConnectionHandler::WriteConfig(port, radio, node));
    ASSERT_TRUE(ConnectionHandler::WriteCommand(port, command, node));
    ASSERT_TRUE(ConnectionHandler::GetConnection(port)->WritePayload(longPayload, node));
  }

  // Each node got each message once, whole, on its road.
  ASSERT_TRUE(gateway->WaitFor([&](const State& s) {
    return std::count_if(s.deliveries.begin() + static_cast<std::ptrdiff_t>(before),
                         s.deliveries.end(),
                         [&](const auto& d) { return d.payload == longPayload; }) == 2;
  }));
  // The routed node's reliable messages are all acknowledged: none is
  // sent again (a retry would deliver it twice).
  ASSERT_TRUE(gateway->WaitFor([&](const State& s) {
    return s.configsWritten.count(kRoutedNode) && s.configsWritten.at(kRoutedNode).size() == 1;
  }));
  test::DrainIoThread(AsyncThread::Listen);
  const auto state = gateway->Snapshot();
  for (const uint32_t node : {kNode, kRoutedNode}) {
    SCOPED_TRACE(node);
    std::vector<SimulatedGateway::Delivery> got;
    for (size_t i = before; i < state.deliveries.size(); ++i) {
      if (state.deliveries[i].node == node) got.push_back(state.deliveries[i]);
    }
    // (Validation may still be talking to the node meanwhile.)
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [&](const auto& d) { return d.payload == longPayload; }),
              1);
    ASSERT_EQ(state.configsWritten.at(node).size(), 1u);
    EXPECT_TRUE(state.configsWritten.at(node)[0].HasConfig(ConfigType::RadioConfig));
    const auto& commands = state.commands.at(node);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const VelmoraCommands& c) {
                              return c.GetGroup() == VelmoraCommandGroups::Logging &&
                                     c.GetType() == LoggingGetFirst;
                            }),
              1);
    for (const auto& d : got) {
      EXPECT_EQ(d.source, kHost);
      if (node == kRoutedNode) {
        EXPECT_TRUE(d.viaTransport && d.reliable);
      } else {
        EXPECT_EQ(d.viaTransport, d.payload.size() > QDPConnection::kDirectPayloadMax);
        EXPECT_FALSE(d.reliable);
      }
    }
  }
  // One transport handler per node the library sent to (the routed node's
  // received traffic uses the same one).
  EXPECT_EQ(ConnectionHandler::GetConnection(port)->TransportHandlerCount(), 2u);
}

}  // namespace
}  // namespace velmora
