// The node connection end to end: the registry opens an external byte pipe,
// a simulated gateway with its nodes sits at the far end and answers on its
// own thread, and everything runs on the library's real threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/DataBuffer.h"
#include "data/TransformSample.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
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
#include "support/ProcessThreads.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace connection_end_to_end_test {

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
  GeneralProtocolHeader::parse(record, 5, record.size(), headers);
  const auto fep = FindHeader<FrameEncapsulationHeader>(*headers, VelmoraProtocol::FEP);
  return fep ? fep->sn : 0;
}

class ConnectionEndToEnd : public ::testing::Test {
protected:
  void Open(ConnectionSettings settings) {
    ConnectionHandler::AddListener(port, listener);
    ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
    const auto reader = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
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

  // Lets the exchange with the gateway run out while no time passes: the
  // gateway has handled all it was sent and the listener thread has handed on
  // every answer (an answer may bring the next request, so round again until
  // the gateway has had nothing new). False when requests keep coming.
  bool Settled() const {
    constexpr int kRounds = 20;
    auto before = gateway->WaitIdle();
    for (int round = 0; before && round < kRounds; ++round) {
      test::DrainIoThread(AsyncThread::Listen);
      const auto now = gateway->WaitIdle();
      if (!now) return false;
      if (*now == *before) return true;
      before = now;
    }
    return false;
  }
  uint32_t ConfigRequests(uint32_t node) const {
    const State state = gateway->Snapshot();
    const auto it = state.configRequests.find(node);
    return it == state.configRequests.end() ? 0 : it->second;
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

// The node answers every configuration request with its whole set, which
// lacks most types. An answer that brings nothing new is not asked again at
// once: while no time passes the exchange comes to rest, and the repeats
// come one wait (500 ms at least) apart until the missing types are given
// up. A type the node gets later is asked for, and its answer ends the
// validation.
TEST_F(ConnectionEndToEnd, ANodeLackingTypesIsAskedAgainAtTheTimersPaceOnly) {
  test::ManualClock clock;
  gateway->AddNode(test::SimulatedNodeSpec(kNode));  // a radio and a global sampling record
  Open();
  clock.Advance(QDPConnection::kOpenDelay);
  ASSERT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      return e.kind == Kind::Decoded && e.node == kNode && e.configs && !e.configs->empty();
    });
  }));
  ASSERT_TRUE(Settled()) << "configuration requests go on while no time passes";
  // The start-up broadcast, and the node's own request for what it lacks.
  EXPECT_EQ(ConfigRequests(kNode), 2u);
  const int64_t firstRequest = clock.Now().count();

  // Runs the manual time for `span`, the exchange settled at every step;
  // gives the manual time of each configuration request to the node.
  const auto run = [&](std::chrono::milliseconds span) {
    std::vector<int64_t> at;
    uint32_t seen = ConfigRequests(kNode);
    for (const auto end = clock.Now() + span; clock.Now() < end;) {
      clock.Advance(10ms);
      if (!Settled()) {
        ADD_FAILURE() << "requests go on at " << clock.Now().count() << " ms";
        break;
      }
      for (const uint32_t now = ConfigRequests(kNode); seen < now; ++seen) {
        at.push_back(clock.Now().count());
      }
    }
    return at;
  };
  const auto givenUp = [&] {
    const auto sites = log.Sites();
    return std::any_of(sites.begin(), sites.end(), [](const auto& site) {
      return site.function.find("configValidTimeout") != std::string::npos &&
             site.message == "nodeID=5 retries exceeded";
    });
  };
  // Waits of 500 to 1000, then up to 2000 and 4000 ms: all over within 7 s.
  const std::vector<int64_t> repeats = run(10s);
  ASSERT_EQ(repeats.size(), 2u);
  EXPECT_GE(repeats[0] - firstRequest, 500);
  EXPECT_GE(repeats[1] - repeats[0], 500);
  EXPECT_TRUE(givenUp());

  // The node gets an accelerometer record: it is asked for that type again,
  // and its answer brings it; nothing more is asked.
  VelmoraConfig accel;
  accel.AddConfig(std::make_shared<AccelConfig>());
  ASSERT_TRUE(ConnectionHandler::WriteConfig(port, accel, kNode));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(run(10s).size(), 1u);
  const auto transformer = ConnectionHandler::getTransformer(port);
  ASSERT_TRUE(transformer);
  EXPECT_TRUE(transformer->getConfiguration(kNode).HasConfig(ConfigType::AccelConfig));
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
  // Taken where no message is half delivered: a configuration the node
  // sends at the connection's asking may come in as the stream ends, and a
  // look between its two calls would see one of them alone.
  const auto halves = [](const RecordingListener::Events& events) {
    return std::count_if(events.begin(), events.end(),
                         [](const auto& e) { return e.kind == Kind::Decoded; }) -
           std::count_if(events.begin(), events.end(),
                         [](const auto& e) { return e.kind == Kind::Bytes; });
  };
  RecordingListener::Events events;
  ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& seen) {
    if (sampleRecords(seen).size() < kMessages || halves(seen) != 0) return false;
    events = seen;
    return true;
  }));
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

// The samples of streamed messages are cut, scaled by the node's own
// accelerometer record and timed before they reach the listeners and the
// sample buffer; a sample message the decoder refuses brings no values.
TEST_F(ConnectionEndToEnd, StreamedSamplesAreDecodedScaledAndTimed) {
  test::SimulatedNodeSpec spec(kNode);
  auto accel = std::make_shared<AccelConfig>();
  const double factor = accel->GetRangeFactor();
  spec.config.AddConfig(std::make_shared<RadioConfig>());
  spec.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  spec.config.AddConfig(accel);
  gateway->AddNode(spec);
  Open();
  ASSERT_TRUE(NodeValidated(kNode));
  const auto transformer = ConnectionHandler::getTransformer(port);
  ASSERT_TRUE(transformer);
  ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events&) {
    return transformer->getConfiguration(kNode).HasConfig(ConfigType::AccelConfig);
  }));

  // 9 bytes of samples: not a whole number of 6-byte accelerometer samples.
  gateway->SendData(kNode, {11, 0x02, 0, 1, 0, 2, 0, 3, 4, 5, 6});
  constexpr uint32_t kMessages = 10;
  constexpr uint32_t kPerMessage = 4;
  gateway->StreamSamples(kNode, 0, kPerMessage, kMessages);

  const auto decoded = [](const RecordingListener::Events& events) {
    std::vector<Sample> out;
    for (const auto& e : events) {
      if (e.kind != Kind::Decoded || !e.samples) continue;
      for (const Sample& s : *e.samples) {
        if (s.hasAccelerometer) out.push_back(s);
      }
    }
    return out;
  };
  ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
    return decoded(events).size() >= kMessages * kPerMessage;
  }));
  const std::vector<Sample> samples = decoded(listener->All());
  // The refused message adds no sample with values: only the stream's.
  ASSERT_EQ(samples.size(), kMessages * kPerMessage);
  const TimingInfo timing = transformer->getTimingInfo(kNode);
  ASSERT_FALSE(timing.addFrameToSn);
  const double period = 1.0 / timing.rate;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    SCOPED_TRACE(i);
    // x carries the message's sequence number, y the sample's place in it.
    EXPECT_NE(s.seqNr, 0u);
    EXPECT_DOUBLE_EQ(s.accelerometer.x, (s.seqNr & 0x7FFF) * factor);
    EXPECT_DOUBLE_EQ(s.accelerometer.y, static_cast<double>(i % kPerMessage) * factor);
    EXPECT_DOUBLE_EQ(s.accelerometer.z, 0.0);
    EXPECT_EQ(s.index, i % kPerMessage);
    // Timed by the node's timing: valid, one sampling period apart within
    // a message, and a message starts where its sequence number lies (the
    // first message may be the tail of a frame and starts later). The
    // simulated node numbers all its data messages, so early sequence
    // numbers lie at time 0: a time of 0 alone says nothing.
    EXPECT_TRUE(s.timeValid);
    if (i % kPerMessage == 0 && i > 0) {
      uint32_t spm = kPerMessage;
      EXPECT_NEAR(s.timestamp,
                  TransformSample::snToTime(s.seqNr, timing, spm) + timing.sampleOffset, 1e-9);
    }
    if (i % kPerMessage != 0) {
      EXPECT_NEAR(s.timestamp - samples[i - 1].timestamp, period, 1e-9);
      EXPECT_EQ(s.seqNr, samples[i - 1].seqNr);
    } else if (i > 0) {
      EXPECT_GT(s.seqNr, samples[i - 1].seqNr);
    }
  }

  // The sample buffer holds the same decoded values, in the same order.
  test::DrainIoThread(AsyncThread::Listen);
  std::vector<Sample> buffered;
  for (const Sample& s : DataBuffer::GetSamples(port, kNode, 1000, false)) {
    if (s.hasAccelerometer) buffered.push_back(s);
  }
  ASSERT_EQ(buffered.size(), samples.size());
  for (size_t i = 0; i < buffered.size(); ++i) {
    EXPECT_EQ(buffered[i].seqNr, samples[i].seqNr);
    EXPECT_DOUBLE_EQ(buffered[i].accelerometer.x, samples[i].accelerometer.x);
    EXPECT_DOUBLE_EQ(buffered[i].accelerometer.y, samples[i].accelerometer.y);
    EXPECT_DOUBLE_EQ(buffered[i].timestamp, samples[i].timestamp);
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

// One node or forty behind one gateway, each streaming through the reliable
// transport: each has its transport handler in the library, yet the process
// has the same threads, since every handler ticks on the "Serial" thread.
TEST_F(ConnectionEndToEnd, ThreadsStayTheSameFromOneToFortyRoutedNodesStreamingReliably) {
  constexpr uint32_t kFirstNode = 20;
  constexpr uint32_t kMessages = 25;
  size_t withOne = 0;
  for (const uint32_t nodes : {1u, 40u}) {
    SCOPED_TRACE(nodes);
    gateway = std::make_shared<SimulatedGateway>();
    for (uint32_t n = 0; n < nodes; ++n) {
      gateway->AddNode(test::SimulatedNodeSpec(kFirstNode + n, true));
    }
    Open();
    for (uint32_t n = 0; n < nodes; ++n) gateway->StreamSamples(kFirstNode + n, 800, 4, kMessages);
    // The library acknowledged every node's stream through that node's
    // transport handler (validation replies are acknowledged too).
    ASSERT_TRUE(gateway->WaitFor([&](const State& s) {
      for (uint32_t n = 0; n < nodes; ++n) {
        const auto it = s.acksFromHost.find(kFirstNode + n);
        if (it == s.acksFromHost.end() || it->second < kMessages) return false;
      }
      return true;
    }));
    EXPECT_EQ(ConnectionHandler::GetConnection(port)->TransportHandlerCount(), nodes);
    if (nodes == 1) {
      withOne = test::ThreadNames().size();
    } else {
      EXPECT_TRUE(test::ThreadsFallTo(withOne)) << test::ThreadNames().size() << " threads with "
                                                << nodes << " nodes, " << withOne << " with one";
    }
    // The figure itself, for the report (--gtest_output=xml).
    RecordProperty("threads_with_" + std::to_string(nodes) + "_nodes",
                   static_cast<int>(test::ThreadNames().size()));
    EXPECT_TRUE(ConnectionHandler::RemoveAll());
    gateway->Stop();
  }
}

}  // namespace connection_end_to_end_test
}  // namespace velmora
