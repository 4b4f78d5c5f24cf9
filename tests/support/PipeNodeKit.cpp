#include "support/PipeNodeKit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/config/GlobalSamplingConfig.h"
#include "io/ConnectionHandler.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

std::shared_ptr<ExternalConnReader> AttachGateway(const std::wstring& port,
                                                  SimulatedGateway& gateway,
                                                  const RecordingListener& listener,
                                                  const std::vector<uint32_t>& nodes) {
  auto reader = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
  if (!reader) {
    ADD_FAILURE() << "the connection has no external reader";
    return nullptr;
  }
  gateway.Attach(reader);
  for (const uint32_t node : nodes) {
    const bool known = listener.WaitFor([&](const RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const RecordingListener::Event& e) {
        return e.kind == RecordingListener::Kind::Decoded && e.port == port && e.node == node &&
               e.configs && !e.configs->empty();
      });
    });
    if (!known) {
      ADD_FAILURE() << "node " << node << " stayed unknown";
      return nullptr;
    }
  }
  return reader;
}

VelmoraConfig QuietNodeConfig() {
  VelmoraConfig set = SimulatedGateway::DefaultConfig();
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->transmitEnable = false;
  set.AddConfig(global);
  return set;
}

std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return out;
}

}  // namespace velmora::test
