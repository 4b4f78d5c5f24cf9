#include "dll/FlatExitGuard.h"

#include <exception>

#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "io/platform/InitialThread.h"

namespace velmora {

void FlatExitGuard::Arm() {
  thread_local bool checked = false;
  if (checked) return;
  checked = true;
  if (!platform::IsInitialThread()) return;
  // Made on this first pass, destroyed when the initial thread ends the
  // process.
  thread_local FlatExitGuard guard;
  static_cast<void>(guard);
}

FlatExitGuard::~FlatExitGuard() {
  VM_LOG(1, "the program ends: the library's threads stop first");
  try {
    Destruct();
  } catch (const std::exception& e) {
    VM_LOG(0, "stopping the library at exit failed: " << e);
  } catch (...) {
    VM_LOG(0, "stopping the library at exit failed");
  }
}

}  // namespace velmora
