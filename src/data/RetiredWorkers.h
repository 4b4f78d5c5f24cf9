#pragma once
// Worker threads whose owner let go of them before they ended (a conversion
// or merge that unregistered itself, a stop that did not wait). They are kept
// here until they are joined, so no thread is ever detached: `JoinFinished`
// joins those that have ended, `JoinAll` waits for every one (shutdown), and
// the destructor does the same at process exit.

#include <mutex>
#include <vector>

#include <boost/thread/thread.hpp>

namespace velmora {

class RetiredWorkers {
public:
  RetiredWorkers() = default;
  ~RetiredWorkers();
  RetiredWorkers(const RetiredWorkers&) = delete;
  RetiredWorkers& operator=(const RetiredWorkers&) = delete;

  void Add(boost::thread&& worker);
  void JoinFinished();
  // The calling thread itself, if it is among them, is left for later.
  void JoinAll();

private:
  std::mutex mutex_;  // a leaf: held only to move handles in or out
  std::vector<boost::thread> workers_;
};

}  // namespace velmora
