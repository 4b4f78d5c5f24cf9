#include "data/LogSourceTransform.h"

#include <algorithm>

#include "data/LogDecoding.h"
#include "data/TransformListener.h"
#include "data/TransformSample.h"

namespace velmora {

LogSourceTransform::LogSourceTransform(std::shared_ptr<TransformSample> transformer,
                                       std::shared_ptr<const LogDecoding> decoding)
    : transformer_(std::move(transformer)), decoding_(std::move(decoding)) {}

std::wstring LogSourceTransform::getName() const { return transformer_->getName(); }

void LogSourceTransform::setFrameCounter(uint32_t node, bool frameCounter) {
  transformer_->setFrameCounter(node, frameCounter);
}

std::wstring LogSourceTransform::getGyroBiasTable(uint32_t node) const {
  return transformer_->getGyroBiasTable(node);
}

void LogSourceTransform::setGyroBiasTable(uint32_t node, const std::wstring& table) {
  transformer_->setGyroBiasTable(node, table);
}

std::shared_ptr<const StreamListener> LogSourceTransform::getListener() const {
  return transformer_->getListener();
}

// A decoder that claims more than the range would make the parser read past
// the record, so its answer is held to the range.
size_t LogSourceTransform::parseData(std::span<const uint8_t> record, size_t start, size_t end,
                                     const MessageOrigin& origin, std::vector<Sample>& samples,
                                     std::vector<VelmoraConfig>& configs,
                                     std::vector<VelmoraCommands>& commands) {
  const size_t next =
      decoding_->parseData(*transformer_, record, start, end, origin, samples, configs, commands);
  return std::clamp(next, start, end);
}

}  // namespace velmora
