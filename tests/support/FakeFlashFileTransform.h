#pragma once
// A data source for the native-log record parser that records what the
// parser teaches it (frame-counter flags, bias tables, what its listener
// hears) and the payload ranges it is asked to decode. Its payload decoder is
// a stand-in for the data protocol's: it walks the length-prefixed
// sub-messages of the range and reads configuration messages as
// configuration containers, so a parsed log still teaches configurations.
// Any range outside the record aborts, so a test run and a fuzzer both stop.
// Header-only and free of the test framework, so a fuzz target can use it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/FlashFileTransform.h"
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/StreamListener.h"

namespace velmora::test {

// What the parser tells the source's listener: configurations and service
// responses.
class ParserListener : public StreamListener {
public:
  struct Configs {
    std::wstring port;
    uint32_t node;
    size_t count;
    bool samplesGiven;
    bool commandsGiven;
  };
  struct Response {
    std::wstring port;
    uint32_t node;
    std::shared_ptr<ServiceResponse> response;
  };

  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override {
    configCalls.push_back(
        {port, node, configs ? configs->size() : 0, samples != nullptr, commands != nullptr});
  }
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) const override {
    responses.push_back({port, node, std::move(response)});
  }

  mutable std::vector<Configs> configCalls;
  mutable std::vector<Response> responses;
};

class FakeFlashFileTransform : public FlashFileTransform {
public:
  struct DataCall {
    size_t start;
    size_t end;
    bool fromHeaders;
    uint32_t node;  // as the origin tells them
    uint32_t sn;
    bool operator==(const DataCall&) const = default;
  };

  std::wstring getName() const override { return name; }
  void setFrameCounter(uint32_t node, bool frameCounter) override {
    frameCounterChanges.push_back({node, frameCounter});
  }
  std::wstring getGyroBiasTable(uint32_t node) const override {
    const auto it = tables.find(node);
    return it == tables.end() ? L"" : it->second;
  }
  void setGyroBiasTable(uint32_t node, const std::wstring& table) override { tables[node] = table; }
  std::shared_ptr<const StreamListener> getListener() const override { return listener; }

  size_t parseData(std::span<const uint8_t> record, size_t start, size_t end,
                   const MessageOrigin& origin, std::vector<Sample>&,
                   std::vector<VelmoraConfig>& configs, std::vector<VelmoraCommands>&) override {
    dataCalls.push_back({start, end, origin.received, origin.node, origin.sn});
    return Walk(record, start, end, configs);
  }

  std::wstring name = L"log:test.vmlog";
  std::shared_ptr<ParserListener> listener = std::make_shared<ParserListener>();
  std::vector<std::pair<uint32_t, bool>> frameCounterChanges;
  std::map<uint32_t, std::wstring> tables;
  std::vector<DataCall> dataCalls;

private:
  static size_t Walk(std::span<const uint8_t> record, size_t start, size_t end,
                     std::vector<VelmoraConfig>& configs) {
    if (start > end || end > record.size()) {
      std::fprintf(stderr, "payload range [%zu, %zu) outside a record of %zu bytes\n", start, end,
                   record.size());
      std::abort();
    }
    size_t pos = start;
    while (pos < end) {
      size_t length = record[pos] == 0 ? end - pos : record[pos];
      if (length < 2 || length > end - pos) break;
      if ((record[pos + 1] & 0xC0) == 0x80) {
        VelmoraConfig config(record.data() + pos, static_cast<uint32_t>(length), 5);
        if (config.HasConfigs()) configs.push_back(config);
      }
      pos += length;
    }
    return pos;
  }
};

}  // namespace velmora::test
