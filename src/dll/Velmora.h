#pragma once
// The library's exported facade of free functions.

#include <string>

namespace velmora {

// "major.minor.update" of the library.
std::wstring GetLibraryVersion();
// "major.minor.update.build" with the build suffix, then " (" revision ")".
std::wstring GetLibraryVersionFull();

}  // namespace velmora
