#include "data/ClassicNumbers.h"

#include <charconv>
#include <locale>
#include <sstream>

namespace velmora::text {

namespace {
template <class T>
std::wstring formatClassic(T v) {
  std::wostringstream out;
  out.imbue(std::locale::classic());
  out << v;
  return out.str();
}

bool toAscii(const std::wstring& s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  for (wchar_t c : s) {
    if (c <= 0 || c > 0x7F) {
      return false;
    }
    out.push_back(static_cast<char>(c));
  }
  return true;
}

bool parseDigits(const std::string& s, size_t start, uint64_t& out) {
  if (start >= s.size()) {
    return false;
  }
  uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v, 10);
  if (ec != std::errc() || ptr != s.data() + s.size()) {
    return false;
  }
  out = v;
  return true;
}
}  // namespace

std::wstring FormatNumber(double v) { return formatClassic(v); }
std::wstring FormatNumber(float v) { return formatClassic(v); }
std::wstring FormatNumber(int64_t v) { return std::to_wstring(v); }
std::wstring FormatNumber(uint64_t v) { return std::to_wstring(v); }

bool ParseNumber(const std::wstring& ws, uint64_t& out, uint64_t max) {
  std::string s;
  if (!toAscii(ws, s) || s.empty()) {
    return false;
  }
  const bool negative = s[0] == '-';
  const size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (start < s.size() && (s[start] < '0' || s[start] > '9')) {
    return false;
  }
  uint64_t v = 0;
  if (!parseDigits(s, start, v) || v > max) {
    return false;
  }
  // "-1" for an unsigned option has always meant the largest value; keep it.
  out = negative ? ((~v + 1) & max) : v;
  return true;
}

bool ParseNumber(const std::wstring& ws, int64_t& out, int64_t min, int64_t max) {
  std::string s;
  if (!toAscii(ws, s) || s.empty()) {
    return false;
  }
  const bool negative = s[0] == '-';
  const size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (start < s.size() && (s[start] < '0' || s[start] > '9')) {
    return false;
  }
  uint64_t magnitude = 0;
  if (!parseDigits(s, start, magnitude)) {
    return false;
  }
  if (negative) {
    if (magnitude > static_cast<uint64_t>(-(min + 1)) + 1) {
      return false;
    }
    out = magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
  } else {
    if (magnitude > static_cast<uint64_t>(max)) {
      return false;
    }
    out = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool ParseNumber(const std::wstring& ws, double& out) {
  std::string s;
  if (!toAscii(ws, s) || s.empty()) {
    return false;
  }
  size_t start = 0;
  if (s[0] == '+') {
    start = 1;
    if (s.size() == 1 || s[1] == '-' || s[1] == '+') {
      return false;
    }
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) {
    return false;
  }
  out = v;
  return true;
}

}  // namespace velmora::text
