/*
 * Reads this process's thread names from /proc and polls them until a condition holds or time runs
 * out. The three waiting functions each hand holdsWithin a predicate that takes a new listing per
 * call, so no round judges by old names.
 */
#include "support/ProcessThreads.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace velmora::test {

namespace {

bool holdsWithin(std::chrono::milliseconds deadline, const std::function<bool()>& holds) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // The condition is tested before the clock, so even a zero deadline gets one look.
    if (holds()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
}

}  // namespace

std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    // A task that left between the listing and the read has no name to give.
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

bool ThreadsFallTo(size_t limit, std::chrono::milliseconds deadline) {
  return holdsWithin(deadline, [limit] { return ThreadNames().size() <= limit; });
}

// The comparison is exact, and Linux keeps at most 15 characters of a thread name, so a longer
// name must be passed in its shortened form.
bool ThreadRuns(const std::string& name, std::chrono::milliseconds deadline) {
  return holdsWithin(deadline, [&name] {
    const auto names = ThreadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  });
}

bool ThreadGone(const std::string& name, std::chrono::milliseconds deadline) {
  return holdsWithin(deadline, [&name] {
    const auto names = ThreadNames();
    return std::find(names.begin(), names.end(), name) == names.end();
  });
}

}  // namespace velmora::test
