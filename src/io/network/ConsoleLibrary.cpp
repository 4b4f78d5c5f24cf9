#include "io/network/ConsoleLibrary.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

// Function-local, so the facade may install before or after this file's
// statics are set up. Only ever copied or swapped whole, and called through
// the copy: an atomic shared pointer, no lock.
std::atomic<std::shared_ptr<ConsoleLibrary>>& installed() {
  static std::atomic<std::shared_ptr<ConsoleLibrary>> library;
  return library;
}

}  // namespace

std::shared_ptr<ConsoleLibrary> ConsoleLibrary::Install(std::shared_ptr<ConsoleLibrary> library) {
  return installed().exchange(std::move(library));
}

std::shared_ptr<ConsoleLibrary> ConsoleLibrary::Get() {
  std::shared_ptr<ConsoleLibrary> library = installed().load();
  if (!library) throw std::runtime_error("no library functions installed for the console");
  return library;
}

}  // namespace velmora
