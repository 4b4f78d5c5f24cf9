#include "dll/Velmora.h"

#include <atomic>
#include <memory>
#include <utility>

#include "data/BinaryConverter.h"
#include "data/TextEscape.h"
#include "data/Version.h"
#include "dll/FacadePorts.h"
#include "io/BLEWrapper.h"
#include "io/PcapWrapper.h"

namespace velmora {

namespace {

// The root the serial port discovery reads below ("/" but in tests), only
// ever copied or swapped whole: an atomic shared pointer, no lock.
std::atomic<std::shared_ptr<const std::filesystem::path>>& discoveryRoot() {
  static std::atomic<std::shared_ptr<const std::filesystem::path>> root{
      std::make_shared<const std::filesystem::path>("/")};
  return root;
}

}  // namespace

std::filesystem::path FacadePorts::SetDiscoveryRoot(std::filesystem::path root) {
  return *discoveryRoot().exchange(std::make_shared<const std::filesystem::path>(std::move(root)));
}

PortDiscovery FacadePorts::Discovery() { return PortDiscovery(*discoveryRoot().load()); }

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
