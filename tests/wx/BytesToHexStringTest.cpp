// The dump the node dialogs show of the bytes they sent: its range tag, the
// blank after every fourth byte, the count rule, and that the library's hex
// reader takes the dump back as the bytes shown.

#include <gtest/gtest.h>

#include <vector>

#include "data/Fields.h"
#include "wx/BytesToHexString.h"

namespace velmora::bytes_to_hex_string_test {

TEST(BytesToHexString, ShowsTheCountedBytesAndReadsBack) {
  const std::vector<uint8_t> five{0x01, 0x02, 0x03, 0x04, 0x05};
  const std::vector<uint8_t> four{0xDE, 0xAD, 0xBE, 0xEF};
  const std::vector<uint8_t> nine{0, 1, 2, 3, 0xA4, 0xB5, 0xC6, 0xD7, 0xFF};
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t count;
    const char* text;
    std::vector<uint8_t> shown;
  } cases[] = {
      {"five bytes", five, 5, "[0,5) 01020304 05", five},
      {"a count of 0 shows all", five, 0, "[0,5) 01020304 05", five},
      {"a count beyond the bytes shows all", five, 6, "[0,5) 01020304 05", five},
      {"the first two", five, 2, "[0,2) 0102", {0x01, 0x02}},
      {"four end with a blank", four, 4, "[0,4) DEADBEEF ", four},
      {"nine: blanks after the fourth and the eighth", nine, 0, "[0,9) 00010203 A4B5C6D7 FF", nine},
      {"nothing", {}, 0, "[0,0) ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const wxString text = BytesToHexString(c.bytes, c.count);
    EXPECT_EQ(text, c.text);
    // Pasted into a hexadecimal field, the dump gives the bytes it shows.
    EXPECT_EQ(utils::fromHex(text.ToStdWstring()), c.shown);
  }
}

}  // namespace velmora::bytes_to_hex_string_test
