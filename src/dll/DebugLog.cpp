#include "dll/DebugLog.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <locale>
#include <mutex>

#include "data/TextForm.h"
#include "data/Utils.h"

namespace velmora::debug {
namespace {

// The flags are read on every statement from any thread; atomics keep that
// well defined without changing what the log does.
std::atomic<int32_t> g_level{-2};
std::atomic<bool> g_toConsole{true};
std::atomic<bool> g_toFile{false};
std::atomic<bool> g_toDebugger{true};

std::mutex g_sinkMutex;
Sink g_sink;  // guarded by g_sinkMutex
std::atomic<bool> g_hasSink{false};

constexpr const char* kLogFileName = "velmoraStudio.log";

// The debugger destination on this platform: the line goes to standard error
// while a debugger (tracer) is attached. Whether one is attached is re-read at
// most once a second, since the destination is on by default.
bool DebuggerAttached() {
  static std::atomic<int64_t> lastCheck{-1};  // -1: never checked
  static std::atomic<bool> attached{false};
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  const int64_t last = lastCheck.load(std::memory_order_relaxed);
  if (last >= 0 && now - last < 1000) {
    return attached.load(std::memory_order_relaxed);
  }
  bool result = false;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "TracerPid:", 10) == 0) {
        result = std::atol(line + 10) != 0;
        break;
      }
    }
    std::fclose(f);
  }
  attached.store(result, std::memory_order_relaxed);
  lastCheck.store(now, std::memory_order_relaxed);
  return result;
}

bool Deliver(Destination dest, const std::string& line) {
  if (!g_hasSink.load(std::memory_order_acquire)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  if (!g_sink) {
    return false;
  }
  g_sink(dest, line);
  return true;
}

}  // namespace

void SetLevel(int32_t level) {
  g_level.store(level);
  VM_LOG(0, "Setting debug level to " << level);
}

int32_t GetLevel() { return g_level.load(std::memory_order_relaxed); }

void SetDest(bool console, bool file, bool debugger) {
  g_toConsole.store(console);
  g_toFile.store(file);
  g_toDebugger.store(debugger);
  VM_LOG(0, "Setting debug destination to cout=" << console << ", file=" << file
                                                 << ", debugger=" << debugger);
}

bool GetDebugToCout() { return g_toConsole.load(std::memory_order_relaxed); }
bool GetDebugToFile() { return g_toFile.load(std::memory_order_relaxed); }
bool GetDebugToDebugger() { return g_toDebugger.load(std::memory_order_relaxed); }

bool IsEnabled(int32_t threshold) {
  if (GetLevel() < threshold) {
    return false;
  }
  return GetDebugToCout() || GetDebugToFile() || GetDebugToDebugger();
}

std::string QualifiedName(std::string_view prettyFunction) {
  // clang spells the unnamed namespace "(anonymous namespace)", whose
  // parenthesis and blank would be taken for the parameter list and the end
  // of the return type; gcc's spelling "{anonymous}" is used for both.
  std::string spelled(prettyFunction);
  static constexpr std::string_view kClangAnonymous = "(anonymous namespace)";
  for (size_t at = spelled.find(kClangAnonymous); at != std::string::npos;
       at = spelled.find(kClangAnonymous, at)) {
    spelled.replace(at, kClangAnonymous.size(), "{anonymous}");
  }
  const std::string_view pretty = spelled;
  // Find the parameter list: the first '(' outside template brackets that is
  // not part of "operator()".
  int depth = 0;
  size_t open = std::string_view::npos;
  for (size_t i = 0; i < pretty.size(); ++i) {
    const char c = pretty[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      --depth;
    } else if (c == '(' && depth == 0) {
      if (i >= 8 && pretty.substr(i - 8, 8) == "operator" && i + 1 < pretty.size() &&
          pretty[i + 1] == ')') {
        ++i;
        continue;
      }
      open = i;
      break;
    }
  }
  std::string_view head = pretty.substr(0, open);
  // Drop the return type: everything up to the last blank outside brackets.
  depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      --depth;
    } else if (c == ' ' && depth == 0) {
      start = i + 1;
    }
  }
  return std::string(head.substr(start));
}

void Write(int32_t threshold, const std::source_location& site, const std::wstring& message) {
  if (!IsEnabled(threshold)) {
    return;
  }
  const std::string time = utils::wstr2str(utils::GetTimeStrMillis());
  const std::string name = QualifiedName(site.function_name());
  const std::string text = utils::wstr2str(message);
  const std::string where =
      std::string(site.file_name()) + "(" + std::to_string(site.line()) + "): ";

  if (GetDebugToCout()) {
    const std::string l = time + " " + where + name + ": " + text;
    if (!Deliver(Destination::Console, l)) {
      // One write call per line keeps lines of different threads whole.
      std::cout << (l + "\n") << std::flush;
    }
  }
  if (GetDebugToFile()) {
    const std::string l = time + " " + where + name + ": " + text;
    if (!Deliver(Destination::File, l)) {
      // Opened per line, so a deleted file is created again by the next line.
      std::ofstream out(kLogFileName, std::ios::app | std::ios::binary);
      if (out) {
        out << l << '\n';
      }
    }
  }
  if (GetDebugToDebugger()) {
    const std::string l = where + time + " - " + name + ": " + text;
    if (!Deliver(Destination::Debugger, l) && DebuggerAttached()) {
      std::cerr << (l + "\n") << std::flush;
    }
  }
}

void SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_sink = std::move(sink);
  g_hasSink.store(static_cast<bool>(g_sink), std::memory_order_release);
}

Message::Message() { out_.imbue(std::locale::classic()); }

Message& Message::operator<<(const std::wstring& s) {
  out_ << s;
  return *this;
}
Message& Message::operator<<(std::wstring_view s) {
  out_ << s;
  return *this;
}
Message& Message::operator<<(const wchar_t* s) {
  out_ << (s ? s : L"");
  return *this;
}
Message& Message::operator<<(wchar_t c) {
  out_ << c;
  return *this;
}
Message& Message::operator<<(const std::string& s) { return *this << std::string_view(s); }
Message& Message::operator<<(std::string_view s) {
  // Narrow texts are UTF-8 in this system: decode them so that the line
  // written back out as UTF-8 keeps them intact.
  out_ << utils::str2wstr(std::string(s));
  return *this;
}
Message& Message::operator<<(const char* s) { return *this << std::string_view(s ? s : ""); }
Message& Message::operator<<(char c) {
  out_ << static_cast<wchar_t>(static_cast<unsigned char>(c));
  return *this;
}
Message& Message::operator<<(bool b) {
  out_ << (b ? L"true" : L"false");
  return *this;
}
Message& Message::operator<<(const std::exception& e) {
  out_ << utils::textForLog(std::string(e.what()));
  return *this;
}

}  // namespace velmora::debug

namespace velmora::utils {

std::wstring GetTimeStrMillis() {
  const auto now = std::chrono::system_clock::now();
  const int64_t micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  int64_t seconds = micros / 1000000;
  const int64_t fraction = micros % 1000000;
  std::tm tm = toLocalTime(seconds);
  wchar_t buf[32];
  std::swprintf(buf, sizeof buf / sizeof buf[0], L"%02d:%02d:%02d.%06lld", tm.tm_hour, tm.tm_min,
                tm.tm_sec, static_cast<long long>(fraction));
  return buf;
}

}  // namespace velmora::utils
