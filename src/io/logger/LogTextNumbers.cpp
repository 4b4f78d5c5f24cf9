#include "io/logger/LogTextNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace velmora::logtext {

namespace {

// Wide enough for any double in fixed notation with up to nine decimals
// (309 integer digits, sign, point, decimals).
constexpr size_t kNumberBuffer = 400;

// to_chars prints infinities and NaN as "inf" and "nan" with their sign, as
// printf does; it never looks at the locale.
void print(std::string& out, double value, std::chars_format format, int precision) {
  char buffer[kNumberBuffer];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (result.ec != std::errc()) {
    out += std::isnan(value) ? "nan" : "0";
    return;
  }
  out.append(buffer, result.ptr);
}

// The shortest digits of a finite value: its sign, its digits without
// leading or trailing zeros, and the decimal exponent of the first digit.
struct Shortest {
  bool negative = false;
  char digits[24];
  int count = 0;
  int exponent = 0;
};

Shortest shortestOf(double value) {
  char buffer[48];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  Shortest s;
  const char* p = buffer;
  if (*p == '-') {
    s.negative = true;
    ++p;
  }
  for (; p != result.ptr && *p != 'e'; ++p) {
    if (*p != '.') s.digits[s.count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, exponent);
  s.exponent = exponent;
  return s;
}

// A value in fixed notation from its shortest digits, with no trailing zeros
// behind the point (nor the point when nothing follows it).
void appendPlain(std::string& out, const Shortest& s) {
  if (s.negative) out += '-';
  if (s.exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-s.exponent - 1), '0');
    out.append(s.digits, static_cast<size_t>(s.count));
    return;
  }
  const int integer = s.exponent + 1;
  if (s.count <= integer) {
    out.append(s.digits, static_cast<size_t>(s.count));
    out.append(static_cast<size_t>(integer - s.count), '0');
    return;
  }
  out.append(s.digits, static_cast<size_t>(integer));
  out += '.';
  out.append(s.digits + integer, static_cast<size_t>(s.count - integer));
}

// Below this magnitude half a unit in the last place is under half a
// nanosecond, so digits of nine decimals or fewer are the exact rounding.
constexpr double kTimeShortestLimit = 4194304.0;  // 2^22

}  // namespace

void appendGeneral(std::string& out, double value) {
  // A value of at most six significant digits is %g's rounding of itself:
  // the double is within far less than half a unit of the sixth digit of
  // its shortest form, and %g picks its notation by that form's exponent.
  if (std::isfinite(value) && value != 0.0) {
    const Shortest s = shortestOf(value);
    if (s.count <= 6) {
      if (s.exponent < -4 || s.exponent >= 6) {
        print(out, value, std::chars_format::general, 6);
      } else {
        appendPlain(out, s);
      }
      return;
    }
  }
  print(out, value, std::chars_format::general, 6);
}

std::string general(double value) {
  std::string text;
  appendGeneral(text, value);
  return text;
}

std::string fixed(double value, int decimals, int width) {
  std::string text;
  print(text, value, std::chars_format::fixed, decimals);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  }
  return text;
}

void appendTime(std::string& out, double seconds) {
  if (std::isfinite(seconds) && std::fabs(seconds) < kTimeShortestLimit) {
    const Shortest s = shortestOf(seconds);
    const int decimals = s.count - 1 - s.exponent;
    if (decimals <= 9) {
      if (seconds == 0.0) {
        out += s.negative ? "-0.0" : "0.0";
        return;
      }
      appendPlain(out, s);
      if (decimals <= 0) out += ".0";
      return;
    }
  }
  const size_t start = out.size();
  print(out, seconds, std::chars_format::fixed, 9);
  while (out.size() - start > 1 && out.back() == '0' && out[out.size() - 2] != '.') {
    out.pop_back();
  }
}

}  // namespace velmora::logtext
