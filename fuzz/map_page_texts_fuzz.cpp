// The texts the map window takes from its page: the start-coordinate message
// the page posts, and the addresses it navigates to; also the string content
// the window writes into the page's scripts.
//
// Input: a selector byte, then the text (each byte one character).
//
// Properties:
// - every reader is total: no exception, no crash, no read outside the text;
// - read values are parts of the message, the first without ",", the second
//   without "}", and the field text is never longer than the message;
// - escaped content holds no quote, CR, LF, U+2028 or U+2029 that is not
//   preceded by a backslash, and the escaped form of a text without the
//   escaped characters is the text itself;
// - the map page (with any fragment) proceeds; a non-web scheme is never
//   opened in the browser;
// - a file-system address read names an absolute file, an archive kind only
//   with an entry, and the file an encoded path names is that path;
// - a number field gives exactly the numbers asked for, all finite.

#include <cmath>
#include <cwctype>
#include <string>

#include "support/FuzzSupport.h"
#include "wx/map/MapPageTexts.h"

using namespace velmora::fuzz;

namespace {

std::wstring Chars(const Bytes& bytes) { return std::wstring(bytes.begin(), bytes.end()); }

void Message(Input& in) {
  const std::wstring message = Chars(in.Rest());
  const auto values = map_page_texts::ParseStartCoord(message);
  if (!values) return;
  Check(message.find(values->first) != std::wstring::npos, "first value is in the message",
        Printable(message));
  Check(message.find(values->second) != std::wstring::npos, "second value is in the message",
        Printable(message));
  Check(values->first.find(L',') == std::wstring::npos, "first value has no ','",
        Printable(message));
  Check(values->second.find(L'}') == std::wstring::npos, "second value has no '}'",
        Printable(message));
  for (int selection : {0, 1}) {
    const auto text = map_page_texts::StartCoordText(message, selection);
    Check(text && text->size() <= message.size(), "field text within the message",
          Printable(message));
  }
}

void Escape(Input& in) {
  // Two bytes a character, so that U+2028 and U+2029 can occur.
  const Bytes bytes = in.Rest();
  std::wstring text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
  const std::wstring escaped = map_page_texts::EscapeSingleQuoted(text);
  bool backslash = false;
  for (const wchar_t c : escaped) {
    Check(c != L'\r' && c != L'\n' && c != 0x2028 && c != 0x2029, "no raw line end",
          Printable(text));
    if (c == L'\'') Check(backslash, "every quote escaped", Printable(text));
    backslash = c == L'\\' ? !backslash : false;
  }
  Check(!backslash, "no dangling backslash", Printable(text));
  if (text.find_first_of(L"\\'\r\n\u2028\u2029") == std::wstring::npos)
    Check(escaped == text, "ordinary text unchanged", Printable(text));
}

void Navigate(Input& in) {
  const bool loaded = in.U8() & 1;
  const std::wstring page = L"wxfs:///r/velmora.xrs;protocol=zip/leaflet/mapview.html";
  const std::wstring url = Chars(in.Rest());
  const auto decision = map_page_texts::DecideNavigation(url, page, loaded);
  if (decision == map_page_texts::Navigation::OpenInBrowser) {
    std::wstring head = url.substr(0, 6);
    for (wchar_t& c : head) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    Check(head.rfind(L"http:", 0) == 0 || head.rfind(L"https:", 0) == 0, "only web schemes open",
          Printable(url));
  }
  Check(map_page_texts::DecideNavigation(page + L"#" + url, page, loaded) ==
            map_page_texts::Navigation::Proceed,
        "the page with a fragment proceeds", Printable(url));
}

void Address(Input& in) {
  const Bytes bytes = in.Rest();
  const std::string url(bytes.begin(), bytes.end());
  if (const auto target = map_page_texts::ReadFileSystemUrl(url)) {
    Check(!target->file.empty() && target->file[0] == '/', "an absolute file",
          Printable(Chars(bytes)));
    Check(target->archiveKind.empty() == target->entry.empty(), "a kind only with an entry",
          Printable(Chars(bytes)));
  }
  // Any path, written as the window writes it, reads back as itself.
  const std::wstring path = L"/" + Chars(bytes);
  const std::wstring written = map_page_texts::FileUrl(L"wxfs", path);
  const auto back = map_page_texts::ReadFileSystemUrl(std::string(written.begin(), written.end()));
  std::string utf8;
  for (const uint8_t b : bytes) {
    if (b < 0x80) {
      utf8 += static_cast<char>(b);
    } else {
      utf8 += static_cast<char>(0xC0 | (b >> 6));
      utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  Check(back && back->file == "/" + utf8 && back->archiveKind.empty(), "encoded path reads back",
        Printable(path));
}

void Numbers(Input& in) {
  const size_t count = in.U8() % 5;
  const std::wstring text = Chars(in.Rest());
  if (const auto numbers = map_page_texts::ParseNumberList(text, count)) {
    Check(numbers->size() == count, "exactly the count", Printable(text));
    for (const double v : *numbers) Check(std::isfinite(v), "finite numbers", Printable(text));
  }
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

SeedList Seeds() {
  return {
      WithSelector(0, Text("{\"lat\":52.123456789,\"lng\":6.5}")),
      WithSelector(0, Text("{\"lat\":1,\"lng\":2")),
      WithSelector(1, Text(std::string("a\0'\0\\\0\x28\x20", 8))),
      WithSelector(2, Text("\x01https://example.org/")),
      WithSelector(2, Text("\x01"
                           "file:///etc/passwd")),
      WithSelector(3, Text("wxfs:///a%20b/velmora.xrs;protocol=zip/leaflet/mapview.html")),
      WithSelector(4, Text("\x02"
                           "52.1;6.5;")),
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  switch (in.U8() % 5) {
    case 0: Message(in); break;
    case 1: Escape(in); break;
    case 2: Navigate(in); break;
    case 3: Address(in); break;
    default: Numbers(in); break;
  }
  return 0;
}
