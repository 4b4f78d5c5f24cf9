#include "io/logger/LogTextNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace velmora::logtext {

namespace {

// to_chars prints infinities and NaN as "inf" and "nan" with their sign, as
// printf does; it never looks at the locale.
std::string print(double value, std::chars_format format, int precision) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (result.ec != std::errc()) {
    return std::isnan(value) ? "nan" : "0";
  }
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string general(double value) { return print(value, std::chars_format::general, 6); }

std::string fixed(double value, int decimals, int width) {
  std::string text = print(value, std::chars_format::fixed, decimals);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  }
  return text;
}

}  // namespace velmora::logtext
