#include "data/Fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <stdexcept>

#include "dll/DebugLog.h"

namespace velmora::utils {

uint32_t getUnsigned(const uint8_t* p, const uint8_t& bits) {
  switch (bits) {
    case 8: return p[0];
    case 16: return (uint32_t{p[0]} << 8) | p[1];
    case 24: return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    case 32: return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    default: VM_LOG(1, "unsupported sample size: " << static_cast<unsigned>(bits)); return 0;
  }
}

int32_t getSigned(const uint8_t* p, const uint8_t& bits) {
  const uint32_t u = getUnsigned(p, bits);
  switch (bits) {
    case 8: return static_cast<int8_t>(u);
    case 16: return static_cast<int16_t>(u);
    case 24:
      return (u & 0x800000u) ? static_cast<int32_t>(u | 0xFF000000u) : static_cast<int32_t>(u);
    default: return static_cast<int32_t>(u);
  }
}

float getFloat(const uint8_t* p, const uint8_t& bits) {
  const uint32_t u = getUnsigned(p, bits);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

void setUnsigned(uint8_t* p, const uint32_t& value, const uint8_t& bits) {
  // Byte count by thresholds: 8..15 -> 1, 16..23 -> 2, 24..31 -> 3, 32+ -> 4.
  size_t pos = 0;
  if (bits >= 32) {
    p[pos++] = static_cast<uint8_t>(value >> 24);
  }
  if (bits >= 24) {
    p[pos++] = static_cast<uint8_t>(value >> 16);
  }
  if (bits >= 16) {
    p[pos++] = static_cast<uint8_t>(value >> 8);
  }
  if (bits >= 8) {
    p[pos] = static_cast<uint8_t>(value);
  }
}

void setSigned(uint8_t* p, const int32_t& value, const uint8_t& bits) {
  setUnsigned(p, static_cast<uint32_t>(value), bits);
}

void setFloat(uint8_t* p, const float& value, const uint8_t& bits) {
  uint32_t u;
  std::memcpy(&u, &value, sizeof u);
  setUnsigned(p, u, bits);
}

float FixedPointToFloat(const int32_t& value, const int32_t& q) {
  const float scale = std::pow(2.0f, static_cast<float>(-q));
  return static_cast<float>(value) * scale;
}

int32_t FloatToFixedPoint(const float& value, const int32_t& q) {
  const float scaled = std::pow(2.0f, static_cast<float>(q)) * value;
  // Outside the signed 32-bit range the conversion is not defined by the
  // language; saturate so that it never is undefined behaviour.
  if (!(scaled > -2147483904.0f)) {
    return std::isnan(scaled) ? 0 : INT32_MIN;
  }
  if (!(scaled < 2147483648.0f)) {
    return INT32_MAX;
  }
  return static_cast<int32_t>(scaled);
}

int32_t CheckedFloatToFixedPoint(float value, int32_t q, const char* what) {
  const float scaled = std::pow(2.0f, static_cast<float>(q)) * value;
  if (!std::isfinite(value) || !(scaled > -2147483904.0f) || !(scaled < 2147483648.0f)) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "%s: value %g cannot be written as fixed point with %d fraction bits", what,
                  static_cast<double>(value), static_cast<int>(q));
    throw std::runtime_error(buf);
  }
  return static_cast<int32_t>(scaled);
}

namespace {
bool isSpace(wchar_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }
int hexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}
}  // namespace

std::vector<uint8_t> fromHex(const std::wstring& input) {
  std::wstring text = input;
  size_t b = 0;
  while (b < text.size() && isSpace(text[b])) ++b;
  size_t e = text.size();
  while (e > b && isSpace(text[e - 1])) --e;
  text = text.substr(b, e - b);

  if (!text.empty() && text[0] == L'[') {
    const size_t close = text.find(L')');
    if (close != std::wstring::npos) {
      text = text.substr(close + 1);
    }
  }
  if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
    text = text.substr(2);
  }
  std::wstring digits;
  digits.reserve(text.size());
  for (wchar_t c : text) {
    if (!std::iswspace(static_cast<wint_t>(c))) {
      digits.push_back(c);
    }
  }
  std::vector<uint8_t> out;
  if (digits.empty()) {
    return out;
  }
  if (digits.size() % 2 != 0) {
    digits.insert(digits.begin(), L'0');
  }
  out.reserve(digits.size() / 2);
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int hi = hexValue(digits[i]);
    const int lo = hexValue(digits[i + 1]);
    if (hi >= 0 && lo >= 0) {
      out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
  }
  return out;
}

std::wstring toHexString(std::span<const uint8_t> bytes, size_t n) {
  if (n == 0 || n > bytes.size()) {
    n = bytes.size();
  }
  std::wstring out = L"[0," + std::to_wstring(n) + L") ";
  static const wchar_t* kDigits = L"0123456789ABCDEF";
  out.reserve(out.size() + n * 2 + n / 4 + 1);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
    if ((i + 1) % 4 == 0) {
      out.push_back(L' ');
    }
  }
  return out;
}

}  // namespace velmora::utils
