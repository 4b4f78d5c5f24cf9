// The texts exchanged with the map page: escaped string content in the image
// script, the start coordinate the page posts (outside text: also mutated),
// the fate of navigations away from the page, and error-kind names.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/Mutation.h"
#include "wx/map/MapPageTexts.h"

namespace velmora::map_page_texts_test {

namespace texts = ::map_page_texts;

// The address ends up between single quotes in a script. A bare quote would end the string there
// and the rest would run as code, and a backslash would change the character after it. Line
// breaks, and in older JavaScript also U+2028 and U+2029, may not stand inside a string literal,
// so they are written as escapes.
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
    // The same content has to appear inside the full script, which shows that InitImageScript
    // escapes by itself and takes the raw address; escaping it beforehand would double the
    // backslashes.
    EXPECT_EQ(texts::InitImageScript(0, 0, 12.5, -3, c.url),
              L"initImage([[0.000000, 0.000000], [12.500000, -3.000000]], '" + c.content + L"');");
  }
}

TEST(MapPageTexts, StartCoordinateFromThePagesMessage) {
  const struct {
    const wchar_t* message;
    // Selection 0 gives latitude then longitude with up to six decimals, selection 1 longitude
    // then latitude with up to two. Digits are cut and not rounded: 52.123456789 becomes
    // 52.123456, where rounding would give 52.123457.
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
  // The text is split by its separators only: the first value runs from the first ":" to the ",",
  // the second from the next ":" to the "}". The values are not checked to be numbers, so ":,:"
  // yields two empty ones and the text ";".
  for (const auto& c : cases)
    EXPECT_EQ(texts::StartCoordText(c.message, c.selection), c.text) << c.message;
}

TEST(MapPageTexts, MutatedMessagesReadWithinTheMessage) {
  const std::string valid = "{\"lat\":52.123456789,\"lng\":6.5}";
  const auto stats = test::MutateAndParse(
      std::vector<uint8_t>(valid.begin(), valid.end()), [](const uint8_t* data, size_t size) {
        // Each byte becomes one wide character, without UTF-8 decoding, so the sizes below can be
        // compared directly.
        const std::wstring message(data, data + size);
        const auto values = texts::ParseStartCoord(message);
        if (!values) return;
        // The 3 stands for the two ":" and the "," that a readable message must contain outside
        // its values.
        ASSERT_LE(values->first.size() + values->second.size() + 3, message.size());
        ASSERT_NE(message.find(values->first), std::wstring::npos);
        ASSERT_NE(message.find(values->second), std::wstring::npos);
        // The first value ends at the first ",", the second before the first "}", so neither may
        // contain its own end mark.
        ASSERT_EQ(values->first.find(L','), std::wstring::npos);
        ASSERT_EQ(values->second.find(L'}'), std::wstring::npos);
        for (int selection : {0, 1}) {
          const auto text = texts::StartCoordText(message, selection);
          ASSERT_TRUE(text.has_value());
          // Joining adds a single ";" where the message had at least three separators, so the text
          // cannot be longer than the message.
          ASSERT_LE(text->size(), message.size());
        }
      });
  // Without a single run, the checks in the lambda would pass untested.
  EXPECT_GT(stats.runs, 0u);
  EXPECT_EQ(stats.rejected, 0u);
}

TEST(MapPageTexts, OnlyWebAddressesLeaveForTheBrowser) {
  const std::wstring page = L"wxfs:///res/velmora.xrs;protocol=zip/leaflet/mapview.html";
  using N = texts::Navigation;
  const struct {
    std::wstring url;
    // Until the first page has loaded, even an outside address proceeds; the rules apply only
    // after that.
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

TEST(MapPageTexts, FileAddressesInTheFormTheViewReports) {
  const struct {
    std::wstring path;
    std::wstring url;
  } cases[] = {
      {L"/home/ana/res/", L"wxfs:///home/ana/res/"},
      {L"/a b/c#d%e?f;g", L"wxfs:///a%20b/c%23d%25e%3Ff%3Bg"},
      {L"/x/\u00E9\u20AC", L"wxfs:///x/%C3%A9%E2%82%AC"},
      {L"/k/{}^`\"<>|\\[]", L"wxfs:///k/%7B%7D%5E%60%22%3C%3E%7C%5C%5B%5D"},
      {L"/ok/-._~!$&'()*+,=:@", L"wxfs:///ok/-._~!$&'()*+,=:@"},
      {L"relative/x.png", L"wxfs:///relative/x.png"},
  };
  // Characters outside ASCII are encoded byte by byte from their UTF-8 form, so the euro sign
  // becomes %E2%82%AC. A ";" has to be encoded because a bare one starts the archive part of an
  // address, and "%" because it starts an escape. A relative path gets a leading slash, so the
  // address has three slashes either way.
  for (const auto& c : cases) EXPECT_EQ(texts::FileUrl(L"wxfs", c.path), c.url) << c.path;
}

TEST(MapPageTexts, FileSystemAddressesLeadToFilesAndArchiveEntries) {
  using T = texts::FileSystemTarget;
  const struct {
    std::string url;
    std::optional<T> target;
  } cases[] = {
      {"wxfs:///r/velmora.xrs;protocol=zip/leaflet/mapview.html",
       T{"/r/velmora.xrs", "zip", "leaflet/mapview.html"}},
      {"wxfs:///a%20b/velmora.xrs;protocol=zip/leaflet/leaflet.js?v=1#top",
       T{"/a b/velmora.xrs", "zip", "leaflet/leaflet.js"}},
      {"wxfs:///x/%C3%A9.png", T{"/x/\xC3\xA9.png", "", ""}},
      {"wxfs:///c%3Bd/e.png", T{"/c;d/e.png", "", ""}},  // an encoded ";" is the name's
      {"wxfs:///r/a.zip;protocol=zip/", std::nullopt},   // no entry
      {"wxfs:///r/a.zip;protocol=zip", std::nullopt},
      {"wxfs:///r/a.zip;protocol=/x", std::nullopt},  // no kind
      {"wxfs:///r/%4", std::nullopt},
      {"wxfs:///r/%zz", std::nullopt},
      {"wxfs:/r/x.png", std::nullopt},
      {"", std::nullopt},
  };
  // The address is split at its bare ";" before the escapes are decoded, which keeps "%3B" as part
  // of the file name. Query and fragment are dropped. An archive address needs both a kind and an
  // entry; a plain file has neither.
  for (const auto& c : cases) {
    const auto target = texts::ReadFileSystemUrl(c.url);
    // Stops the test on a mismatch, because c.target is dereferenced below.
    ASSERT_EQ(target.has_value(), c.target.has_value()) << c.url;
    if (!target) continue;
    EXPECT_EQ(target->file, c.target->file) << c.url;
    EXPECT_EQ(target->archiveKind, c.target->archiveKind) << c.url;
    EXPECT_EQ(target->entry, c.target->entry) << c.url;
  }
  // What the window writes, the handler reads back.
  const std::wstring path = L"/tmp/a b#c%d;e/\u00E9/velmora.xrs";
  const std::wstring url = texts::FileUrl(L"wxfs", path);
  // Copying wide characters into a narrow string loses nothing here, as FileUrl has already turned
  // the non-ASCII ones into percent escapes.
  const auto back = texts::ReadFileSystemUrl(std::string(url.begin(), url.end()));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->file, "/tmp/a b#c%d;e/\xC3\xA9/velmora.xrs");
}

TEST(MapPageTexts, MutatedAddressesAreReadOrRefused) {
  const std::string valid = "wxfs:///a%20b/velmora.xrs;protocol=zip/leaflet/mapview.html";
  const auto stats = test::MutateAndParse(
      std::vector<uint8_t>(valid.begin(), valid.end()), [](const uint8_t* data, size_t size) {
        const std::string url(data, data + size);
        const auto target = texts::ReadFileSystemUrl(url);
        if (!target) return;
        ASSERT_FALSE(target->file.empty());
        ASSERT_EQ(target->file[0], '/');
        // Decoding turns three characters into one byte and never adds length, so the parts cannot
        // outgrow the address.
        ASSERT_LE(target->file.size() + target->entry.size(), url.size() + 1);
        // Kind and entry come as a pair: both set for an archive, both empty for a plain file.
        ASSERT_EQ(target->archiveKind.empty(), target->entry.empty());
      });
  EXPECT_GT(stats.runs, 0u);
  EXPECT_EQ(stats.rejected, 0u);
}

TEST(MapPageTexts, NumberFieldsTakeExactlyTheirCount) {
  using V = std::vector<double>;
  const struct {
    const wchar_t* text;
    // The number of parts has to match exactly. Only one trailing ";" is forgiven: "1;2;;" still
    // has an empty third part and is refused.
    size_t count;
    std::optional<V> numbers;
  } cases[] = {
      {L"52.1;6.5", 2, V{52.1, 6.5}},
      {L"52.1;6.5;", 2, V{52.1, 6.5}},  // a trailing ";" adds no part
      {L"1;2;3", 2, std::nullopt},
      {L"1", 2, std::nullopt},
      {L"1;;2", 2, std::nullopt},
      {L"1;2;;", 2, std::nullopt},
      {L"-0.5", 1, V{-0.5}},
      {L"1e3;2;3;4", 4, V{1000, 2, 3, 4}},
      {L"1,5", 1, std::nullopt},  // the classic notation only
      {L"nan", 1, std::nullopt},
      {L"inf;1", 2, std::nullopt},
      {L" 1", 1, std::nullopt},
      {L"", 1, std::nullopt},
      {L";", 1, std::nullopt},
  };
  // Each part must be a finite number from its first character to its last, so a leading space,
  // "nan" or "inf" refuses the whole text and not just that part.
  for (const auto& c : cases)
    EXPECT_EQ(texts::ParseNumberList(c.text, c.count), c.numbers) << c.text;
}

TEST(MapPageTexts, ErrorKindNames) {
  EXPECT_EQ(texts::ErrorKindName(0), L"wxWEBVIEW_NAV_ERR_CONNECTION");
  EXPECT_EQ(texts::ErrorKindName(4), L"wxWEBVIEW_NAV_ERR_NOT_FOUND");
  EXPECT_EQ(texts::ErrorKindName(7), L"wxWEBVIEW_NAV_ERR_OTHER");
  // Numbers outside the known kinds give an empty name, negative ones included, so a caller may
  // pass on whatever number it receives.
  EXPECT_EQ(texts::ErrorKindName(9), L"");
  EXPECT_EQ(texts::ErrorKindName(-1), L"");
}

// Each view shows its page of the book and runs its scripts in order; only
// the world map and the image draw tracks, only the plot views fit plots.
TEST(MapPageTexts, AViewChoiceShowsItsPageAndRunsItsScripts) {
  const struct {
    int selection;
    bool expert, webKit, hdLayers, googleLayers;
    // Selections 0 and 1 share page 0, the map page, and 2 to 4 show the page one below their
    // number. With nothing selected, -1, the last page is shown, as for 4.
    int page;
    std::vector<std::wstring> scripts;
    bool fitPlots, drawTracks;
  } cases[] = {
      {0,
       false,
       true,
       false,
       false,
       0,
       {L"enableContextMenu(false);", L"enableLayers(false, false);", L"initMap();"},
       false,
       true},
      {0,
       false,
       true,
       true,
       false,
       0,
       {L"enableContextMenu(false);", L"enableLayers(true, false);", L"initMap();"},
       false,
       true},
      {0,
       false,
       false,
       false,
       true,
       0,
       {L"enableContextMenu(false);", L"enableLayers(false, true);", L"initMap();"},
       false,
       true},
      // Expert mode: every layer; the page's menu only where WebKit shows it.
      {0,
       true,
       true,
       false,
       false,
       0,
       {L"enableContextMenu(true);", L"enableLayers(true, true);", L"initMap();"},
       false,
       true},
      {0,
       true,
       false,
       false,
       false,
       0,
       {L"enableContextMenu(false);", L"enableLayers(true, true);", L"initMap();"},
       false,
       true},
      {1,
       true,
       true,
       false,
       false,
       0,
       {L"enableContextMenu(true);",
        L"initImage([[-2.500000, 1.000000], [40.000000, 30.250000]], 'wxfs:///a\\'b.png');"},
       false,
       true},
      {2, true, true, true, true, 1, {}, true, false},
      {3, true, true, true, true, 2, {}, true, false},
      {4, true, true, true, true, 3, {}, false, false},
      {-1, false, false, false, false, 3, {}, false, false},
  };
  for (const auto& c : cases) {
    // Adds the selection to each failure message, since the expectations below do not name their
    // row.
    SCOPED_TRACE(c.selection);
    texts::MapViewInputs inputs;
    inputs.selection = c.selection;
    // Expert mode turns on both layer groups whatever their own settings say. The context menu
    // also needs WebKit.
    inputs.expert = c.expert;
    inputs.webKit = c.webKit;
    inputs.openStreetMapHDLayers = c.hdLayers;
    inputs.googleMapsLayers = c.googleLayers;
    // The corners go into the script with y before x: [-2.5, 1] and [40, 30.25].
    inputs.imageY1 = -2.5;
    inputs.imageX1 = 1;
    inputs.imageY2 = 40;
    inputs.imageX2 = 30.25;
    // The quote shows that the image script from ChooseMapView is escaped too: it has to arrive as
    // a\'b.png.
    inputs.imageUrl = L"wxfs:///a'b.png";
    const texts::MapView view = texts::ChooseMapView(inputs);
    EXPECT_EQ(view.page, c.page);
    // Compares order as well as content: the context menu comes first, and the layers are set
    // before initMap runs.
    EXPECT_EQ(view.scripts, c.scripts);
    EXPECT_EQ(view.fitPlots, c.fitPlots);
    EXPECT_EQ(view.drawTracks, c.drawTracks);
  }
}

}  // namespace velmora::map_page_texts_test
