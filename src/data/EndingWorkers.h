#pragma once
// The long jobs' workers that ended by themselves and took their own
// registry entry out (conversions, merges): each still posts its join to
// "Serial" and makes its last report. The registry's RemoveAll waits until
// none is left, so a context's teardown never goes on to its I/O loops while
// such a worker still posts to one or reports through the context's hooks.
//
// Threads: every member is used under the registry's lock (the context's
// leaf lock), which the callers pass in. The count falls and the wait is
// told under that lock, so the registry outlives the worker's last touch of
// it.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace velmora {

class EndingWorkers {
public:
  // With `lock` held: a worker took its own entry out.
  void BeganLocked() { ++ending_; }
  // With `lock` free: the worker's last touch of what the context owns is done.
  void Ended(std::mutex& lock);
  // With `lock` free: returns once no worker that took its own entry is left.
  void WaitNone(std::mutex& lock);

private:
  uint32_t ending_ = 0;
  std::condition_variable ended_;
};

}  // namespace velmora
