#pragma once
// Process-wide diagnostics log: one level, three switchable destinations
// (console, "velmoraStudio.log" in the working directory, debugger output).
//
// Every logging site goes through VM_LOG(threshold, a << b << c): the
// threshold test comes first, so a statement below the level formats nothing.
//
// Where a line comes from (file, line, function) travels one way only: as a
// std::source_location. VM_LOG takes the statement's own; a shared helper
// that logs on behalf of its caller takes the caller's as a defaulted last
// parameter (std::source_location where = std::source_location::current())
// and logs through VM_LOG_AT(where, ...), so every line names the file and
// line of the function it names.
//
// Level and destinations are atomics. Any code may log while holding its own
// locks, so the sink's lock (SetSink) comes after every lock of the library:
// a sink runs under it and must neither log nor call into the library.

#include <cstdint>
#include <exception>
#include <functional>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmora::debug {

void SetLevel(int32_t level);
int32_t GetLevel();
void SetDest(bool console, bool file, bool debugger);
bool GetDebugToCout();
bool GetDebugToFile();
bool GetDebugToDebugger();

// True when a statement with this threshold would be written somewhere.
bool IsEnabled(int32_t threshold);

// Writes one statement to every active destination, as coming from `where`
// (its function name is reduced to the qualified name).
void Write(int32_t threshold, const std::source_location& where, const std::wstring& message);

// Reduces a compiler pretty-function text ("void ns::C::f(int) const") to the
// qualified name ("ns::C::f").
std::string QualifiedName(std::string_view prettyFunction);

enum class Destination { Console, File, Debugger };

// Replaces the real destinations by a callback that receives each formatted
// line (without the end of line), as UTF-8. The destination flags still
// decide which lines are produced. Pass an empty function to restore the real
// outputs. Meant for tests.
using Sink = std::function<void(Destination, const std::string& line)>;
void SetSink(Sink sink);

// Message builder of the log statement: numbers in the classic locale, narrow
// texts widened byte by byte, booleans as "true"/"false", an exception as its
// what() made fit for one line (utils::textForLog): exception texts often
// quote outside input.
class Message {
public:
  Message();
  Message& operator<<(const std::wstring& s);
  Message& operator<<(std::wstring_view s);
  Message& operator<<(const wchar_t* s);
  Message& operator<<(wchar_t c);
  Message& operator<<(const std::string& s);
  Message& operator<<(std::string_view s);
  Message& operator<<(const char* s);
  Message& operator<<(char c);
  Message& operator<<(bool b);
  Message& operator<<(const std::exception& e);
  template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, wchar_t>)
  Message& operator<<(T v) {
    if constexpr (sizeof(T) == 1) {
      out_ << static_cast<int>(v);  // bytes print as numbers, not characters
    } else {
      out_ << v;
    }
    return *this;
  }
  std::wstring str() const { return out_.str(); }

private:
  std::wostringstream out_;
};

}  // namespace velmora::debug

namespace velmora::utils {
// Local time of day with microseconds, "hh:mm:ss.ffffff".
std::wstring GetTimeStrMillis();
}  // namespace velmora::utils

#define VM_LOG(threshold, ...) VM_LOG_AT(::std::source_location::current(), threshold, __VA_ARGS__)

// As VM_LOG, reported at `location` (a std::source_location): for a shared
// helper that logs on behalf of its caller, taking the caller's location as a
// defaulted std::source_location::current() argument.
#define VM_LOG_AT(location, threshold, ...)                                    \
  do {                                                                         \
    if (::velmora::debug::IsEnabled(threshold)) {                              \
      ::velmora::debug::Message vm_log_message_;                               \
      vm_log_message_ << __VA_ARGS__;                                          \
      ::velmora::debug::Write((threshold), (location), vm_log_message_.str()); \
    }                                                                          \
  } while (0)
