#pragma once
// Captures the diagnostics log for a test: the lines each destination would
// have received, with the level and destinations set for the test and restored
// afterwards.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "dll/DebugLog.h"

namespace velmora::test {

class LogCapture {
public:
  // Sets the level and destinations (console only by default).
  explicit LogCapture(int level = 3, bool console = true, bool file = false, bool debugger = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    debug::Destination destination;
    std::string text;
  };
  std::vector<Line> Lines() const;

  // Where a console line says it comes from, and its message.
  struct Site {
    std::string file;
    int line = 0;
    std::string function;
    std::string message;
  };
  // Console lines only, in order.
  std::vector<Site> Sites() const;
  // Console lines only, text after "<function>: " (the message).
  std::vector<std::string> Messages() const;
  // True when some console message contains `part`.
  bool Contains(const std::string& part) const;
  // Waits until some console message contains `part` (true) or the timeout
  // passes (a watchdog, not a pace).
  bool WaitFor(const std::string& part,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  void Clear();

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<Line> lines_;
  size_t linesAdded_ = 0;  // every line ever captured, Clear or not
  int32_t oldLevel_;
  bool oldConsole_, oldFile_, oldDebugger_;
};

}  // namespace velmora::test
