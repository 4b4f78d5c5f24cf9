// Texts exchanged with the map page: string content for its scripts, the
// start coordinate the page posts when the user picks one, the fate of a
// navigation away from the page, and the names of load-error kinds.
//
// Free of the toolkit (standard strings only): the page's message is outside
// text and these readers are fuzzed alone.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace map_page_texts {

// The text as the content of a single-quoted JavaScript string: backslash,
// quote, CR, LF, U+2028 and U+2029 escaped; any other text is unchanged.
std::wstring EscapeSingleQuoted(const std::wstring& text);

// "initImage([[y1, x1], [y2, x2]], '<url>');" with the bounds in "%f" and
// the image address escaped, so that no address can end the string.
std::wstring InitImageScript(double y1, double x1, double y2, double x2, const std::wstring& url);

// What choosing a view of the map window does: the page of its book shown
// (0 the web view, 1 the GNSS plots, 2 the PDR plots, 3 an empty page for an
// unknown view), the scripts run in the page in order, whether the plots are
// fitted and whether the tracks are drawn again. The world map (0) and the
// image (1) switch the page's own context menu (on only in expert mode with
// WebKit); the map offers its extra layers in expert mode or when the
// settings ask for them.
struct MapViewInputs {
  int selection = 0;  // 0 world map, 1 image, 2 GNSS plots, 3 PDR plots
  bool expert = false;
  bool webKit = false;
  bool openStreetMapHDLayers = false;
  bool googleMapsLayers = false;
  double imageY1 = 0, imageX1 = 0, imageY2 = 0, imageX2 = 0;
  std::wstring imageUrl;
};
struct MapView {
  int page = 3;
  std::vector<std::wstring> scripts;
  bool fitPlots = false;
  bool drawTracks = false;
};
MapView ChooseMapView(const MapViewInputs& inputs);

// The two values of a start-coordinate message: the first is the text after
// the first ":" up to the next "," ; the second the text after the first ":"
// that follows that "," up to the next "}" (to the end without one). None
// when the message lacks the first ":", the "," or the second ":". Never
// reads outside the message.
std::optional<std::pair<std::wstring, std::wstring>> ParseStartCoord(const std::wstring& message);

// A value cut to at most `decimals` digits after its decimal point; a value
// without a decimal point is whole.
std::wstring CutDecimals(const std::wstring& value, size_t decimals);

// The start-coordinate field's text for a message: on the world map
// (selection 0) "first;second" with six decimals at most, on the image
// "second;first" with two. None when the message does not read.
std::optional<std::wstring> StartCoordText(const std::wstring& message, int mapSelection);

enum class Navigation {
  Proceed,        // the control loads the address itself
  OpenInBrowser,  // vetoed, and the address goes to the system browser
  Veto,           // vetoed and dropped
};

// The map page (with any "#" fragment) and anything before the first load
// proceed; once loaded, other http and https addresses open in the browser,
// and every other scheme is vetoed.
Navigation DecideNavigation(const std::wstring& url, const std::wstring& pageUrl, bool pageLoaded);

// The name of a web view load-error kind 0-7; empty for any other value.
std::wstring ErrorKindName(int kind);

// An absolute path as an address of the scheme: "<scheme>:///" and the path
// without its leading "/", percent-encoded in the form the web view reports
// (UTF-8; letters, digits, "-._~/" and "!$&'()*+,=:@" stay as they are), so
// that a loaded page's address compares equal to the one loaded.
std::wstring FileUrl(const std::wstring& scheme, const std::wstring& absolutePath);

// Where a file-system address of the page leads: the file (decoded, UTF-8)
// and, for "<file>;protocol=<kind>/<entry>", the archive kind and the entry
// inside it. A query or fragment is dropped. None when the address has no
// "//", an archive part has no entry, or an escape is not two hexadecimal
// digits.
struct FileSystemTarget {
  std::string file;
  std::string archiveKind;  // empty: the file itself
  std::string entry;
};
std::optional<FileSystemTarget> ReadFileSystemUrl(const std::string& url);

// Exactly `count` numbers separated by ";" (a trailing ";" adds no part),
// each finite and in the classic notation; none otherwise.
std::optional<std::vector<double>> ParseNumberList(const std::wstring& text, size_t count);

}  // namespace map_page_texts
