#include "support/FlatNodeHarness.h"

#include <cstring>
#include <memory>
#include <string>

#include "data/DataBuffer.h"
#include "data/ServiceMessage.h"
#include "data/Utils.h"
#include "io/ConnectionHandler.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/SimulatedGateway.h"

struct FlatNode {
  uint32_t id = 0;
  velmora::test::PseudoTerminal pty;
  velmora::test::SimulatedGateway gateway;
  std::unique_ptr<velmora::test::PtyGatewayBridge> bridge;
};

extern "C" {

FlatNode* flatNodeStart(uint32_t node, char* path, size_t room) {
  auto* n = new FlatNode;
  n->id = node;
  n->gateway.AddNode(velmora::test::SimulatedNodeSpec(node));
  n->bridge = std::make_unique<velmora::test::PtyGatewayBridge>(n->pty, n->gateway);
  n->bridge->Start();
  std::snprintf(path, room, "%s", n->pty.SlavePath().c_str());
  return n;
}

void flatNodeStop(FlatNode* node) {
  node->bridge->Stop();
  node->gateway.Stop();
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
