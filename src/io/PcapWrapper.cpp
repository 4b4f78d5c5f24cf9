#include "io/PcapWrapper.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/Context.h"
#include "io/platform/LibraryLoader.h"

namespace velmora {

// The context's packet-capture state. Every field is read and replaced under
// the context's leaf lock, held only to copy or enter them: the library is
// loaded and the devices and interfaces are listed outside it, and what that
// found is entered afterwards.
struct PcapState {
  std::mutex& mutex;                                // the context's leaf lock
  std::shared_ptr<platform::LibraryLoader> loader;  // empty: the system's
  PcapWrapper::InterfaceLister lister;              // empty: the system's
  // Set once the library loaded with all its entry points; fixed from then
  // on (until SetPlatform forgets it).
  std::shared_ptr<const PcapFunctions> functions;
  std::vector<NetworkAdapter> adapters;
  // Counts SetPlatform calls: what a load or a listing begun before one
  // found is not entered after it.
  uint64_t platform = 0;
  // Listings begun and the last one entered: of two that overlap, the one
  // begun later stays.
  uint64_t listingsBegun = 0;
  uint64_t listingEntered = 0;
};

Context::Part<PcapState> MakePcapState(std::mutex& leaf) {
  return {new PcapState{leaf, {}, {}, {}, {}, 0, 0, 0}, [](PcapState* state) { delete state; }};
}

namespace {

PcapState& state() { return Context::Current().Pcap(); }

template <class Function>
bool lookUp(platform::LibraryLoader& loader, void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(loader.Symbol(library, name));
  if (out == nullptr) VM_LOG(0, "missing entry point " << name);
  return out != nullptr;
}

// Loads the library through `loaderSlot` (empty: the system's) and looks up
// every entry point; empty when one is missing (each missing one logged).
std::shared_ptr<const PcapFunctions> loadPcap(
    const std::shared_ptr<platform::LibraryLoader>& loaderSlot) {
  platform::LibraryLoader& loader = loaderSlot ? *loaderSlot : *platform::SystemLibraryLoader();
  std::string reason;
  void* library = loader.Open(PcapWrapper::kLibraryName, reason);
  if (library == nullptr) {
    VM_LOG(-1, "pcap library not initialized");
    VM_LOG(0, PcapWrapper::kLibraryName << ": " << reason);
    return nullptr;
  }

  auto f = std::make_shared<PcapFunctions>();
  // Every name is looked up (no short cut), so the log names each one missing.
  const std::array<bool, 9> found = {
      lookUp(loader, library, "pcap_open_live", f->open_live),
      lookUp(loader, library, "pcap_close", f->close),
      lookUp(loader, library, "pcap_loop", f->loop),
      lookUp(loader, library, "pcap_breakloop", f->breakloop),
      lookUp(loader, library, "pcap_sendpacket", f->sendpacket),
      lookUp(loader, library, "pcap_geterr", f->geterr),
      lookUp(loader, library, "pcap_findalldevs", f->findalldevs),
      lookUp(loader, library, "pcap_freealldevs", f->freealldevs),
      lookUp(loader, library, "pcap_lib_version", f->lib_version),
  };
  if (!std::all_of(found.begin(), found.end(), [](bool b) { return b; })) {
    VM_LOG(-1, "pcap function(s) not initialized");
    return nullptr;
  }
  return f;
}

// The adapters: the library's devices joined with the system's interfaces.
// False when the library listed no device.
bool listAdapters(const PcapFunctions& functions, const PcapWrapper::InterfaceLister& lister,
                  std::vector<NetworkAdapter>& adapters) {
  std::array<char, PCAP_ERRBUF_SIZE> error{};
  pcap_if_t* devices = nullptr;
  if (functions.findalldevs(&devices, error.data()) != 0) {
    error.back() = '\0';
    VM_LOG(-1, "Error in pcap_findalldevs: " << utils::str2wstr(error.data()));
    return false;
  }
  std::vector<std::wstring> deviceNames;
  for (const pcap_if_t* d = devices; d != nullptr; d = d->next) {
    if (d->name != nullptr) deviceNames.push_back(utils::str2wstr(d->name));
  }
  if (devices != nullptr) functions.freealldevs(devices);

  std::string reason;
  const auto interfaces = lister ? lister(reason) : platform::ListNetworkInterfaces(reason);
  if (!interfaces) {
    // The devices alone make no adapter; the answer still tells whether
    // the capture library listed any.
    VM_LOG(-1, "getifaddrs failed: " << utils::str2wstr(reason));
  } else {
    for (const auto& networkInterface : *interfaces) {
      // A device belongs to the interface of exactly its name (a suffix
      // rule would give "eth0" the device "veth0").
      const std::wstring name = utils::str2wstr(networkInterface.name);
      auto device = std::find(deviceNames.begin(), deviceNames.end(), name);
      if (device == deviceNames.end() || !platform::IsUpAndRunning(networkInterface)) continue;
      NetworkAdapter adapter;
      adapter.device = *device;
      adapter.name = name;
      const auto& address = networkInterface.hardwareAddress;
      std::copy_n(address.begin(), std::min(address.size(), adapter.mac.size()),
                  adapter.mac.begin());
      adapter.macText = EthernetHeader::MacToString(adapter.mac);
      adapters.push_back(std::move(adapter));
    }
  }
  return !deviceNames.empty();
}

// Rebuilds the adapter list (empty without the library).
bool update(PcapState& s) {
  std::shared_ptr<const PcapFunctions> functions;
  PcapWrapper::InterfaceLister lister;
  uint64_t platform = 0;
  uint64_t listing = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    functions = s.functions;
    lister = s.lister;
    platform = s.platform;
    listing = ++s.listingsBegun;
  }
  std::vector<NetworkAdapter> adapters;
  const bool listed = functions && listAdapters(*functions, lister, adapters);
  // The list replaced goes with `adapters`, after the lock.
  std::lock_guard<std::mutex> lock(s.mutex);
  if (platform == s.platform && listing > s.listingEntered) {
    s.adapters.swap(adapters);
    s.listingEntered = listing;
  }
  return listed;
}

// Loads the library when it is not loaded yet, then lists the adapters.
bool init(PcapState& s) {
  std::shared_ptr<platform::LibraryLoader> loader;
  uint64_t platform = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.functions) return true;
    loader = s.loader;
    platform = s.platform;
  }
  std::shared_ptr<const PcapFunctions> loaded = loadPcap(loader);
  if (!loaded) return false;
  bool entered = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Of two loads at once the first entered stays; one begun before the
    // platform was replaced is about a loader no longer in use.
    if (platform != s.platform) return false;
    if (!s.functions) {
      s.functions = loaded;
      entered = true;
    }
  }
  if (entered) {
    const char* version = loaded->lib_version();
    VM_LOG(-1, (version != nullptr ? version : ""));
    update(s);  // its answer matters to IsAvailable, not here
  }
  return true;
}

}  // namespace

bool PcapWrapper::PcapInit() { return init(state()); }

bool PcapWrapper::UpdateNetworkAdapterList() { return update(state()); }

void PcapWrapper::IsAvailable(bool& libraryAvailable, bool& adaptersAvailable) {
  PcapState& s = state();
  libraryAvailable = init(s);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    adaptersAvailable = !s.adapters.empty();
  }
  if (libraryAvailable && !adaptersAvailable) adaptersAvailable = update(s);
}

std::map<std::wstring, std::wstring> PcapWrapper::GetNetworkAdapterList() {
  PcapState& s = state();
  bool loaded = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    loaded = s.functions != nullptr;
  }
  if (loaded) {
    update(s);
  } else {
    init(s);
  }
  std::map<std::wstring, std::wstring> adapters;
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const auto& adapter : s.adapters) adapters[adapter.name] = adapter.macText;
  return adapters;
}

NetworkAdapter PcapWrapper::FindNetworkAdapter(const std::wstring& macText,
                                               const std::wstring& adapterName) {
  PcapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const auto& adapter : s.adapters) {
    if (!macText.empty() && adapter.macText == macText) return adapter;
    if (!adapterName.empty() && adapter.name == adapterName) return adapter;
  }
  return NetworkAdapter{};
}

std::shared_ptr<const PcapFunctions> PcapWrapper::GetFunctions() {
  PcapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.functions;
}

void PcapWrapper::SetPlatform(std::shared_ptr<platform::LibraryLoader> loader,
                              InterfaceLister lister) {
  PcapState& s = state();
  // What is forgotten is released after the lock: a test's loader or lister
  // may hold anything.
  std::vector<NetworkAdapter> oldAdapters;
  std::shared_ptr<const PcapFunctions> oldFunctions;
  std::lock_guard<std::mutex> lock(s.mutex);
  std::swap(s.loader, loader);
  std::swap(s.lister, lister);
  oldFunctions.swap(s.functions);
  oldAdapters.swap(s.adapters);
  ++s.platform;
}

}  // namespace velmora
