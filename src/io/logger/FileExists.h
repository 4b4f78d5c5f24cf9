#pragma once
// Whether a log file name is taken: the naming rules and the replay treat a
// name as existing when a file of that name can be opened for reading.

#include <string>

namespace velmora {

bool fileExists(const std::wstring& path);

}  // namespace velmora
