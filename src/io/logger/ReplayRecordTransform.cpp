#include "io/logger/ReplayRecordTransform.h"

#include "data/SensorInfo.h"
#include "data/TransformListener.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/DataPayload.h"

namespace velmora {

ReplayRecordTransform::ReplayRecordTransform(std::shared_ptr<TransformSample> transformer_)
    : transformer(std::move(transformer_)) {}

std::wstring ReplayRecordTransform::getName() const { return transformer->getName(); }

void ReplayRecordTransform::setFrameCounter(uint32_t node, bool frameCounter) {
  transformer->setFrameCounter(node, frameCounter);
}

std::wstring ReplayRecordTransform::getGyroBiasTable(uint32_t node) const {
  return transformer->getGyroBiasTable(node);
}

void ReplayRecordTransform::setGyroBiasTable(uint32_t node, const std::wstring& table) {
  transformer->setGyroBiasTable(node, table);
}

std::shared_ptr<const StreamListener> ReplayRecordTransform::getListener() const {
  return transformer->getListener();
}

size_t ReplayRecordTransform::parseData(std::span<const uint8_t> record, size_t start, size_t end,
                                        uint32_t node, uint32_t, std::vector<Sample>&,
                                        std::vector<VelmoraConfig>& configs,
                                        std::vector<VelmoraCommands>& commands) {
  return walk(record, start, end, node, configs, commands);
}

size_t ReplayRecordTransform::parseData(std::span<const uint8_t> record, size_t start, size_t end,
                                        const HeaderMap& headers, std::vector<Sample>&,
                                        std::vector<VelmoraConfig>& configs,
                                        std::vector<VelmoraCommands>& commands) {
  const auto addressing = FindHeader<AddressingProtocolHeader>(headers, VelmoraProtocol::AP);
  return walk(record, start, end, addressing ? addressing->source : 0, configs, commands);
}

size_t ReplayRecordTransform::walk(std::span<const uint8_t> record, size_t start, size_t end,
                                   uint32_t node, std::vector<VelmoraConfig>& configs,
                                   std::vector<VelmoraCommands>& commands) {
  if (start > end || end > record.size()) {
    return end;
  }
  const std::vector<uint8_t> payload(record.begin(), record.end());
  size_t undecoded = 0;
  const size_t stop = DataPayload::Walk(
      payload, start, end, node, [&undecoded](size_t, size_t) { ++undecoded; }, configs, commands);
  if (undecoded != 0) {
    // Without a sample decoder the samples of this payload are not replayed;
    // say so rather than drop them unseen.
    VM_LOG(1, "node " << node << ": " << undecoded << " sample message(s) not decoded");
  }
  return stop;
}

}  // namespace velmora
