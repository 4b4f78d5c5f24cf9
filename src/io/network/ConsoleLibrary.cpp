#include "io/network/ConsoleLibrary.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

// Function-local, so the facade may install before or after this file's
// statics are set up. No lock: only a context's seam sets it, while that
// context becomes current or ends (io/Context.h), with no other call into
// the library in flight; for the context's life it stays as it is.
std::shared_ptr<ConsoleLibrary>& installed() {
  static std::shared_ptr<ConsoleLibrary> library;
  return library;
}

}  // namespace

std::shared_ptr<ConsoleLibrary> ConsoleLibrary::Install(std::shared_ptr<ConsoleLibrary> library) {
  std::swap(installed(), library);
  return library;
}

std::shared_ptr<ConsoleLibrary> ConsoleLibrary::Get() {
  const std::shared_ptr<ConsoleLibrary>& library = installed();
  if (!library) throw std::runtime_error("no library functions installed for the console");
  return library;
}

}  // namespace velmora
