#pragma once
// Waits, without sleeping, until another thread of this process is blocked
// (sleeping in the kernel, as a thread waiting for a held mutex is), so a
// test can prove that an operation waits for a lock instead of giving up.

#include <sys/types.h>

#include <functional>

namespace velmora::test {

// The calling thread's kernel thread id.
pid_t CurrentThreadId();

// Polls the state of thread `tid` until it sleeps (true) or `finished`
// answers true (false: the thread ran on without blocking).
bool WaitUntilBlocked(pid_t tid, const std::function<bool()>& finished);

}  // namespace velmora::test
