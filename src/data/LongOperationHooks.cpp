#include "data/LongOperationHooks.h"

#include <exception>
#include <mutex>

#include "dll/DebugLog.h"

namespace velmora {

namespace {

std::mutex& hooksMutex() {
  static std::mutex m;
  return m;
}

LongOperationHooks& hooksSlot() {
  static LongOperationHooks hooks;
  return hooks;
}

}  // namespace

// A listener's failure must not end the operation that reports: it is logged
// and the operation goes on, as the connection registry's listener loop does.
void LongOperationHooks::Progress(const std::wstring& port, uint32_t node, ProgressUpdateType type,
                                  int value, const std::wstring& text) const {
  if (!progress) return;
  try {
    progress(port, node, type, value, text);
  } catch (const std::exception& e) {
    VM_LOG(0, "ProgressUpdate listener error=" << e.what());
  }
}

void LongOperationHooks::Set(LongOperationHooks hooks) {
  std::lock_guard<std::mutex> lock(hooksMutex());
  hooksSlot() = std::move(hooks);
}

LongOperationHooks LongOperationHooks::Get() {
  std::lock_guard<std::mutex> lock(hooksMutex());
  return hooksSlot();
}

}  // namespace velmora
