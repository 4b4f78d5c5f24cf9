/*
 * Probes a path by briefly opening it, so an existing but unreadable file yields false.
 */
#include "io/logger/FileExists.h"

#include <fstream>

#include "data/Utils.h"

namespace velmora {

bool fileExists(const std::wstring& path) {
  if (path.empty()) return false;
  std::ifstream file(utils::wstr2str(path), std::ios_base::in | std::ios_base::binary);
  return file.is_open();
}

}  // namespace velmora
