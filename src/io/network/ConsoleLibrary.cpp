#include "io/network/ConsoleLibrary.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

// Function-local, so the facade may install before or after this file's
// statics are set up.
struct Installed {
  std::mutex mutex;  // leaf
  std::shared_ptr<ConsoleLibrary> library;
};

Installed& installed() {
  static Installed state;
  return state;
}

}  // namespace

std::shared_ptr<ConsoleLibrary> ConsoleLibrary::Install(std::shared_ptr<ConsoleLibrary> library) {
  Installed& state = installed();
  std::lock_guard<std::mutex> guard(state.mutex);
  std::swap(state.library, library);
  return library;
}

std::shared_ptr<ConsoleLibrary> ConsoleLibrary::Get() {
  Installed& state = installed();
  std::lock_guard<std::mutex> guard(state.mutex);
  if (!state.library) throw std::runtime_error("no library functions installed for the console");
  return state.library;
}

}  // namespace velmora
