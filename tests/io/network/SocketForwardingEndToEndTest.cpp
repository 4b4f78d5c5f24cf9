// End to end: a simulated gateway streams a node's samples into a node
// connection of the registry, and a forwarding link registered for all ports
// hands them to a TCP peer as sample lines, the same rows a recording
// listener beside it gets, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "NetworkTestKit.h"
#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/logger/CSVLogWriter.h"
#include "io/network/SocketConnection.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace socket_forwarding_end_to_end_test {

using test::RecordingListener;
using Kind = RecordingListener::Kind;

constexpr uint32_t kNode = 5;

std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(static_cast<uint32_t>(c) & 0xFF);
  return out;
}

TEST(SocketForwardingEndToEnd, ANodesSamplesReachATcpPeerAsLines) {
  test::IoThreadsGuard threads;
  auto gateway = std::make_shared<test::SimulatedGateway>();
  auto recorder = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
  test::PeerTracker peers;
  const std::wstring port = L"pipe";

  auto link = SocketConnection::Create(SocketSettings(L"", test::FreePort(), MessageType::Text, 0),
                                       StreamFilter(SamplingType::All, false, false, true, false));
  test::LoopbackPeer peer(link->GetListeningPort());
  ASSERT_TRUE(peers.WaitForPeer(0));
  ConnectionHandler::AddListener(L"", link);
  ConnectionHandler::AddListener(port, recorder);

  test::SimulatedNodeSpec spec(kNode);
  spec.config.AddConfig(std::make_shared<RadioConfig>());
  spec.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  spec.config.AddConfig(std::make_shared<AccelConfig>());
  gateway->AddNode(spec);
  ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(port, gateway)));
  gateway->Attach(ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader);

  // The link's state line for the opened source comes first.
  const auto first = peer.ReadLine();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rfind("pipe:state=open,feedback=", 0), 0u) << *first;

  // Samples are timed once the node's configuration is known.
  const auto transformer = ConnectionHandler::getTransformer(port);
  ASSERT_TRUE(transformer);
  const bool configured = recorder->WaitFor([&](const RecordingListener::Events&) {
    return transformer->getConfiguration(kNode).HasConfig(ConfigType::AccelConfig);
  });
  ASSERT_TRUE(configured);
  // And its identity (version and serial number) has been answered.
  ASSERT_TRUE(recorder->WaitFor([](const RecordingListener::Events& events) {
    const auto has = [&](uint8_t type) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        return e.kind == Kind::Service && e.node == kNode && e.response &&
               e.response->GetGroup() == ServiceGroup::Device && e.response->GetType() == type;
      });
    };
    return has(2) && has(3);
  }));
  test::DrainIoThread(AsyncThread::Listen);

  constexpr size_t kSamples = 40;
  gateway->StreamSamples(kNode, 0, 4, kSamples / 4);
  // The link names the node by the identity its source answered.
  const DeviceInfo identity = transformer->getDeviceInfo(kNode);
  EXPECT_NE(identity.GetAddressingID(), 0u);
  std::vector<std::string> expected;
  ASSERT_TRUE(recorder->WaitFor([&](const RecordingListener::Events& events) {
    expected.clear();
    for (const auto& e : events) {
      if (e.kind != Kind::Decoded || !e.samples) continue;
      for (const Sample& s : *e.samples) {
        if (!s.timeValid) continue;
        expected.push_back("sample:pipe:" +
                           narrow(CSVLogWriter::SampleToString(
                               identity, s, SocketConnection::ColumnsFor(SamplingType::All))));
      }
    }
    return expected.size() >= kSamples;
  }));
  for (const auto& line : expected) {
    auto got = peer.ReadLine();
    // Other state lines (the node's validation) may come between.
    while (got && got->rfind("pipe:state=", 0) == 0) got = peer.ReadLine();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, line);
  }
  ConnectionHandler::RemoveListener(L"", link);
  ConnectionHandler::RemoveListener(port, recorder);
  link->Stop(true);
}

}  // namespace socket_forwarding_end_to_end_test
}  // namespace velmora
