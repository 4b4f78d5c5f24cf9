#include "dll/Velmora.h"

#include <utility>

#include "data/BinaryConverter.h"
#include "data/TextEscape.h"
#include "data/Version.h"
#include "dll/FacadePorts.h"
#include "io/BLEWrapper.h"
#include "io/PcapWrapper.h"

namespace velmora {

namespace {

// No lock: the root is a seam of the current context (io/Context.h), set
// only as that context becomes current or ends, with no other call into the
// library in flight, and unchanged in between.
std::filesystem::path& discoveryRoot() {
  static std::filesystem::path root = "/";
  return root;
}

}  // namespace

std::filesystem::path FacadePorts::SetDiscoveryRoot(std::filesystem::path root) {
  std::swap(discoveryRoot(), root);
  return root;
}

PortDiscovery FacadePorts::Discovery() { return PortDiscovery(discoveryRoot()); }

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
