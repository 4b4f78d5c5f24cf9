#include "io/platform/LibraryLoader.h"

#include <dlfcn.h>

namespace velmora::platform {

namespace {

class DynamicLinkerLoader : public LibraryLoader {
public:
  void* Open(const std::string& fileName, std::string& error) override {
    // RTLD_NOW: a library whose own dependencies cannot be resolved fails
    // here, not at the first call of one of its functions.
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = ::dlerror();
      error = reason != nullptr ? reason : "dlopen failed";
    }
    return handle;
  }

  void* Symbol(void* library, const char* name) override {
    if (library == nullptr) return nullptr;
    return ::dlsym(library, name);
  }
};

}  // namespace

std::shared_ptr<LibraryLoader> SystemLibraryLoader() {
  static const std::shared_ptr<LibraryLoader> loader = std::make_shared<DynamicLinkerLoader>();
  return loader;
}

}  // namespace velmora::platform
