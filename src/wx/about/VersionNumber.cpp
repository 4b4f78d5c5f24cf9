/*
 * Converts versions between text, base-100 numbers and four 32-bit parts. FromString filters the
 * characters, then splits twice with the same helper, first at the plus and then at the dots;
 * FromNumber and ToNumber take apart and rebuild digit pairs. No input is reported as an error:
 * missing parts become zero and oversized values stop at the 32-bit maximum.
 */
#include "wx/about/VersionNumber.h"

#include <array>
#include <limits>
#include <vector>

namespace {

constexpr uint64_t kVersionNumberMost = std::numeric_limits<uint32_t>::max();

// Pieces between separators: an empty piece before the first separator or
// between two counts, one after the last does not.
std::vector<std::wstring> VersionPieces(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(separator, start);
    if (end == std::wstring::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The value of a piece's digits (it holds no others), saturated.
uint32_t VersionPieceValue(const std::wstring& digits) {
  uint64_t value = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') continue;
    value = value * 10 + static_cast<uint64_t>(c - L'0');
    // Stopping here also keeps the 64-bit value from overflowing on long runs of digits.
    if (value > kVersionNumberMost) return static_cast<uint32_t>(kVersionNumberMost);
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

VersionNumber VersionNumber::FromString(const std::wstring& text) {
  std::wstring kept;
  // "v1.2.3+45-rc1" is kept as "1.2.3+45"; without a hyphen, find gives npos and substr takes the
  // whole text.
  for (wchar_t c : text.substr(0, text.find(L'-'))) {
    if ((c >= L'0' && c <= L'9') || c == L'.' || c == L'+') kept.push_back(c);
  }
  VersionNumber v;
  const std::vector<std::wstring> pieces = VersionPieces(kept, L'+');
  if (pieces.empty()) return v;
  const std::array<uint32_t*, 4> parts = {&v.major, &v.minor, &v.update, &v.build};
  const std::vector<std::wstring> numbers = VersionPieces(pieces[0], L'.');
  for (size_t i = 0; i < numbers.size() && i < parts.size(); ++i) {
    *parts[i] = VersionPieceValue(numbers[i]);
  }
  if (pieces.size() >= 2) v.build = VersionPieceValue(pieces[1]);
  return v;
}

VersionNumber VersionNumber::FromNumber(uint32_t n) {
  // Whole numbers throughout: the pairs of 1000000 are 1, 0, 0, 0, which a
  // logarithm in floating point counts one short of.
  std::vector<uint32_t> pairs;  // least significant first
  // For 3070104 the pairs are 4, 1, 7, 3, read backwards below; 0 gives no pairs and so 0.0.0.0.
  for (uint32_t rest = n; rest != 0; rest /= 100) pairs.push_back(rest % 100);
  std::array<uint32_t, 4> parts{};
  for (size_t i = 0; i < parts.size() && i < pairs.size(); ++i) {
    parts[i] = pairs[pairs.size() - 1 - i];
  }
  return {parts[0], parts[1], parts[2], parts[3]};
}

uint32_t VersionNumber::ToNumber() const {
  uint64_t n = 0;
  for (uint32_t part : {major, minor, update, build}) {
    n = n * 100 + part;
    // Checked after each part, so that n times 100 plus a 32-bit part still fits in 64 bits.
    if (n > kVersionNumberMost) return static_cast<uint32_t>(kVersionNumberMost);
  }
  return static_cast<uint32_t>(n);
}

std::wstring VersionNumber::ToString(const std::wstring& separator) const {
  std::wstring text = L"v" + std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." +
                      std::to_wstring(update);
  if (build != 0) text += (separator.empty() ? L"." : separator) + std::to_wstring(build);
  return text;
}
