#include "wx/convert/CreateDateText.h"

#include <cwctype>
#include <limits>
#include <string>

namespace {

// The magnitude and sign of a decimal number with optional leading white
// space and sign, the whole text consumed; none past `most`.
struct Decimal {
  bool negative = false;
  uint64_t magnitude = 0;
};
std::optional<Decimal> ReadDecimal(const wxString& text, uint64_t most) {
  const std::wstring wide = text.ToStdWstring();
  size_t at = 0;
  while (at < wide.size() && std::iswspace(static_cast<wint_t>(wide[at]))) ++at;
  Decimal number;
  if (at < wide.size() && (wide[at] == L'+' || wide[at] == L'-')) {
    number.negative = wide[at] == L'-';
    ++at;
  }
  if (at == wide.size()) return std::nullopt;
  for (; at < wide.size(); ++at) {
    if (wide[at] < L'0' || wide[at] > L'9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(wide[at] - L'0');
    if (number.magnitude > (most - digit) / 10) return std::nullopt;
    number.magnitude = number.magnitude * 10 + digit;
  }
  return number;
}

}  // namespace

bool IsTypedCreateDate(const wxString& text) {
  // The unsigned conversion takes a minus sign as a negation of what fits.
  return ReadDecimal(text, std::numeric_limits<uint32_t>::max()).has_value();
}

std::optional<int64_t> ParseCreateDate(const wxString& text) {
  constexpr auto kMost = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const auto number = ReadDecimal(text, kMost + 1);
  if (!number) return std::nullopt;
  if (!number->negative) {
    if (number->magnitude > kMost) return std::nullopt;
    return static_cast<int64_t>(number->magnitude);
  }
  if (number->magnitude == kMost + 1) return std::numeric_limits<int64_t>::min();
  return -static_cast<int64_t>(number->magnitude);
}
