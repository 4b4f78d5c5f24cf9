#pragma once
// Access to the packet-capture library (libpcap) without linking it: the
// library ("libpcap.so.0.8", Debian's name of it) is loaded at run time and
// its nine entry points are looked up one by one, so that without it raw
// Ethernet links are unavailable while everything else works. PcapWrapper
// also keeps the process-wide list of network adapters a raw Ethernet link
// can use: the capture library's devices joined with the system's interfaces
// (a device belongs to the interface of the same name).
//
// The state is the current context's (io/Context.h), made with it and
// released with it, and kept under the context's leaf lock, held only to
// copy or enter it: the library is loaded and the devices and interfaces are
// listed outside the lock, then entered (of two listings at once, the one
// begun later stays). Once loaded, the library stays loaded (nothing is ever
// unloaded) and the entry points never change; links call them without any
// lock, through the table GetFunctions hands out, which stays valid after
// its context ends.

#include <pcap/pcap.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/headers/EthernetHeader.h"
#include "io/platform/NetworkInterfaces.h"

namespace velmora {

namespace platform {
class LibraryLoader;
}

// One adapter usable for raw Ethernet.
struct NetworkAdapter {
  std::wstring device;   // the capture library's name of the device (to open it)
  std::wstring name;     // the friendly name: the interface's name
  std::wstring macText;  // EthernetHeader::MacToString of `mac`
  MacAddress mac{};      // bytes the interface does not report are 0
};

// The entry points of the capture library, typed by its own declarations.
struct PcapFunctions {
  decltype(&::pcap_open_live) open_live = nullptr;
  decltype(&::pcap_close) close = nullptr;
  decltype(&::pcap_loop) loop = nullptr;
  decltype(&::pcap_breakloop) breakloop = nullptr;
  decltype(&::pcap_sendpacket) sendpacket = nullptr;
  decltype(&::pcap_geterr) geterr = nullptr;
  decltype(&::pcap_findalldevs) findalldevs = nullptr;
  decltype(&::pcap_freealldevs) freealldevs = nullptr;
  decltype(&::pcap_lib_version) lib_version = nullptr;
};

class PcapWrapper {
public:
  static constexpr const char* kLibraryName = "libpcap.so.0.8";

  // Loads the library and looks up every entry point (all nine are needed)
  // on the first successful call, then fills the adapter list; true when the
  // library is usable. Later calls return true at once; after a failure the
  // next call tries again.
  static bool PcapInit();
  // Rebuilds the adapter list; true when the capture library listed at
  // least one device (whether or not one of them became an adapter).
  static bool UpdateNetworkAdapterList();
  // Library available: PcapInit. Adapters available: the list is not empty,
  // or, when it is and the library is there, UpdateNetworkAdapterList.
  static void IsAvailable(bool& libraryAvailable, bool& adaptersAvailable);
  // Refreshes the list (loading the library first when needed) and maps
  // each adapter's friendly name to its MAC text; of two adapters of one
  // name the later one's text stays.
  static std::map<std::wstring, std::wstring> GetNetworkAdapterList();
  // The first adapter, in list order, whose MAC text equals a non-empty
  // `macText` or else whose friendly name equals a non-empty `adapterName`
  // (exact comparisons; each adapter is tested for the MAC text first). A
  // record with empty texts and a zero address when none matches. The list
  // is not refreshed.
  static NetworkAdapter FindNetworkAdapter(const std::wstring& macText,
                                           const std::wstring& adapterName);
  // The entry points once PcapInit has succeeded, else empty.
  static std::shared_ptr<const PcapFunctions> GetFunctions();

  using InterfaceLister =
      std::function<std::optional<std::vector<platform::NetworkInterface>>(std::string& error)>;
  // Test seam: the loader of the library and the source of the system's
  // interfaces (empty arguments: the system's), for the current context.
  // Forgets the loaded library and the adapter list, so the next call loads
  // through `loader`; a load or listing begun before is not entered. Entry
  // points handed out earlier stay valid (nothing is unloaded).
  static void SetPlatform(std::shared_ptr<platform::LibraryLoader> loader, InterfaceLister lister);
};

}  // namespace velmora
