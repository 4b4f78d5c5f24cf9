#include "dll/Velmora.h"

#include <mutex>

#include "data/BinaryConverter.h"
#include "data/TextEscape.h"
#include "data/Version.h"
#include "dll/FacadePorts.h"
#include "io/BLEWrapper.h"
#include "io/PcapWrapper.h"

namespace velmora {

namespace {

struct DiscoveryRoot {
  std::mutex mutex;  // a leaf
  std::filesystem::path root = "/";
};

DiscoveryRoot& discoveryRoot() {
  static DiscoveryRoot r;
  return r;
}

}  // namespace

std::filesystem::path FacadePorts::SetDiscoveryRoot(std::filesystem::path root) {
  DiscoveryRoot& r = discoveryRoot();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::swap(r.root, root);
  return root;
}

PortDiscovery FacadePorts::Discovery() {
  DiscoveryRoot& r = discoveryRoot();
  std::lock_guard<std::mutex> lock(r.mutex);
  return PortDiscovery(r.root);
}

std::wstring GetLibraryVersion() { return version::GetVersion(false, false); }

std::wstring GetLibraryVersionFull() { return version::GetFullVersion(); }

std::vector<std::wstring> SplitCommandLine(const std::wstring& text) {
  return utils::splitCommandLine(text, L' ');
}

std::vector<LogFileType> GetSupportedFileTypes() {
  return BinaryConverter::GetSupportedFileTypes();
}

std::map<std::wstring, std::wstring> GetSerialPortList() {
  return ListComPorts(true, FacadePorts::Discovery());
}

std::map<std::wstring, std::wstring> GetBluetoothPortList() {
  std::map<std::wstring, std::wstring> ports = ListComPorts(false, FacadePorts::Discovery());
  for (const BLEDeviceEntry& device : BLEWrapper::GetBLEDevicesList()) {
    ports.insert_or_assign(device.macAddress, device.deviceName);
  }
  return ports;
}

void GetPcapAvailable(bool& pcapAvailable, bool& adaptersAvailable) {
  PcapWrapper::IsAvailable(pcapAvailable, adaptersAvailable);
}

std::map<std::wstring, std::wstring> GetNetworkAdapterList() {
  return PcapWrapper::GetNetworkAdapterList();
}

uint32_t GetSerialDriverVersion() { return FacadePorts::Discovery().ReadSerialDriverVersion(); }

}  // namespace velmora
