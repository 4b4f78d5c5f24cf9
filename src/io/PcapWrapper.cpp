#include "io/PcapWrapper.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/platform/LibraryLoader.h"

namespace velmora {

namespace {

struct PcapState {
  std::mutex mutex;
  std::shared_ptr<platform::LibraryLoader> loader;  // empty: the system's
  PcapWrapper::InterfaceLister lister;              // empty: the system's
  bool initialised = false;
  std::shared_ptr<const PcapFunctions> functions;  // set with `initialised`
  std::vector<NetworkAdapter> adapters;
};

// Never destroyed: links and the facade may use it until the process ends.
PcapState& state() {
  static PcapState& s = *new PcapState;
  return s;
}

template <class Function>
bool lookUp(platform::LibraryLoader& loader, void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(loader.Symbol(library, name));
  if (out == nullptr) VM_LOG(0, "missing entry point " << name);
  return out != nullptr;
}

// The two steps with the state's mutex held.
bool updateLocked(PcapState& s);

bool initLocked(PcapState& s) {
  if (s.initialised) return true;

  platform::LibraryLoader& loader = s.loader ? *s.loader : *platform::SystemLibraryLoader();
  std::string reason;
  void* library = loader.Open(PcapWrapper::kLibraryName, reason);
  if (library == nullptr) {
    VM_LOG(-1, "pcap library not initialized");
    VM_LOG(0, PcapWrapper::kLibraryName << ": " << reason);
    return false;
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
    return false;
  }

  const char* version = f->lib_version();
  VM_LOG(-1, (version != nullptr ? version : ""));
  s.functions = std::move(f);
  s.initialised = true;
  updateLocked(s);  // its answer matters to IsAvailable, not here
  return true;
}

bool updateLocked(PcapState& s) {
  s.adapters.clear();
  if (!s.initialised) return false;

  std::array<char, PCAP_ERRBUF_SIZE> error{};
  pcap_if_t* devices = nullptr;
  if (s.functions->findalldevs(&devices, error.data()) != 0) {
    error.back() = '\0';
    VM_LOG(-1, "Error in pcap_findalldevs: " << utils::str2wstr(error.data()));
    return false;
  }
  std::vector<std::wstring> deviceNames;
  for (const pcap_if_t* d = devices; d != nullptr; d = d->next) {
    if (d->name != nullptr) deviceNames.push_back(utils::str2wstr(d->name));
  }
  if (devices != nullptr) s.functions->freealldevs(devices);

  std::string reason;
  const auto interfaces = s.lister ? s.lister(reason) : platform::ListNetworkInterfaces(reason);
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
      s.adapters.push_back(std::move(adapter));
    }
  }
  return !deviceNames.empty();
}

}  // namespace

bool PcapWrapper::PcapInit() {
  PcapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return initLocked(s);
}

bool PcapWrapper::UpdateNetworkAdapterList() {
  PcapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return updateLocked(s);
}

void PcapWrapper::IsAvailable(bool& libraryAvailable, bool& adaptersAvailable) {
  PcapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  libraryAvailable = initLocked(s);
  adaptersAvailable = !s.adapters.empty();
  if (libraryAvailable && !adaptersAvailable) adaptersAvailable = updateLocked(s);
}

std::map<std::wstring, std::wstring> PcapWrapper::GetNetworkAdapterList() {
  PcapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.initialised) {
    updateLocked(s);
  } else {
    initLocked(s);
  }
  std::map<std::wstring, std::wstring> adapters;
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
  return s.initialised ? s.functions : nullptr;
}

void PcapWrapper::SetPlatform(std::shared_ptr<platform::LibraryLoader> loader,
                              InterfaceLister lister) {
  PcapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.loader = std::move(loader);
  s.lister = std::move(lister);
  s.initialised = false;
  s.functions.reset();
  s.adapters.clear();
}

}  // namespace velmora
