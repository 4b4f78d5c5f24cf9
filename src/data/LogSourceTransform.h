#pragma once
// A file source's transformer as the record parser sees it: the parser's
// questions go to the source's TransformSample, the payloads to the current
// log decoding. Conversions and merges make one per transformer.

#include <memory>

#include "data/FlashFileTransform.h"

namespace velmora {

class TransformSample;
class LogDecoding;

class LogSourceTransform : public FlashFileTransform {
public:
  LogSourceTransform(std::shared_ptr<TransformSample> transformer,
                     std::shared_ptr<const LogDecoding> decoding);

  std::wstring getName() const override;
  void setFrameCounter(uint32_t node, bool frameCounter) override;
  std::wstring getGyroBiasTable(uint32_t node) const override;
  void setGyroBiasTable(uint32_t node, const std::wstring& table) override;
  std::shared_ptr<const StreamListener> getListener() const override;
  size_t parseData(std::span<const uint8_t> record, size_t start, size_t end,
                   const MessageOrigin& origin, std::vector<Sample>& samples,
                   std::vector<VelmoraConfig>& configs,
                   std::vector<VelmoraCommands>& commands) override;

  TransformSample& transformer() const { return *transformer_; }
  const LogDecoding& decoding() const { return *decoding_; }

private:
  std::shared_ptr<TransformSample> transformer_;
  std::shared_ptr<const LogDecoding> decoding_;
};

}  // namespace velmora
