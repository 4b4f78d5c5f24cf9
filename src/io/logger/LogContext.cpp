#include "io/logger/LogContext.h"

#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

namespace {

// A source that keeps its nodes in a transformer: a connection, a replay or
// a conversion. Every answer is the transformer's at the moment of asking;
// its change count tells a writer when to ask again.
class TransformerContext : public LogContext {
public:
  TransformerContext(std::shared_ptr<TransformSample> transformer, bool conversion)
      : transformer_(std::move(transformer)), conversion_(conversion) {}

  std::vector<uint32_t> NodeIDs() const override { return transformer_->getNodeIDs(); }
  VelmoraConfig Configuration(uint32_t node) const override {
    return transformer_->getConfiguration(node);
  }
  DeviceInfo Device(uint32_t node) const override { return transformer_->getDeviceInfo(node); }
  std::map<uint32_t, Channel> CustomChannels(uint64_t serialNr) const override {
    return TransformSample::getCustomChannels(serialNr);
  }
  // A conversion carries the bias tables of the configuration records it
  // read; a live node sends none.
  std::wstring GyroBiasTable(uint32_t node) const override {
    return conversion_ ? transformer_->getGyroBiasTable(node) : std::wstring();
  }
  double SamplingFrequency(uint32_t node) const override {
    return transformer_->getSamplingFrequency(node, ConfigType::GlobalSamplingConfig, 0, -1);
  }
  bool Converting() const override { return conversion_; }
  std::optional<double> LatestTimestamp() const override {
    return transformer_->getLatestTimestamp();
  }
  std::optional<uint64_t> Generation() const override { return transformer_->getChangeCount(); }

private:
  std::shared_ptr<TransformSample> transformer_;
  bool conversion_;
};

}  // namespace

std::map<uint32_t, Channel> LogContext::CustomChannels(uint64_t) const { return {}; }
std::wstring LogContext::GyroBiasTable(uint32_t) const { return {}; }
double LogContext::SamplingFrequency(uint32_t) const { return -1.0; }
bool LogContext::Converting() const { return false; }
std::optional<double> LogContext::LatestTimestamp() const { return std::nullopt; }
std::optional<uint64_t> LogContext::Generation() const { return std::nullopt; }

std::shared_ptr<const LogContext> LogContext::Of(std::shared_ptr<TransformSample> transformer,
                                                 bool conversion) {
  if (!transformer) return nullptr;
  return std::make_shared<TransformerContext>(std::move(transformer), conversion);
}

}  // namespace velmora
