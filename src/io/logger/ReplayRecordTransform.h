#pragma once
// What the record parser needs of a replay's source (FlashFileTransform),
// answered by the replay's TransformSample: its name, frame-counter flags,
// gyroscope bias tables and listener. Data payloads are walked by the data
// payload's sub-message walk: configuration and command messages become
// configuration sets and command containers. Sample messages have no
// decoder in the library yet; each payload that holds some is logged at
// threshold 1 with the number of sample messages left undecoded.

#include <memory>

#include "data/FlashFileTransform.h"

namespace velmora {

class TransformSample;

class ReplayRecordTransform : public FlashFileTransform {
public:
  explicit ReplayRecordTransform(std::shared_ptr<TransformSample> transformer);

  std::wstring getName() const override;
  void setFrameCounter(uint32_t node, bool frameCounter) override;
  std::wstring getGyroBiasTable(uint32_t node) const override;
  void setGyroBiasTable(uint32_t node, const std::wstring& table) override;
  std::shared_ptr<const StreamListener> getListener() const override;
  size_t parseData(std::span<const uint8_t> record, size_t start, size_t end, uint32_t node,
                   uint32_t sn, std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs,
                   std::vector<VelmoraCommands>& commands) override;
  size_t parseData(std::span<const uint8_t> record, size_t start, size_t end,
                   const HeaderMap& headers, std::vector<Sample>& samples,
                   std::vector<VelmoraConfig>& configs,
                   std::vector<VelmoraCommands>& commands) override;

private:
  size_t walk(std::span<const uint8_t> record, size_t start, size_t end, uint32_t node,
              std::vector<VelmoraConfig>& configs, std::vector<VelmoraCommands>& commands);

  std::shared_ptr<TransformSample> transformer;
};

}  // namespace velmora
