// The texts exchanged with the map page: escaped string content in the image
// script, the start coordinate the page posts (outside text: also mutated),
// the fate of navigations away from the page, and error-kind names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Mutation.h"
#include "wx/MapPageTexts.h"

namespace velmora::map_page_texts_test {

namespace texts = ::map_page_texts;

// A backslash and a single quote each gain a leading backslash, so the two characters \' grow to
// the four characters \\\'. Line breaks must be escaped too, since a raw one ends a JavaScript
// string literal; engines older than ES2019 also treat U+2028 and U+2029 that way.
TEST(MapPageTexts, ImageAddressCannotLeaveItsString) {
  const struct {
    std::wstring url;
    std::wstring content;
  } cases[] = {
      {L"wxfs:///home/ana/maps/hall.png", L"wxfs:///home/ana/maps/hall.png"},
      {L"https://example.org/a b.jpg", L"https://example.org/a b.jpg"},
      {L"C:\\maps\\x.png", L"C:\\\\maps\\\\x.png"},
      {L"a');alert(1);('", L"a\\');alert(1);(\\'"},
      {L"a\r\nb", L"a\\r\\nb"},
      {L"a\u2028b\u2029c", L"a\\u2028b\\u2029c"},
      {L"\\'", L"\\\\\\'"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texts::EscapeSingleQuoted(c.url), c.content);
    EXPECT_EQ(texts::InitImageScript(0, 0, 12.5, -3, c.url),
              L"initImage([[0.000000, 0.000000], [12.500000, -3.000000]], '" + c.content + L"');");
  }
}

// Selection 0 keeps latitude first and cuts 52.123456789 to 52.123456, where rounding would give
// 52.123457. Selection 1 puts longitude first and cuts shorter, to 52.12. The values are not
// checked as numbers: ":,:" holds the needed separators and so yields two empty values around the
// semicolon.
TEST(MapPageTexts, StartCoordinateFromThePagesMessage) {
  const struct {
    const wchar_t* message;
    int selection;
    std::optional<std::wstring> text;
  } cases[] = {
      {L"{\"lat\":52.123456789,\"lng\":6.5}", 0, L"52.123456;6.5"},
      {L"{\"lat\":52.123456789,\"lng\":6.5}", 1, L"6.5;52.12"},
      {L"{\"lat\":52,\"lng\":-6.123}", 1, L"-6.12;52"},
      {L"{\"lat\":1.5,\"lng\":2.25", 0, L"1.5;2.25"},  // no "}": to the end
      {L"{\"lat\":1.5}", 0, std::nullopt},             // no ","
      {L"{\"lat\":1.5,\"lng\"}", 0, std::nullopt},     // no second ":"
      {L"1.5,2.5", 0, std::nullopt},                   // no ":"
      {L"", 0, std::nullopt},
      {L":", 0, std::nullopt},
      {L":,:", 0, L";"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts::StartCoordText(c.message, c.selection), c.text) << c.message;
}

TEST(MapPageTexts, MutatedMessagesReadWithinTheMessage) {
  const std::string valid = "{\"lat\":52.123456789,\"lng\":6.5}";
  const auto stats = test::MutateAndParse(
      std::vector<uint8_t>(valid.begin(), valid.end()), [](const uint8_t* data, size_t size) {
        // Each byte widens to one character without decoding, so a mutated byte above 127 stays a
        // valid input and sizes still compare one to one.
        const std::wstring message(data, data + size);
        const auto values = texts::ParseStartCoord(message);
        // A mutation may destroy a separator, so having no result is acceptable; the checks below
        // bind only accepted messages.
        if (!values) return;
        // The 3 stands for the two colons and the comma, which belong to neither value: ":,:"
        // gives 0 + 0 + 3 <= 3. A failed ASSERT leaves only this call of the lambda, not the whole
        // test.
        ASSERT_LE(values->first.size() + values->second.size() + 3, message.size());
        ASSERT_NE(message.find(values->first), std::wstring::npos);
        ASSERT_NE(message.find(values->second), std::wstring::npos);
        ASSERT_EQ(values->first.find(L','), std::wstring::npos);
        ASSERT_EQ(values->second.find(L'}'), std::wstring::npos);
        for (int selection : {0, 1}) {
          const auto text = texts::StartCoordText(message, selection);
          // Both functions must agree on what is readable, whichever order the selection asks for.
          ASSERT_TRUE(text.has_value());
          ASSERT_LE(text->size(), message.size());
        }
      });
  // Without a single run the checks in the lambda would pass unexercised.
  EXPECT_GT(stats.runs, 0u);
  EXPECT_EQ(stats.rejected, 0u);
}

TEST(MapPageTexts, OnlyWebAddressesLeaveForTheBrowser) {
  const std::wstring page = L"wxfs:///res/velmora.xrs;protocol=zip/leaflet/mapview.html";
  using N = texts::Navigation;
  const struct {
    std::wstring url;
    bool loaded;
    N expected;
  } cases[] = {
      {L"https://tile.example.org/copyright", false, N::Proceed},  // before the first load
      {page, true, N::Proceed},
      {page + L"#12/52.1/6.5", true, N::Proceed},
      {L"https://tile.example.org/copyright", true, N::OpenInBrowser},
      {L"HTTP://example.org/", true, N::OpenInBrowser},
      {L"file:///etc/passwd", true, N::Veto},
      {L"javascript:alert(1)", true, N::Veto},
      {L"httpx://example.org/", true, N::Veto},
      {L"http", true, N::Veto},
      {L"", true, N::Veto},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts::DecideNavigation(c.url, page, c.loaded), c.expected) << c.url;
}

// The numbers follow the order of wxWidgets' navigation error enum, which runs from 0 to 7. Values
// on either side of it give an empty name.
TEST(MapPageTexts, ErrorKindNames) {
  EXPECT_EQ(texts::ErrorKindName(0), L"wxWEBVIEW_NAV_ERR_CONNECTION");
  EXPECT_EQ(texts::ErrorKindName(4), L"wxWEBVIEW_NAV_ERR_NOT_FOUND");
  EXPECT_EQ(texts::ErrorKindName(7), L"wxWEBVIEW_NAV_ERR_OTHER");
  EXPECT_EQ(texts::ErrorKindName(9), L"");
  EXPECT_EQ(texts::ErrorKindName(-1), L"");
}

}  // namespace velmora::map_page_texts_test
