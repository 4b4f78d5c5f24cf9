#pragma once
// Settings of a firmware update: the package, which of its components to
// program, which checks against the node to enforce, and whether to restore
// the node's factory configuration. No text form.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct FirmwareSettings {
  // After reprogramming, format the node's configuration storage; with an
  // empty file this reset is all the update does.
  bool resetFactoryDefaults = false;
  std::wstring file;  // the firmware package
  bool validateHwID = true;
  bool validateHwRev = true;
  bool validateFwID = true;
  bool validateComponents = true;    // stop when a listed component is not in the package
  std::vector<uint32_t> components;  // empty: every component of the package
};

}  // namespace velmora
