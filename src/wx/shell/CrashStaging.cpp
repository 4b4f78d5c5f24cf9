/*
 * Writes the crash record with a hand-made number conversion and reads it back at the next start,
 * so writer and parser must agree on the five-character "time " prefix and the line end.
 */
#include "wx/shell/CrashStaging.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdint>

void WriteCrashStaging(int fd, std::time_t when) {
  char line[32] = "time ";
  char digits[24];
  int count = 0;
  auto value = static_cast<uint64_t>(when < 0 ? 0 : when);
  // Digits come out lowest first and are copied back in reverse; do-while makes 0 yield one digit.
  // The 20 digits of the largest value, prefix and newline take 26 of the 32 bytes.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  size_t length = 5;
  while (count > 0) line[length++] = digits[--count];
  line[length++] = '\n';
  [[maybe_unused]] const ssize_t written = write(fd, line, length);
  void* frames[64];
  const int depth = backtrace(frames, 64);
  backtrace_symbols_fd(frames, depth, fd);
}

std::optional<std::time_t> CrashStagingTime(const wxString& text) {
  const wxString first = text.BeforeFirst('\n');
  if (!first.StartsWith("time ")) return std::nullopt;
  const wxString number = first.Mid(5);
  wxLongLong_t value = 0;
  if (number.empty() || !number.ToLongLong(&value, 10) || value < 0) return std::nullopt;
  return static_cast<std::time_t>(value);
}

wxString CrashVersionInfo(std::time_t when, const wxString& description, const wxString& version) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return wxString::FromAscii(stamp) + "\n" + wxString::Format("%s v%s\n", description, version);
}
