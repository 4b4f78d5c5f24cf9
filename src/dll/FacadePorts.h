#pragma once
// Where the facade's port lists look for devices: the system's own device
// tree ("/") in use; tests point it at a tree of their own. The root is a
// seam of the context (io/Context.h): set only as a context becomes current
// or ends, with no other call into the library in flight (a test builds a
// context whose seam sets its tree and puts "/" back), so it takes no lock.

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
