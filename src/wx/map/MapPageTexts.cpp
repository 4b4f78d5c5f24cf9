/*
 * Builds the scripts and addresses handed to the map page and reads back the text that comes from
 * it. ChooseMapView assembles a view's scripts, passing an image address through InitImageScript
 * and EscapeSingleQuoted, while StartCoordText runs a message through ParseStartCoord and then
 * CutDecimals. FileUrl percent-encodes a path, and ReadFileSystemUrl undoes such encoding with
 * PercentDecode. The functions keep no changing state, so they can be called in any order, and the
 * optional-returning readers give nothing at all instead of a partial result.
 */
#include "wx/map/MapPageTexts.h"

#include <array>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "data/ClassicNumbers.h"

namespace map_page_texts {

// Works in a single pass over the input, so the backslashes it adds are not escaped again: it's
// becomes it\'s.
std::wstring EscapeSingleQuoted(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'\'': out += L"\\'"; break;
      case L'\r': out += L"\\r"; break;
      case L'\n': out += L"\\n"; break;
      // Older JavaScript engines treat U+2028 and U+2029 as line ends, which would break a string
      // literal just as a raw newline does.
      case 0x2028: out += L"\\u2028"; break;
      case 0x2029: out += L"\\u2029"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::wstring InitImageScript(double y1, double x1, double y2, double x2, const std::wstring& url) {
  // Large enough for any finite bounds: "%f" of the largest double takes 309 digits, a sign, a
  // point and 6 decimals, 317 characters. Four of them with 12 characters of punctuation make
  // 1280.
  wchar_t bounds[1600];
  swprintf(bounds, 1600, L"[[%f, %f], [%f, %f]]", y1, x1, y2, x2);
  return L"initImage(" + std::wstring(bounds) + L", '" + EscapeSingleQuoted(url) + L"');";
}

MapView ChooseMapView(const MapViewInputs& in) {
  const auto flag = [](bool on) { return std::wstring(on ? L"true" : L"false"); };
  MapView view;
  switch (in.selection) {
    case 0:
    case 1:
      view.page = 0;
      view.drawTracks = true;
      // Queued first for both the map and the image, since the scripts run in vector order and the
      // init call comes last.
      view.scripts.push_back(L"enableContextMenu(" + flag(in.expert && in.webKit) + L");");
      if (in.selection == 0) {
        view.scripts.push_back(L"enableLayers(" + flag(in.expert || in.openStreetMapHDLayers) +
                               L", " + flag(in.expert || in.googleMapsLayers) + L");");
        view.scripts.push_back(L"initMap();");
      } else {
        view.scripts.push_back(
            InitImageScript(in.imageY1, in.imageX1, in.imageY2, in.imageX2, in.imageUrl));
      }
      break;
    case 2:
    case 3:
      // Map and image share page 0, so the plot pages lie one below their selection: 2 gives page
      // 1 and 3 gives page 2.
      view.page = in.selection - 1;
      view.fitPlots = true;
      break;
    // Keeps the defaults of MapView: page 3, no scripts, nothing fitted or drawn.
    default: break;
  }
  return view;
}

// Each search starts behind the previous hit, which fixes the order ":" "," ":" "}". From
// {"lat":48.5,"lng":11.25} come "48.5" and "11.25". The pieces are neither trimmed nor checked to
// be numbers.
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

// Cuts without rounding: "2.789" with 2 decimals gives "2.78", and "2.7" stays as it is.
std::wstring CutDecimals(const std::wstring& value, size_t decimals) {
  const size_t point = value.find(L'.');
  if (point == std::wstring::npos || value.size() - point - 1 <= decimals) return value;
  return value.substr(0, point + 1 + decimals);
}

// Any selection other than 0 is treated as the image. Values 12.345 and 67.891 give
// "12.345;67.891" for selection 0 and "67.89;12.34" otherwise.
std::optional<std::wstring> StartCoordText(const std::wstring& message, int mapSelection) {
  const auto values = ParseStartCoord(message);
  if (!values) return std::nullopt;
  const bool world = mapSelection == 0;
  const size_t decimals = world ? 6 : 2;
  const std::wstring first = CutDecimals(values->first, decimals);
  const std::wstring second = CutDecimals(values->second, decimals);
  return world ? first + L";" + second : second + L";" + first;
}

namespace {

// Only the address is folded to lower case, so the scheme must be passed in lower case. Requiring
// the colon right behind it keeps "https:" from matching "http".
bool HasUrlScheme(const std::wstring& url, const std::wstring& scheme) {
  if (url.size() <= scheme.size() || url[scheme.size()] != L':') return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(url[i]))) != scheme[i]) return false;
  return true;
}

}  // namespace

// The fragment is cut from the target only, so pageUrl has to come without one. The comparison is
// exact, which is why FileUrl has to produce the same encoding as the web view.
Navigation DecideNavigation(const std::wstring& url, const std::wstring& pageUrl, bool pageLoaded) {
  const std::wstring target = url.substr(0, url.find(L'#'));
  if (!pageLoaded || target == pageUrl) return Navigation::Proceed;
  if (HasUrlScheme(url, L"http") || HasUrlScheme(url, L"https")) return Navigation::OpenInBrowser;
  return Navigation::Veto;
}

std::wstring ErrorKindName(int kind) {
  static const std::array<const wchar_t*, 8> names = {
      L"wxWEBVIEW_NAV_ERR_CONNECTION",     L"wxWEBVIEW_NAV_ERR_CERTIFICATE",
      L"wxWEBVIEW_NAV_ERR_AUTH",           L"wxWEBVIEW_NAV_ERR_SECURITY",
      L"wxWEBVIEW_NAV_ERR_NOT_FOUND",      L"wxWEBVIEW_NAV_ERR_REQUEST",
      L"wxWEBVIEW_NAV_ERR_USER_CANCELLED", L"wxWEBVIEW_NAV_ERR_OTHER",
  };
  // Checked before the cast, which would turn a negative kind into a huge index.
  if (kind < 0 || kind >= static_cast<int>(names.size())) return {};
  return names[static_cast<size_t>(kind)];
}

namespace {

// Expects a valid code point; FileUrl replaces surrogates and values above 0x10FFFF beforehand.
// U+00E9 takes the two-byte branch and becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// "/" is kept so that the path stays divided, and "%" is not, so a literal percent sign becomes
// "%25" and decodes back to itself.
bool KeptInUrlPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~/!$&'()*+,=:@").find(static_cast<char>(c)) != std::string::npos;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Refuses an escape cut off by the end of the text, such as "a%2", before its digits are read.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::wstring FileUrl(const std::wstring& scheme, const std::wstring& absolutePath) {
  std::string utf8;
  for (const wchar_t c : absolutePath) {
    const auto code = static_cast<char32_t>(c);
    // A lone surrogate or a value beyond Unicode has no UTF-8 form.
    AppendUtf8(utf8, code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code);
  }
  const size_t start = !utf8.empty() && utf8[0] == '/' ? 1 : 0;
  static const char kHex[] = "0123456789ABCDEF";
  std::wstring url = scheme + L":///";
  for (size_t i = start; i < utf8.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up give an index of 0 to 15 into kHex and not a negative
    // one.
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (KeptInUrlPath(c)) {
      url += static_cast<wchar_t>(c);
    } else {
      url += L'%';
      url += static_cast<wchar_t>(kHex[c >> 4]);
      url += static_cast<wchar_t>(kHex[c & 0xF]);
    }
  }
  return url;
}

std::optional<FileSystemTarget> ReadFileSystemUrl(const std::string& url) {
  // Cut before decoding, so an encoded "%23" in a file name is not taken for the start of a
  // fragment.
  const std::string address = url.substr(0, url.find_first_of("?#"));
  const size_t slashes = address.find("//");
  if (slashes == std::string::npos) return std::nullopt;
  std::string path = address.substr(slashes + 2);
  FileSystemTarget target;
  const std::string marker = ";protocol=";
  const size_t protocol = path.find(marker);
  if (protocol != std::string::npos) {
    // Searched behind the marker, because the file part has slashes of its own:
    // "/m/a.zip;protocol=zip/p.html" splits into file "/m/a.zip", kind "zip" and entry "p.html".
    const size_t entry = path.find('/', protocol + marker.size());
    if (entry == std::string::npos || entry + 1 >= path.size()) return std::nullopt;
    const auto kind =
        PercentDecode(path.substr(protocol + marker.size(), entry - protocol - marker.size()));
    const auto inner = PercentDecode(path.substr(entry + 1));
    if (!kind || !inner || kind->empty()) return std::nullopt;
    target.archiveKind = *kind;
    target.entry = *inner;
    // Leaves just the file part, so the decoding below serves plain and archive addresses alike.
    path.resize(protocol);
  }
  const auto file = PercentDecode(path);
  if (!file) return std::nullopt;
  // The address names an absolute path without its leading "/".
  target.file = file->empty() || (*file)[0] != '/' ? "/" + *file : *file;
  return target;
}

std::optional<std::vector<double>> ParseNumberList(const std::wstring& text, size_t count) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(L';', start);
    parts.push_back(
        text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  // The parts are counted before any is parsed. "1;2;" has two parts, "1;;2" has three, and an
  // empty text has none.
  if (parts.size() != count) return std::nullopt;
  std::vector<double> numbers;
  for (const std::wstring& part : parts) {
    double value = 0;
    if (!velmora::text::ParseNumber(part, value) || !std::isfinite(value)) return std::nullopt;
    numbers.push_back(value);
  }
  return numbers;
}

}  // namespace map_page_texts
