#include "support/FlatNodeHarness.h"

#include <cstring>
#include <memory>
#include <string>

#include "data/DataBuffer.h"
#include "data/ServiceMessage.h"
#include "data/Utils.h"
#include "data/config/AccelConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/ZuvoDAQSettings.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"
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

FlatNode* StartWith(const velmora::test::SimulatedNodeSpec& spec, char* path, size_t room) {
  auto* n = new FlatNode;
  n->id = spec.id;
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

const velmora::SingleAxisConfig* ChannelOf(const velmora::VelmoraConfig& set) {
  const auto block = std::dynamic_pointer_cast<velmora::GenericSensorConfig>(
      set.GetConfig(velmora::ConfigType::SingleAxisConfig));
  if (!block || block->axisConfigs.empty()) return nullptr;
  return dynamic_cast<const velmora::SingleAxisConfig*>(block->axisConfigs[0].get());
}

const velmora::OtherAxisConfig* PowerOf(const velmora::VelmoraConfig& set) {
  const auto block = std::dynamic_pointer_cast<velmora::GenericSensorConfig>(
      set.GetConfig(velmora::ConfigType::OtherAxisConfig));
  if (!block || block->axisConfigs.empty()) return nullptr;
  return dynamic_cast<const velmora::OtherAxisConfig*>(block->axisConfigs[0].get());
}

template <class Item>
std::shared_ptr<Item> ItemIn(const velmora::ZuvoDAQSettings& settings) {
  for (const auto& item : settings.channelConfigs) {
    if (auto typed = std::dynamic_pointer_cast<Item>(item)) return typed;
  }
  return nullptr;
}

}  // namespace

extern "C" {

FlatNode* flatNodeStart(uint32_t node, char* path, size_t room) {
  velmora::test::SimulatedNodeSpec spec(node);
  // What times and scales its accelerometer stream.
  spec.config.AddConfig(std::make_shared<velmora::RadioConfig>());
  spec.config.AddConfig(std::make_shared<velmora::GlobalSamplingConfig>());
  spec.config.AddConfig(std::make_shared<velmora::AccelConfig>());
  return StartWith(spec, path, room);
}

FlatNode* flatDaqNodeStart(uint32_t node, bool withPower, char* path, size_t room) {
  using namespace velmora;
  test::SimulatedNodeSpec spec(node);
  spec.config.AddConfig(std::make_shared<RadioConfig>());
  spec.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  spec.config.AddConfig(test::axisBlock(ConfigType::SingleAxisConfig, {test::zuvoInput(0x01)}));
  auto power = std::make_shared<OtherAxisConfig>(0, 1, 0);
  auto supplies = std::make_shared<PowerManagementSettings>();
  for (uint8_t instance : {0, 1}) {
    auto bipolar = std::make_shared<PowerManagementConfigBiPolar>();
    bipolar->instance = instance;
    bipolar->posOutputVoltage = 1;
    bipolar->negOutputVoltage = -1;
    supplies->powerConfigs.push_back(bipolar);
  }
  power->specificSensorSettings = supplies;
  auto others = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  others->axisConfigs.push_back(power);
  if (withPower) spec.config.AddConfig(others);
  return StartWith(spec, path, room);
}

uint32_t flatNodeSetsWritten(FlatNode* node) {
  const auto state = node->gateway.Snapshot();
  const auto it = state.configsWritten.find(node->id);
  return it == state.configsWritten.end() ? 0u : static_cast<uint32_t>(it->second.size());
}

bool flatDaqNodeWrites(FlatNode* node, uint32_t sets, FlatDaqWrite* out) {
  using namespace velmora;
  const uint32_t id = node->id;
  const bool arrived = node->gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
    const auto it = state.configsWritten.find(id);
    return it != state.configsWritten.end() && it->second.size() >= sets;
  });
  if (!arrived) return false;
  *out = FlatDaqWrite{};
  const auto written = node->gateway.Snapshot().configsWritten.at(id);
  out->sets = static_cast<uint32_t>(written.size());
  for (const auto& set : written) {
    if (const auto* channel = ChannelOf(set)) {
      out->enableSampling = channel->enableSampling;
      out->instanceMask = channel->instanceMask;
      const auto items =
          std::dynamic_pointer_cast<ZuvoDAQSettings>(channel->specificSensorSettings);
      if (!items) continue;
      if (auto input = ItemIn<ZuvoDAQChannelConfigInputStage>(*items)) {
        out->selectACDC = input->selectACDC;
        out->activeFrontEnd = input->activeFrontEndSelect;
      }
      if (auto sehv = ItemIn<ZuvoDAQChannelConfigSEHVFrontEnd>(*items)) {
        out->enable200InputImp = sehv->enable200InputImp;
      }
      if (auto source = ItemIn<ZuvoDAQChannelConfigCurrentSource>(*items)) {
        out->currentSourceOn = source->enableCurrentSource;
        out->current = source->current;
      }
      if (auto gain = ItemIn<ZuvoDAQChannelConfigHardwareGain>(*items)) out->gain = gain->gain;
      if (auto bias = ItemIn<ZuvoDAQChannelConfigHardwareBias>(*items)) out->bias = bias->bias;
    }
    if (const auto* power = PowerOf(set)) {
      const auto supplies =
          std::dynamic_pointer_cast<PowerManagementSettings>(power->specificSensorSettings);
      if (!supplies) continue;
      for (const auto& item : supplies->powerConfigs) {
        auto bipolar = std::dynamic_pointer_cast<PowerManagementConfigBiPolar>(item);
        if (!bipolar) continue;
        (bipolar->instance == 0 ? out->supply0Pos : out->supply1Pos) = bipolar->posOutputVoltage;
        (bipolar->instance == 0 ? out->supply0Neg : out->supply1Neg) = bipolar->negOutputVoltage;
      }
    }
  }
  return true;
}

bool flatNodeWaitKnown(FlatNode* node) {
  const uint32_t id = node->id;
  const bool known = node->listener->WaitFor([id](const RecordingListener::Events& events) {
    bool version = false, serial = false, config = false, status = false;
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
      if (e.kind == RecordingListener::Kind::Decoded && e.commands) {
        for (const auto& c : *e.commands) {
          status = status || (c.GetIsResponse() && c.GetType() == 8 &&
                              c.GetGroup() == velmora::VelmoraCommandGroups::Service);
        }
      }
    }
    return version && serial && config && status;
  });
  velmora::test::DrainIoThread(velmora::AsyncThread::Listen);
  return known;
}

void flatNodeStream(FlatNode* node, uint32_t messages, uint32_t perMessage) {
  node->gateway.StreamSamples(node->id, 0, perMessage, messages);
}

void flatNodeStreamAt(FlatNode* node, double samplesPerSecond, uint32_t messages,
                      uint32_t perMessage) {
  node->gateway.StreamSamples(node->id, samplesPerSecond, perMessage, messages);
}

bool flatNodeWaitAsked(FlatNode* node) {
  const uint32_t id = node->id;
  // The gateway sees the requests, wherever the connection runs.
  return node->gateway.WaitFor([id](const velmora::test::SimulatedGateway::State& state) {
    const auto it = state.configRequests.find(id);
    return it != state.configRequests.end() && it->second > 0;
  });
}

void flatNodeSendStatusResponses(FlatNode* node, uint32_t count, uint8_t b0, uint8_t b1,
                                 uint8_t b2) {
  // A command container: length, the response flags with the Service group,
  // the type, the status bytes.
  const std::vector<uint8_t> response{6, 0xE1, 8, b0, b1, b2};
  for (uint32_t i = 0; i < count; ++i) node->gateway.SendData(node->id, response);
}

bool flatNodeWaitStatusResponses(FlatNode* node, uint32_t count) {
  const uint32_t id = node->id;
  const bool arrived = node->listener->WaitFor([&](const RecordingListener::Events& events) {
    size_t n = 0;
    for (const auto& e : events) {
      if (e.kind != RecordingListener::Kind::Decoded || e.node != id || !e.commands) continue;
      for (const auto& c : *e.commands) {
        n += c.GetIsResponse() && c.GetType() == 8 &&
             c.GetGroup() == velmora::VelmoraCommandGroups::Service;
      }
    }
    return n >= count;
  });
  velmora::test::DrainIoThread(velmora::AsyncThread::Listen);
  return arrived;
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
  velmora::ConnectionRemoveListener(node->listener,
                                    velmora::utils::str2wstr(node->pty.SlavePath()));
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

uint32_t flatListenersForAllPorts(void) {
  // A name no connection or waiting listener uses: only those for all ports.
  return static_cast<uint32_t>(
      velmora::ConnectionHandler::TakeListeners(L"flat-harness-no-such-port").size());
}

void flatCloseAll(void) { velmora::ConnectionHandler::RemoveAll(); }

}  // extern "C"
