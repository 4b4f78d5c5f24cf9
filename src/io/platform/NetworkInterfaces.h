#pragma once
// The system's network interfaces as the adapter list of the raw Ethernet
// link needs them: name, state flags and hardware address.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

struct NetworkInterface {
  std::string name;
  uint32_t flags = 0;  // the interface flags (IFF_UP, IFF_RUNNING, ...)
  // The hardware address as the system reports it (0 to 8 bytes); empty
  // when the interface reports none.
  std::vector<uint8_t> hardwareAddress;
};

// True when the interface is administratively up and has a working link
// (IFF_UP and IFF_RUNNING): only then can frames pass.
bool IsUpAndRunning(const NetworkInterface& networkInterface);

// Every interface once, in the order of the system's list (getifaddrs),
// with the hardware address of its packet-socket entry. Empty optional, with
// the reason in `error`, when the system cannot list them.
std::optional<std::vector<NetworkInterface>> ListNetworkInterfaces(std::string& error);

}  // namespace velmora::platform
