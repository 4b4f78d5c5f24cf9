#pragma once
// Number text in the classic locale, whatever locale the host program sets.

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace velmora::text {

// Classic-locale number text: integers in decimal, floating point like a
// stream's default (six significant digits).
std::wstring FormatNumber(double v);
std::wstring FormatNumber(float v);
std::wstring FormatNumber(int64_t v);
std::wstring FormatNumber(uint64_t v);
template <class T>
  requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
std::wstring FormatNumber(T v) {
  if constexpr (std::is_signed_v<T>) {
    return FormatNumber(static_cast<int64_t>(v));
  } else {
    return FormatNumber(static_cast<uint64_t>(v));
  }
}

// Classic-locale parsing; false when the text is not a whole number of the
// type (integers: optional sign and decimal digits; a minus sign on an
// unsigned type wraps, as the option library has always accepted).
bool ParseNumber(const std::wstring& s, uint64_t& out, uint64_t max);
bool ParseNumber(const std::wstring& s, int64_t& out, int64_t min, int64_t max);
bool ParseNumber(const std::wstring& s, double& out);

// Parses one option value of type T in the classic locale; false when the
// text is not a value of T.
template <class T>
bool ParseClassic(const std::wstring& s, T& value) {
  bool ok;
  if constexpr (std::is_floating_point_v<T>) {
    double d = 0;
    ok = ParseNumber(s, d);
    value = static_cast<T>(d);
  } else if constexpr (std::is_signed_v<T>) {
    int64_t v = 0;
    ok = ParseNumber(s, v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    value = static_cast<T>(v);
  } else {
    uint64_t v = 0;
    ok = ParseNumber(s, v, std::numeric_limits<T>::max());
    value = static_cast<T>(v);
  }
  return ok;
}

}  // namespace velmora::text
