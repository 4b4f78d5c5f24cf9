#pragma once
// The library's exported facade of free functions.

#include <map>
#include <string>

namespace velmora {

// "major.minor.update" of the library.
std::wstring GetLibraryVersion();
// "major.minor.update.build" with the build suffix, then " (" revision ")".
std::wstring GetLibraryVersionFull();

// Whether raw Ethernet links can be used: the packet-capture library loads
// with all its entry points, and network adapters (or at least capture
// devices) are there. Loads the library when it is not loaded yet.
void GetPcapAvailable(bool& pcapAvailable, bool& adaptersAvailable);
// The network adapters usable for raw Ethernet, refreshed now: friendly
// name -> MAC text ("00:1A:2B:3C:4D:5E"), ordered by name. Empty without the
// packet-capture library.
std::map<std::wstring, std::wstring> GetNetworkAdapterList();

}  // namespace velmora
