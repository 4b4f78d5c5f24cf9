#include "io/logger/ReplayCalibrationSource.h"

#include "calc/Calibrate.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "dll/LogSettings.h"
#include "io/logger/LogReader.h"
#include "io/logger/ReplayColumnsSource.h"

namespace velmora {

namespace {
// Calibrations read their logs through the replays from the moment the
// library is loaded (a shared library: this initialiser always runs).
const bool kInstalled = [] {
  Calibrate::SetLogSource(std::make_shared<ReplayCalibrationSource>());
  return true;
}();
}  // namespace

bool ReplayCalibrationSource::IsReplayed(const std::wstring& file) const {
  return LogReader::Find(file, false);
}

bool ReplayCalibrationSource::Open(const std::wstring& file) {
  return LogReader::Update(LogReaderSettings(file, 0, false, LogFileType::ByName));
}

std::map<uint32_t, std::vector<Sample>> ReplayCalibrationSource::GetSamples(
    const std::wstring& file, uint32_t count) {
  return LogReader::GetSamples(file, count);
}

void ReplayCalibrationSource::Close(const std::wstring& file) { LogReader::Remove(file); }

VelmoraConfig ReplayCalibrationSource::GetConfiguration(const std::wstring& file,
                                                        uint32_t node) const {
  return ReplayColumnsSource().GetConfiguration(file, node);
}

DeviceInfo ReplayCalibrationSource::GetDeviceInfo(const std::wstring& file, uint32_t node) const {
  return ReplayColumnsSource().GetDeviceInfo(file, node);
}

}  // namespace velmora
