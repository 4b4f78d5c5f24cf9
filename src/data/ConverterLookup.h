#pragma once
// What the writers of a conversion ask about its source: every lookup a live
// source answers (nodes, configurations, identities, custom channel layouts,
// sampling rates, whether the conversion runs, the latest sample time) and
// the gyroscope bias tables the log carries. The converter's transformer of
// the running pass answers, as the facade would for the conversion's name,
// but without the conversion registry, whose lock a stopping RemoveAll holds
// while it waits for the worker that asks.

#include <memory>

#include "dll/LogColumnsSource.h"
#include "io/logger/GyroBiasTableSource.h"

namespace velmora {

class BinaryConverter;
class TransformSample;

class ConverterLookup : public LogColumnsSource, public GyroBiasTableSource {
public:
  // The source names passed to the lookups are not looked at: every answer
  // is the converter's.
  explicit ConverterLookup(std::weak_ptr<BinaryConverter> converter);

  std::vector<uint32_t> GetNodeIDs(const std::wstring& port) const override;
  VelmoraConfig GetConfiguration(const std::wstring& port, uint32_t node) const override;
  DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) const override;
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t serialNr) const override;
  // `instance` is the sensor ID (or group index), `instanceBit` the
  // instance (-1 any), as the transformer takes them.
  double GetSamplingFrequency(const std::wstring& port, uint32_t node, ConfigType type,
                              int32_t instance, int32_t instanceBit) const override;
  bool ConvertFileIsActive(const std::wstring& port) const override;
  std::optional<double> GetLatestTimestamp(const std::wstring& port) const override;
  std::wstring FindGyroBiasTable(const std::wstring& source, uint32_t node) const override;

private:
  // The transformer of the running pass; none before the first and after
  // the end, and none once the converter is gone.
  std::shared_ptr<TransformSample> Transformer() const;

  std::weak_ptr<BinaryConverter> converter_;
};

}  // namespace velmora
