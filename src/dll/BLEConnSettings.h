#pragma once
// Settings of a Bluetooth LE link.

#include <cstdint>
#include <string>

namespace boost::program_options {
class options_description;
}

namespace velmora {

struct BLEConnSettings {
  BLEConnSettings() = default;
  BLEConnSettings(const std::wstring& macAddress, const std::wstring& deviceName);
  explicit BLEConnSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  std::wstring macAddress;  // the connection's name
  std::wstring deviceName;  // the advertised name
  uint32_t payloadSize = 20;
};

}  // namespace velmora
