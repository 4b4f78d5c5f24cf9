#include "data/LongOperationHooks.h"

#include <exception>

#include "dll/DebugLog.h"

namespace velmora {

namespace {

// No lock: the hooks are a seam of the current context (io/Context.h),
// written only as a context becomes current or ends, when its conversions and
// merges (the only readers, each copying the hooks as its worker starts) are
// stopped and no other call into the library is in flight.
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

void LongOperationHooks::Set(LongOperationHooks hooks) { hooksSlot() = std::move(hooks); }

LongOperationHooks LongOperationHooks::Get() { return hooksSlot(); }

}  // namespace velmora
