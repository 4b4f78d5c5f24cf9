#pragma once
// The threads of this process as the system lists them (/proc/self/task),
// for tests that show which threads an operation starts and ends. A joined
// thread's task can outlive the join for a moment (the kernel wakes the
// joiner while the task is still being taken down), so the waits poll the
// list until it holds, with a deadline, instead of reading it once.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace velmora::test {

// The name of every thread of this process.
std::vector<std::string> ThreadNames();

// True once the process has at most `limit` threads; false at the deadline.
bool ThreadsFallTo(size_t limit, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// True once a thread named `name` runs (a thread names itself once it has
// started); false at the deadline.
bool ThreadRuns(const std::string& name,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

// True once no thread named `name` is left; false at the deadline.
bool ThreadGone(const std::string& name,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace velmora::test
