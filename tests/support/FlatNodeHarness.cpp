#include "support/FlatNodeHarness.h"

#include <cstring>
#include <memory>
#include <string>

#include "data/DataBuffer.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/ServiceMessage.h"
#include "data/Utils.h"
#include "io/ConnectionHandler.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingListener.h"
#include "support/PtyGatewayBridge.h"
#include "support/SimulatedGateway.h"

struct FlatNode {
  uint32_t id = 0;
  velmora::test::PseudoTerminal pty;
  velmora::test::SimulatedGateway gateway;
  std::unique_ptr<velmora::test::PtyGatewayBridge> bridge;
  std::shared_ptr<velmora::test::RecordingListener> listener =
      std::make_shared<velmora::test::RecordingListener>();
};

namespace {

using velmora::test::RecordingListener;

size_t SamplesOf(const RecordingListener::Events& events, uint32_t node) {
  size_t n = 0;
  for (const auto& e : events) {
    if (e.kind == RecordingListener::Kind::Decoded && e.node == node && e.samples) {
      n += e.samples->size();
    }
  }
  return n;
}

}  // namespace

extern "C" {

FlatNode* flatNodeStart(uint32_t node, char* path, size_t room) {
  auto* n = new FlatNode;
  n->id = node;
  velmora::test::SimulatedNodeSpec spec(node);
  // What times and scales its accelerometer stream.
  spec.config.AddConfig(std::make_shared<velmora::RadioConfig>());
  spec.config.AddConfig(std::make_shared<velmora::GlobalSamplingConfig>());
  spec.config.AddConfig(std::make_shared<velmora::AccelConfig>());
  n->gateway.AddNode(spec);
  n->bridge = std::make_unique<velmora::test::PtyGatewayBridge>(n->pty, n->gateway);
  n->gateway.Attach(std::shared_ptr<velmora::ExternalConnReader>(
      n->bridge.get(), [](velmora::ExternalConnReader*) {}));
  n->bridge->Start();
  std::snprintf(path, room, "%s", n->pty.SlavePath().c_str());
  // Hears the connection of that name once it opens.
  velmora::ConnectionAddListener(n->listener, velmora::utils::str2wstr(n->pty.SlavePath()));
  return n;
}

bool flatNodeWaitKnown(FlatNode* node) {
  const uint32_t id = node->id;
  const bool known = node->listener->WaitFor([id](const RecordingListener::Events& events) {
    bool version = false, serial = false, config = false;
    for (const auto& e : events) {
      if (e.node != id) continue;
      if (e.kind == RecordingListener::Kind::Service && e.response &&
          e.response->GetGroup() == velmora::ServiceGroup::Device) {
        version = version || e.response->GetType() == 3;
        serial = serial || e.response->GetType() == 2;
      }
      if (e.kind == RecordingListener::Kind::Decoded && e.configs && !e.configs->empty()) {
        config = true;
      }
    }
    return version && serial && config;
  });
  velmora::test::DrainIoThread(velmora::AsyncThread::Listen);
  return known;
}

void flatNodeStream(FlatNode* node, uint32_t messages, uint32_t perMessage) {
  node->gateway.StreamSamples(node->id, 0, perMessage, messages);
}

bool flatNodeWaitSamples(FlatNode* node, uint32_t count) {
  const uint32_t id = node->id;
  const bool arrived = node->listener->WaitFor(
      [&](const RecordingListener::Events& events) { return SamplesOf(events, id) >= count; });
  // Every listener of the message has had it.
  velmora::test::DrainIoThread(velmora::AsyncThread::Listen);
  return arrived;
}

void flatNodeStop(FlatNode* node) {
  velmora::ConnectionRemoveListener(node->listener, velmora::utils::str2wstr(node->pty.SlavePath()));
  node->gateway.Stop();
  node->bridge->Stop();
  delete node;
}

void flatBufferSample(const char* port, uint32_t node, double time, bool timeValid, uint32_t groups,
                      double x, double y, double z, uint32_t adcChannels) {
  velmora::Sample s;
  s.SetTimestamp(time, timeValid);
  if (groups & 1u) s.SetAccelerometer(x, y, z);
  if (groups & 2u) s.SetGyroscope(x, y, z);
  for (uint32_t c = 1; c <= adcChannels; ++c) s.SetAdcValue(c, c * 10.0 + time);
  velmora::DataBuffer::Receive(velmora::utils::str2wstr(port), node, s);
}

void flatDeliverFirmwareReport(uint32_t node, int32_t infoType, bool success, const char* text) {
  velmora::ConnectionHandler::ReceivedServiceResponse(
      L"", node,
      std::make_shared<velmora::RRPProgress>(success, static_cast<velmora::RRPInfoType>(infoType),
                                             velmora::utils::str2wstr(text)));
}

void flatCloseAll(void) { velmora::ConnectionHandler::RemoveAll(); }

}  // extern "C"
