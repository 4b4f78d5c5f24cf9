/*
 * Builds and reads the texts exchanged with the map page: the script that shows an image, the
 * start coordinate the page reports, the choice of what to do with a navigation and the names of
 * load errors. The functions keep no state, so they can be called in any order.
 */
#include "wx/MapPageTexts.h"

#include <array>
#include <cwchar>
#include <cwctype>

namespace map_page_texts {

// Makes text fit inside a single-quoted script string; the caller adds the quotes. The two Unicode
// separators count as line ends in older JavaScript and would break the literal there.
std::wstring EscapeSingleQuoted(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'\'': out += L"\\'"; break;
      case L'\r': out += L"\\r"; break;
      case L'\n': out += L"\\n"; break;
      case 0x2028: out += L"\\u2028"; break;
      case 0x2029: out += L"\\u2029"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::wstring InitImageScript(double y1, double x1, double y2, double x2, const std::wstring& url) {
  // Room for the worst case: a double printed with %f takes at most 317 characters, so four and
  // the brackets stay under 1300.
  wchar_t bounds[1600];
  swprintf(bounds, 1600, L"[[%f, %f], [%f, %f]]", y1, x1, y2, x2);
  return L"initImage(" + std::wstring(bounds) + L", '" + EscapeSingleQuoted(url) + L"');";
}

// Goes by the punctuation alone and ignores the key names: {"lat":48.5,"lng":11.25} gives "48.5"
// and "11.25". Without a closing brace the second value runs to the end.
std::optional<std::pair<std::wstring, std::wstring>> ParseStartCoord(const std::wstring& message) {
  const size_t colon1 = message.find(L':');
  if (colon1 == std::wstring::npos) return std::nullopt;
  const size_t comma = message.find(L',', colon1 + 1);
  if (comma == std::wstring::npos) return std::nullopt;
  const size_t colon2 = message.find(L':', comma + 1);
  if (colon2 == std::wstring::npos) return std::nullopt;
  const size_t brace = message.find(L'}', colon2 + 1);
  std::wstring first = message.substr(colon1 + 1, comma - colon1 - 1);
  std::wstring second = brace == std::wstring::npos
                            ? message.substr(colon2 + 1)
                            : message.substr(colon2 + 1, brace - colon2 - 1);
  return std::make_pair(std::move(first), std::move(second));
}

std::wstring CutDecimals(const std::wstring& value, size_t decimals) {
  const size_t point = value.find(L'.');
  if (point == std::wstring::npos || value.size() - point - 1 <= decimals) return value;
  // Cuts without rounding: "48.1234567" with 6 decimals becomes "48.123456".
  return value.substr(0, point + 1 + decimals);
}

std::optional<std::wstring> StartCoordText(const std::wstring& message, int mapSelection) {
  const auto values = ParseStartCoord(message);
  if (!values) return std::nullopt;
  const bool world = mapSelection == 0;
  const size_t decimals = world ? 6 : 2;
  const std::wstring first = CutDecimals(values->first, decimals);
  const std::wstring second = CutDecimals(values->second, decimals);
  // Selection 0 keeps the page's order; otherwise the pair is swapped, so 20.567 and 10.123 become
  // "10.12;20.56".
  return world ? first + L";" + second : second + L";" + first;
}

namespace {

// The scheme must be given in lower case, as only the address is lowered. The colon is tested
// right after it, so "http" does not match "https:".
bool HasUrlScheme(const std::wstring& url, const std::wstring& scheme) {
  if (url.size() <= scheme.size() || url[scheme.size()] != L':') return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(url[i]))) != scheme[i]) return false;
  return true;
}

}  // namespace

Navigation DecideNavigation(const std::wstring& url, const std::wstring& pageUrl, bool pageLoaded) {
  // The fragment is dropped so that jumps within the page proceed.
  const std::wstring target = url.substr(0, url.find(L'#'));
  if (!pageLoaded || target == pageUrl) return Navigation::Proceed;
  if (HasUrlScheme(url, L"http") || HasUrlScheme(url, L"https")) return Navigation::OpenInBrowser;
  return Navigation::Veto;
}

std::wstring ErrorKindName(int kind) {
  // The order must follow wxWebViewNavigationError, whose value is the index.
  static const std::array<const wchar_t*, 8> names = {
      L"wxWEBVIEW_NAV_ERR_CONNECTION",     L"wxWEBVIEW_NAV_ERR_CERTIFICATE",
      L"wxWEBVIEW_NAV_ERR_AUTH",           L"wxWEBVIEW_NAV_ERR_SECURITY",
      L"wxWEBVIEW_NAV_ERR_NOT_FOUND",      L"wxWEBVIEW_NAV_ERR_REQUEST",
      L"wxWEBVIEW_NAV_ERR_USER_CANCELLED", L"wxWEBVIEW_NAV_ERR_OTHER",
  };
  if (kind < 0 || kind >= static_cast<int>(names.size())) return {};
  return names[static_cast<size_t>(kind)];
}

}  // namespace map_page_texts
