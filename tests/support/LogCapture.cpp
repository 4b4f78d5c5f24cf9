/*
 * Diverts the debug log into memory for the lifetime of one object. The sink appends each line
 * under the mutex and wakes waiters; readers parse a copy taken by Lines, so the lock is not held
 * while they search. WaitFor repeats Contains whenever linesAdded_ has moved.
 */
#include "support/LogCapture.h"

namespace velmora::test {

namespace {
// SetLevel and SetDest log their own change; apply them with the log silenced.
void applyQuietly(int32_t level, bool console, bool file, bool debugger) {
  // Stays installed on return, so both callers set their own sink next.
  debug::SetSink([](debug::Destination, const std::string&) {});
  debug::SetLevel(level);
  debug::SetDest(console, file, debugger);
}
}  // namespace

LogCapture::LogCapture(int level, bool console, bool file, bool debugger)
    : oldLevel_(debug::GetLevel()),
      oldConsole_(debug::GetDebugToCout()),
      oldFile_(debug::GetDebugToFile()),
      oldDebugger_(debug::GetDebugToDebugger()) {
  applyQuietly(level, console, file, debugger);
  debug::SetSink([this](debug::Destination d, const std::string& line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back({d, line});
      ++linesAdded_;
    }
    // Notified after the lock is released, so a woken waiter does not block on it at once.
    added_.notify_all();
  });
}

LogCapture::~LogCapture() {
  applyQuietly(oldLevel_, oldConsole_, oldFile_, oldDebugger_);
  debug::SetSink(nullptr);
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> out;
  for (const auto& l : Lines()) {
    if (l.destination != debug::Destination::Console) continue;
    // "<time> <file>(<line>): <function>: <message>"
    const size_t close = l.text.find("): ");
    // The first ": " after the function ends the prefix: "T a.cpp(12): Run: x: y" gives "x: y". A
    // line without that shape is kept whole.
    const size_t colon = close == std::string::npos ? close : l.text.find(": ", close + 3);
    out.push_back(colon == std::string::npos ? l.text : l.text.substr(colon + 2));
  }
  return out;
}

std::vector<LogCapture::Site> LogCapture::Sites() const {
  std::vector<Site> out;
  for (const auto& l : Lines()) {
    if (l.destination != debug::Destination::Console) continue;
    // "<time> <file>(<line>): <function>: <message>"
    Site site;
    // With no space, npos + 1 wraps to 0, which the check on start below catches.
    const size_t start = l.text.find(' ') + 1;
    const size_t close = l.text.find("): ", start);
    // Searches backwards from close, so a parenthesis in the file name stays part of the name.
    const size_t open = l.text.rfind('(', close);
    const size_t colon = l.text.find(": ", close + 3);
    if (start == 0 || close == std::string::npos || open == std::string::npos || open < start ||
        colon == std::string::npos) {
      site.message = l.text;  // not a log line's shape: left for the test to show
    } else {
      site.file = l.text.substr(start, open - start);
      site.line = std::stoi(l.text.substr(open + 1, close - open - 1));
      site.function = l.text.substr(close + 3, colon - close - 3);
      site.message = l.text.substr(colon + 2);
    }
    out.push_back(site);
  }
  return out;
}

bool LogCapture::Contains(const std::string& part) const {
  for (const auto& m : Messages()) {
    if (m.find(part) != std::string::npos) return true;
  }
  return false;
}

bool LogCapture::WaitFor(const std::string& part, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Counted before looking, so a line that comes meanwhile ends the wait.
    size_t seen = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen = linesAdded_;
    }
    // Contains locks mutex_ itself, so it must run between the two locked sections.
    if (Contains(part)) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!added_.wait_until(lock, deadline, [&] { return linesAdded_ != seen; })) return false;
  }
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // linesAdded_ keeps its value: were waits based on the size of lines_, a clear followed by one
  // new line could look like no change.
  lines_.clear();
}

}  // namespace velmora::test
