#pragma once
// Holds a library thread at a point of a test's choosing: the first caller
// of Wait (a listener at its first report of a file, say) and every later one
// wait until the test releases them, at the latest when the hold goes. The
// test learns through Reached that the first caller got there.

#include <atomic>
#include <future>

namespace velmora::test {

class ListenerHold {
public:
  ~ListenerHold() { Release(); }
  void Wait();
  // Whether a caller reached Wait within 20 seconds.
  bool Reached();
  void Release();

private:
  std::promise<void> reached_;
  std::atomic<bool> reachedOnce_{false};
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::atomic<bool> releasedOnce_{false};
};

}  // namespace velmora::test
