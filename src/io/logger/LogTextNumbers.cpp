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

// Decimal digits of n, most significant first, at least `width` of them.
void appendDigits(std::string& out, uint64_t n, int width) {
  char buffer[24];
  int count = 0;
  do {
    buffer[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (; count < width; ++count) buffer[count] = '0';
  while (count > 0) out += buffer[--count];
}

// The nearest integer to `scaled` when that is clear: the value was scaled
// in extended precision, whose error is far below a millionth of a unit,
// so only a value that close to a half needs the exact rounding.
bool clearlyRounded(long double scaled, uint64_t& n) {
  const auto whole = static_cast<uint64_t>(scaled);  // scaled is not negative
  const long double fraction = scaled - static_cast<long double>(whole);
  if (fraction > 0.5L - 1e-6L && fraction < 0.5L + 1e-6L) return false;
  n = whole + (fraction > 0.5L ? 1 : 0);
  return true;
}

// Below this magnitude a time scaled to nanoseconds stays within the
// integers extended precision holds with room to spare.
constexpr double kTimeFastLimit = 4194304.0;  // 2^22 s
// %g prints in fixed notation when the decimal exponent of the rounded value
// lies in [-4, 6); there, powers of ten to scale by are exact.
constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L,
                                   1e6L, 1e7L, 1e8L, 1e9L, 1e10L};
// 10^-3 to 10^6: the magnitudes where the decimal exponent grows by one.
constexpr double kDecades[] = {1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

}  // namespace

void appendGeneral(std::string& out, double value) {
  // Six significant digits in fixed notation, by scaling the magnitude to an
  // integer of six digits: exact for any value not next to a rounding tie.
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-4 && magnitude < 999999.5) {
    // The decimal exponent of the magnitude, near enough: a value next to a
    // power of ten is put right below.
    int exponent = -4;
    while (exponent < 5 && magnitude >= kDecades[exponent + 5]) ++exponent;
    long double scaled = static_cast<long double>(magnitude) * kPowers[5 - exponent];
    if (scaled < 99999.5L && exponent > -4) {
      --exponent;
      scaled = static_cast<long double>(magnitude) * kPowers[5 - exponent];
    } else if (scaled >= 999999.5L && exponent < 5) {
      ++exponent;
      scaled = static_cast<long double>(magnitude) * kPowers[5 - exponent];
    }
    uint64_t digits = 0;
    if (scaled >= 99999.5L && scaled < 999999.5L && clearlyRounded(scaled, digits)) {
      if (digits == 1000000) {  // rounded up to the next power of ten
        digits = 100000;
        ++exponent;
      }
      if (exponent <= 5) {
        // digits holds six significant digits; the point stands after
        // exponent + 1 of them.
        int decimals = 5 - exponent;
        while (decimals > 0 && digits % 10 == 0) {
          digits /= 10;
          --decimals;
        }
        if (value < 0) out += '-';
        if (decimals == 0) {
          appendDigits(out, digits, 1);
          return;
        }
        uint64_t unit = 1;
        for (int k = 0; k < decimals; ++k) unit *= 10;
        appendDigits(out, digits / unit, 1);
        out += '.';
        appendDigits(out, digits % unit, decimals);
        return;
      }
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
  // Nanoseconds as an integer, unless the value sits next to a rounding tie.
  const double magnitude = std::fabs(seconds);
  uint64_t nanoseconds = 0;
  if (magnitude < kTimeFastLimit &&
      clearlyRounded(static_cast<long double>(magnitude) * kPowers[9], nanoseconds)) {
    if (std::signbit(seconds)) out += '-';
    appendDigits(out, nanoseconds / 1000000000, 1);
    out += '.';
    uint64_t fraction = nanoseconds % 1000000000;
    int decimals = 9;
    while (decimals > 1 && fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    appendDigits(out, fraction, decimals);
    return;
  }
  const size_t start = out.size();
  print(out, seconds, std::chars_format::fixed, 9);
  while (out.size() - start > 1 && out.back() == '0' && out[out.size() - 2] != '.') {
    out.pop_back();
  }
}

}  // namespace velmora::logtext
