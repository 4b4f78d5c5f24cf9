#include "support/ThreadBlocked.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace velmora::test {

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

namespace {

// The state letter of /proc/self/task/<tid>/stat: the field after the
// parenthesised command name. 0 when the thread is gone.
char threadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return 0;
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return 0;
  return text[close + 2];
}

}  // namespace

bool WaitUntilBlocked(pid_t tid, const std::function<bool()>& finished) {
  for (;;) {
    if (finished()) return false;
    const char state = threadState(tid);
    if (state == 'S' || state == 'D') return true;
    std::this_thread::yield();
  }
}

}  // namespace velmora::test
