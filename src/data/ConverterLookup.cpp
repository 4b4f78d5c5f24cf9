/*
 * Answers questions about a conversion's source by forwarding them to the converter's transformer,
 * fetched anew for each call. When the converter or its transformer is gone, the caller gets a
 * neutral value instead of an error: an empty or default result, -1 or no timestamp. Custom
 * channels and the running state are answered without the transformer.
 */
#include "data/ConverterLookup.h"

#include "data/BinaryConverter.h"
#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"

namespace velmora {

ConverterLookup::ConverterLookup(std::weak_ptr<BinaryConverter> converter)
    : converter_(std::move(converter)) {}

// Locking keeps the converter alive during the call, and the returned shared pointer keeps the
// transformer alive while the caller uses it.
std::shared_ptr<TransformSample> ConverterLookup::Transformer() const {
  const auto c = converter_.lock();
  return c ? c->getTransformer() : nullptr;
}

std::vector<uint32_t> ConverterLookup::GetNodeIDs(const std::wstring&) const {
  const auto t = Transformer();
  return t ? t->getNodeIDs() : std::vector<uint32_t>{};
}

VelmoraConfig ConverterLookup::GetConfiguration(const std::wstring&, uint32_t node) const {
  const auto t = Transformer();
  return t ? t->getConfiguration(node) : VelmoraConfig{};
}

DeviceInfo ConverterLookup::GetDeviceInfo(const std::wstring&, uint32_t node) const {
  const auto t = Transformer();
  return t ? t->getDeviceInfo(node) : DeviceInfo{};
}

// Needs only the serial number, so it still answers after the converter is gone.
std::map<uint32_t, Channel> ConverterLookup::GetCustomChannels(uint64_t serialNr) const {
  return TransformSample::getCustomChannels(serialNr);
}

double ConverterLookup::GetSamplingFrequency(const std::wstring&, uint32_t node, ConfigType type,
                                             int32_t instance, int32_t instanceBit) const {
  const auto t = Transformer();
  // The sensor ID goes on as unsigned; the instance stays signed because -1 means any.
  return t ? t->getSamplingFrequency(node, type, static_cast<uint32_t>(instance), instanceBit)
           : -1.0;
}

bool ConverterLookup::ConvertFileIsActive(const std::wstring&) const {
  const auto c = converter_.lock();
  return c && c->IsActive();
}

std::optional<double> ConverterLookup::GetLatestTimestamp(const std::wstring&) const {
  const auto t = Transformer();
  return t ? std::optional<double>(t->getLatestTimestamp()) : std::nullopt;
}

std::wstring ConverterLookup::FindGyroBiasTable(const std::wstring&, uint32_t node) const {
  const auto t = Transformer();
  return t ? t->getGyroBiasTable(node) : std::wstring{};
}

}  // namespace velmora
