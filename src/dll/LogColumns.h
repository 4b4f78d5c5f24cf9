#pragma once
// Which values of a sample a log writer puts into its output: one flag per
// value, a mode for quaternions and Euler angles, and signed counts for the
// multi-channel values (a negative count is a column group switched off but
// sized).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace boost::program_options {
class options_description;
}

namespace velmora {

class LogColumnsSource;
class VelmoraConfig;
struct Channel;

struct LogColumns {
  LogColumns() = default;
  LogColumns(bool seqNrSlotIndex, bool nodeID, bool lostSamples, bool accelerometer, bool compass,
             bool gyroscope, bool rssi, bool rtc, int32_t quaternionEuler, int32_t adc, bool status,
             bool accelerometerHighG, bool pressure, bool temperature, int32_t ima, int32_t io,
             int32_t custom, bool gps);
  explicit LogColumns(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;
  bool operator==(const LogColumns&) const = default;

  // Whether rows carry the orientation as a quaternion, as Euler angles.
  bool HasQuaternion() const { return quaternionEuler == 1 || quaternionEuler == 3; }
  bool HasEuler() const { return quaternionEuler == 2 || quaternionEuler == 3; }

  // Sizes adc, ima, io and custom to the nodes of a source (the magnitude
  // becomes the largest count found, the sign is kept; a count of 0 leaves
  // the field alone). The first form asks the process-wide lookup.
  void UpdateCount(const std::wstring& port);
  void UpdateCount(const std::wstring& port, const LogColumnsSource& source);
  // What one node needs of the multi-channel counts: its configuration's
  // ADC inputs, IMA values per message and I/O ports, and the values of the
  // custom channel layouts of its serial number.
  struct NodeCounts {
    uint32_t adc = 0;
    uint32_t ima = 0;
    uint32_t io = 0;
    uint32_t custom = 0;
  };
  static NodeCounts CountsOf(const VelmoraConfig& config,
                             const std::map<uint32_t, Channel>& customChannels);
  // UpdateCount with the nodes' needs given.
  void ApplyCounts(const std::vector<NodeCounts>& nodes);

  void SetIMUDefaults();
  void SetAnalogDefaults();
  void SetAllDefaults();

  bool seqNrSlotIndex = false;
  bool nodeID = true;
  bool lostSamples = true;
  bool accelerometer = true;
  bool compass = true;
  bool gyroscope = true;
  bool rssi = true;
  bool rtc = true;
  int32_t quaternionEuler = 1;  // 1 quaternion, 2 Euler angles, 3 both, else neither
  int32_t adc = 4;
  bool status = false;
  bool accelerometerHighG = false;
  bool pressure = false;
  bool temperature = false;
  int32_t ima = -1;
  int32_t io = -2;
  int32_t custom = -1;
  bool gps = false;
  bool statusRaw = false;
};

}  // namespace velmora
