#pragma once
// A window's event queue where a test's own thread plays the GUI thread:
// library threads post calls, the test's thread runs them in order.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace velmora::test {

class GuiQueue {
public:
  void Post(std::function<void()> call);
  // Runs posted calls in order until `done` holds after one of them; waits
  // for the next call while none is queued.
  void RunUntil(const std::function<bool()>& done);

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace velmora::test
