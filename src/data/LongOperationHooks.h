#pragma once
// The calls that the long operations of log processing (conversion, merging)
// make into the layers above them: progress reports to the registered stream
// listeners (the connection registry's ProgressUpdate). The facade sets them
// when it starts; until then a report goes nowhere.
//
// An operation takes one copy of the hooks when its worker starts and calls
// that copy, so a change reaches the operations started after it. A hook is
// called on the worker's thread with no lock of the operation held.

#include <cstdint>
#include <functional>
#include <string>

#include "dll/StreamListener.h"

namespace velmora {

struct LongOperationHooks {
  // (port, node, type, value, text): one progress report.
  std::function<void(const std::wstring&, uint32_t, ProgressUpdateType, int, const std::wstring&)>
      progress;
  // Nothing when the hook is empty; a report whose hook throws is logged and
  // goes no further, as the listener registry does it.
  void Progress(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                const std::wstring& text) const;

  // The process-wide hooks (all empty until set).
  static void Set(LongOperationHooks hooks);
  static LongOperationHooks Get();
};

}  // namespace velmora
