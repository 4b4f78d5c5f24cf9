#pragma once
// Loading an optional system library at run time: the seam between the code
// that uses such a library (the packet-capture library of the raw Ethernet
// link) and the dynamic linker, so that a missing library or a missing entry
// point can be shown without changing the system.

#include <memory>
#include <string>

namespace velmora::platform {

class LibraryLoader {
public:
  virtual ~LibraryLoader() = default;
  // Loads the library `fileName` (found by the system's usual search) and
  // returns an opaque handle of it, or null with the reason in `error`. A
  // loaded library is never unloaded: entry points handed out stay valid for
  // the life of the process.
  virtual void* Open(const std::string& fileName, std::string& error) = 0;
  // The address of the entry point `name` of a library that Open returned,
  // or null when it has none.
  virtual void* Symbol(void* library, const char* name) = 0;
};

// The dynamic linker's loader (dlopen with RTLD_NOW | RTLD_LOCAL, dlsym).
std::shared_ptr<LibraryLoader> SystemLibraryLoader();

}  // namespace velmora::platform
