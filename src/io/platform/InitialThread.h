#pragma once
// Whether the calling thread is the process's initial thread: the one that
// runs main, and whose return from main ends the process through exit.

namespace velmora::platform {

bool IsInitialThread();

}  // namespace velmora::platform
