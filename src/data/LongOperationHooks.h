#pragma once
// The calls that the long operations of log processing (conversion, merging)
// make into the layers above them: progress reports to the registered stream
// listeners (the connection registry's ProgressUpdate).
//
// The hooks are a seam of the current context (io/Context.h; the library's,
// pointing at the connection registry, in dll/FacadeWiring.cpp): set only as
// a context becomes current or ends, with no other call into the library in
// flight, and unchanged for the context's life, so they take no lock; a test
// that wants the reports builds a context with hooks of its own. An operation
// takes one copy of the hooks when its worker starts and calls that copy. A
// hook is called on the worker's thread with no lock of the operation held.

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

  // The current context's hooks (all empty until its seam sets them). Set
  // only by a context's seam.
  static void Set(LongOperationHooks hooks);
  static LongOperationHooks Get();
};

}  // namespace velmora
