/*
 * Derives a node's sample interval from its configuration, with RequiredTransmitType naming the
 * medium to check. Each condition that rules out expected data returns 0 before the division.
 */
#include "wx/shell/SampleIntervalRule.h"

#include <algorithm>

using velmora::DeviceConnection;
using velmora::TransmitType;

std::optional<TransmitType> RequiredTransmitType(DeviceConnection kind) {
  switch (kind) {
    case DeviceConnection::Serial: return TransmitType::Serial;
    case DeviceConnection::Routed: return TransmitType::Radio;
    case DeviceConnection::BluetoothSerial:
    case DeviceConnection::BluetoothLE: return TransmitType::Bluetooth;
    // No medium means the transmit check is skipped, not that it fails.
    default: return std::nullopt;
  }
}

double ExpectedSampleInterval(const velmora::VelmoraConfig& config, DeviceConnection kind,
                              const std::map<uint32_t, velmora::Channel>& customChannels) {
  if (!config.HasConfig(velmora::ConfigType::GlobalSamplingConfig)) return 0;
  const velmora::GlobalSamplingConfig& global = config.GetGlobalSamplingConfig();
  if (!global.globalEnable || !global.transmitEnable || global.freq == 0) return 0;
  if (const auto medium = RequiredTransmitType(kind); medium && !global.CheckTransmitType(*medium))
    return 0;
  // The smallest modulo gives the shortest interval: a lowest modulo of 10, a custom channel with
  // 5 and a frequency of 1000 give 0.005 s.
  uint32_t modulo = config.GetLowestModulo();
  for (const auto& [number, channel] : customChannels) modulo = std::min(modulo, channel.modulo);
  return static_cast<double>(modulo) / global.freq;
}
