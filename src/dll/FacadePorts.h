#pragma once
// Where the facade's port lists look for devices: the system's own device
// tree ("/") in use; tests point it at a tree of their own. Lock: a leaf
// mutex, held only to copy the root.

#include <filesystem>

#include "io/PortDiscovery.h"

namespace velmora {

class FacadePorts {
public:
  // Returns the root it replaces.
  static std::filesystem::path SetDiscoveryRoot(std::filesystem::path root);
  // A discovery over the current root.
  static PortDiscovery Discovery();
};

}  // namespace velmora
