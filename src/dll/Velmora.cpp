#include "dll/Velmora.h"

#include "data/Version.h"
#include "io/PcapWrapper.h"

namespace velmora {

std::wstring GetLibraryVersion() { return version::GetVersion(false, false); }

std::wstring GetLibraryVersionFull() {
  return version::GetVersion(true, true) + L" (" + version::GetRevision() + L")";
}

void GetPcapAvailable(bool& pcapAvailable, bool& adaptersAvailable) {
  PcapWrapper::IsAvailable(pcapAvailable, adaptersAvailable);
}

std::map<std::wstring, std::wstring> GetNetworkAdapterList() {
  return PcapWrapper::GetNetworkAdapterList();
}

}  // namespace velmora
