/*
 * Strict readers for typed numbers and Bluetooth keys. The number readers report bad input as an
 * empty optional, which lets ParseProtocolID try one base, then the other, then its default.
 */
#include "wx/connection/ConnectionTexts.h"

namespace connection_texts {

namespace {

int ConnectionTextsHexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

std::optional<uint32_t> ParseDecimal(const std::wstring& text) {
  // Ten digits are the most a 32-bit number has (4294967295). The limit also keeps the 64-bit sum
  // from overflowing: 9999999999 still fits and is rejected by the range test below.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - L'0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::optional<uint32_t> ParseHex(const std::wstring& text) {
  std::wstring digits = text;
  if (digits.size() >= 2 && digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X'))
    digits.erase(0, 2);
  // A bare "0x" is empty by now and fails. Eight digits fill 32 bits exactly, so no range test is
  // needed.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (const wchar_t c : digits) {
    const int d = ConnectionTextsHexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value;
}

uint32_t ParseProtocolID(const std::wstring& text) {
  constexpr uint32_t kDefault = 0xBABE;
  // Only a lower-case "0x" selects hexadecimal first; "0X1F" fails as decimal and then still gives
  // 31.
  const bool hexFirst = text.rfind(L"0x", 0) == 0;
  const auto first = hexFirst ? ParseHex(text) : ParseDecimal(text);
  if (first) return *first;
  const auto second = hexFirst ? ParseDecimal(text) : ParseHex(text);
  return second.value_or(kDefault);
}

bool IsDeviceAddress(const std::wstring& key) {
  if (key.size() != 17) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const bool separator = i % 3 == 2;
    if (separator ? key[i] != L':' : ConnectionTextsHexDigit(key[i]) < 0) return false;
  }
  return true;
}

}  // namespace connection_texts
