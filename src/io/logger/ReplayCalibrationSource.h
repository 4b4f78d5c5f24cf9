#pragma once
// The calibration's reading of log files through the replay registry: a
// synchronous replay (automatic reading off, type by the file's name), its
// samples by burst, and the configurations and identities its transformer
// has learnt (the replays' source lookup).

#include "calc/CalibrationLogSource.h"

namespace velmora {

class ReplayCalibrationSource : public CalibrationLogSource {
public:
  bool IsReplayed(const std::wstring& file) const override;
  bool Open(const std::wstring& file) override;
  std::map<uint32_t, std::vector<Sample>> GetSamples(const std::wstring& file,
                                                     uint32_t count) override;
  void Close(const std::wstring& file) override;
  VelmoraConfig GetConfiguration(const std::wstring& file, uint32_t node) const override;
  DeviceInfo GetDeviceInfo(const std::wstring& file, uint32_t node) const override;
};

}  // namespace velmora
