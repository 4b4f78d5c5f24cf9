#include "wx/common/NumberTexts.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>

int32_t GetTrailingNumber(const wxString& text) {
  const auto isNumberChar = [](wxUniChar c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-';
  };
  size_t end = text.length();
  while (end > 0 && !isNumberChar(text[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && isNumberChar(text[begin - 1])) --begin;
  if (begin == end) return -1;
  const std::string run = text.Mid(begin, end - begin).ToStdString();
  // strtol reads an optional sign and then digits as far as they go, so
  // "12-3" is 12 and "--" reads nothing.
  char* stop = nullptr;
  errno = 0;
  const long value = std::strtol(run.c_str(), &stop, 10);
  if (stop == run.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

wxString DoubleToString(double value) {
  // The C form whatever the user's locale: the texts go back into number
  // fields that read the C form only. Room for the largest double in fixed
  // notation.
  std::array<char, 330> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                          std::chars_format::fixed, 8);
  if (error != std::errc()) return wxString();
  wxString text(digits.data(), static_cast<size_t>(end - digits.data()));
  while (text.length() > 1 && text.Last() == '0') {
    text.RemoveLast();
    const wxUniChar last = text.Last();
    if (!((last >= '0' && last <= '9') || last == '+' || last == '-')) {
      text.RemoveLast();
      break;
    }
  }
  return text;
}
