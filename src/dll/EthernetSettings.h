#pragma once
// Settings of a raw Ethernet link through a network adapter.

#include <cstdint>
#include <string>

namespace boost::program_options {
class options_description;
}

namespace velmora {

struct EthernetSettings {
  EthernetSettings() = default;
  EthernetSettings(const std::wstring& adapterName, uint32_t protocolID);
  explicit EthernetSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  std::wstring adapterName;      // the connection's name
  std::wstring macAddress;       // 12 hex characters
  uint32_t protocolID = 0xBABE;  // sent in every frame, the only one accepted
  uint32_t gatewayID = 0;        // 0: the first gateway seen
};

}  // namespace velmora
