#pragma once
// How a calibration reads its log file: a synchronous replay of the file on
// the caller's thread, and the configuration and identity the replay has
// learnt of each node. The replay belongs to the I/O layer above this one,
// so the calibration takes it through this interface; the replay's
// implementation (ReplayCalibrationSource) installs itself when the library
// loads, tests install their own with Calibrate::SetLogSource.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora {

class VelmoraConfig;
struct DeviceInfo;
struct Sample;

class CalibrationLogSource {
public:
  virtual ~CalibrationLogSource() = default;
  // Whether a replay of the file exists (the user's, or one left behind).
  virtual bool IsReplayed(const std::wstring& file) const = 0;
  // Starts a synchronous replay of the file (type by its name); false when
  // the file cannot be replayed.
  virtual bool Open(const std::wstring& file) = 0;
  // At least `count` samples of all nodes together, or what is left before
  // the end of the file, by node in ascending order.
  virtual std::map<uint32_t, std::vector<Sample>> GetSamples(const std::wstring& file,
                                                             uint32_t count) = 0;
  // Ends the replay.
  virtual void Close(const std::wstring& file) = 0;
  // What the replay has learnt of a node so far.
  virtual VelmoraConfig GetConfiguration(const std::wstring& file, uint32_t node) const = 0;
  virtual DeviceInfo GetDeviceInfo(const std::wstring& file, uint32_t node) const = 0;
};

}  // namespace velmora
