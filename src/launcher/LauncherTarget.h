#pragma once
// The GUI program a launcher starts: the launcher's own path followed by "64"
// when the machine (uname's) is "x86_64", by "32" on any other machine (an
// i386 system, a 32-bit personality such as `setarch i686`, or an emulator
// reporting "i686"). Header-only: the launcher links nothing of the project.

#include <climits>
#include <string>
#include <string_view>

namespace velmora::launcher {

// The target path for a launcher at ownPath on `machine`; empty when the
// target with its terminating zero does not fit in PATH_MAX bytes (the
// longest own path that still starts its target has PATH_MAX - 3 bytes).
inline std::string LauncherTarget(std::string_view ownPath, std::string_view machine) {
  const std::string_view suffix = machine == "x86_64" ? "64" : "32";
  if (ownPath.size() + suffix.size() + 1 > PATH_MAX) return {};
  std::string target;
  target.reserve(ownPath.size() + suffix.size());
  target.append(ownPath).append(suffix);
  return target;
}

}  // namespace velmora::launcher
