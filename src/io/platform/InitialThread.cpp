#include "io/platform/InitialThread.h"

#include <unistd.h>

namespace velmora::platform {

// The initial thread's system thread ID is the process ID.
bool IsInitialThread() { return ::gettid() == ::getpid(); }

}  // namespace velmora::platform
