#include "dll/Velmora.h"

#include "data/Version.h"

namespace velmora {

std::wstring GetLibraryVersion() { return version::GetVersion(false, false); }

std::wstring GetLibraryVersionFull() {
  return version::GetVersion(true, true) + L" (" + version::GetRevision() + L")";
}

}  // namespace velmora
