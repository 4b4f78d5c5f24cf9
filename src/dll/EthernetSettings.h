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
  // The gateway the link locks onto: the last two bytes of its hardware
  // address, big-endian. Set, it pins the gateway: frames of other senders
  // are ignored before the lock-on as after it. 0 trusts the first sender
  // heard (the protocol cannot authenticate a gateway).
  uint32_t gatewayID = 0;
};

}  // namespace velmora
