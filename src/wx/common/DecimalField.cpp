/*
 * Reads a number in one pass over the text, holding it in 64 bits so that it can be limited at the
 * end.
 */
#include "wx/common/DecimalField.h"

#include <algorithm>

namespace {

bool IsDecimalFieldBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

}  // namespace

int64_t ReadDecimalField(const std::wstring& text, int64_t low, int64_t high) {
  size_t at = 0;
  while (at < text.size() && IsDecimalFieldBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
  // Beyond this the value is past every limit; more digits change nothing.
  constexpr int64_t kSaturated = int64_t{1} << 40;
  int64_t value = 0;
  // Capping at each digit keeps the next multiplication by ten far from overflow.
  for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at)
    value = std::min(kSaturated, value * 10 + (text[at] - L'0'));
  if (negative) value = -value;
  // std::clamp is undefined when high is below low; such limits give low.
  return std::clamp(value, low, std::max(low, high));
}
