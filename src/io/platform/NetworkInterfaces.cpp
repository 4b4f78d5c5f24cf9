/*
 * Folds the system's linked list of address entries into one record per interface name, and tests
 * a record's flags for a usable link. The list is freed on return, so a record holds its own
 * copies of the name and address bytes.
 */
#include "io/platform/NetworkInterfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace velmora::platform {

bool IsUpAndRunning(const NetworkInterface& networkInterface) {
  const uint32_t needed = IFF_UP | IFF_RUNNING;
  // Comparing with the whole mask rejects an interface that is up but not running.
  return (networkInterface.flags & needed) == needed;
}

std::optional<std::vector<NetworkInterface>> ListNetworkInterfaces(std::string& error) {
  ifaddrs* first = nullptr;
  if (::getifaddrs(&first) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(first, ::freeifaddrs);

  // getifaddrs gives one entry per interface and address family; the
  // interface keeps the place of its first entry.
  std::vector<NetworkInterface> interfaces;
  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    auto it = std::find_if(interfaces.begin(), interfaces.end(),
                           [&](const NetworkInterface& i) { return i.name == entry->ifa_name; });
    if (it == interfaces.end()) {
      interfaces.push_back(NetworkInterface{entry->ifa_name, entry->ifa_flags, {}});
      it = std::prev(interfaces.end());
    }
    // The address may come with a later entry than the one that made the record.
    if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      // The length is capped at the array's size; an Ethernet address copies 6 bytes.
      const size_t length = std::min<size_t>(link->sll_halen, sizeof(link->sll_addr));
      it->hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
    }
  }
  return interfaces;
}

}  // namespace velmora::platform
