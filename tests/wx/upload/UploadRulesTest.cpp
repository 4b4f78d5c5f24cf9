// The flash upload dialog's rules without a window: the short names a file
// may take on a node, the progress text's parts and the state messages.

#include <gtest/gtest.h>

#include <string>

#include "wx/upload/UploadRules.h"

namespace velmora::upload_rules_test {

// Up to eight characters may stand before the dot and up to three after it. Either side may be
// empty, as in ".TXT" and "A.", but a second dot fails the name.
TEST(UploadRules, FlashNamesMustBeShortNames) {
  const struct {
    const char* name;
    bool passes;
  } cases[] = {
      {"ABCDEFGH.TXT", true}, {".TXT", true},           {"ABCDEFGH", true},  {"A.", true},
      {"log_1~2.b$n", true},  {"a\x7F.bin", true},  // the last code of the range still passes
      {"ABCDEFGHI", false},   {"ABCDEFGHI.TXT", false}, {"A.ABCD", false},   {"A.B.C", false},
      {"..", false},          {"A B", false},           {"A\tB", false},     {"\x80", false},
      {"A:B.TXT", false},     {"D/X.BIN", false},       {"D\\X.BIN", false}, {"A*.TXT", false},
      {"A?.TXT", false},      {"A\".TXT", false},       {"<A>.TXT", false},  {"A|B", false},
  };
  // From8BitData turns each byte into the character of the same code, so the cases reach the rule
  // as codes 0x7F and 0x80 whatever the locale.
  for (const auto& c : cases)
    EXPECT_EQ(IsShortFlashName(wxString::From8BitData(c.name)), c.passes) << c.name;
  // The two bytes decode to one character, U+00E9, so the length fits and the name fails for its
  // character alone.
  EXPECT_FALSE(IsShortFlashName(wxString::FromUTF8("\xC3\xA9.TXT")));
}

// Only the first two colons separate parts. The rest stays whole, which keeps the colon of a path
// like C:/x but also cuts "Error: no space" after "Error". Parts that are absent come back empty.
TEST(UploadRules, TheProgressTextReadsFlashNameStateAndLocalFile) {
  const struct {
    const char* text;
    const char* flash;
    const char* state;
    const char* local;
  } cases[] = {
      {"DATA.BIN:Starting...:/home/u/data.bin", "DATA.BIN", "Starting...", "/home/u/data.bin"},
      {"DATA.BIN:Error: no space:C:/x", "DATA.BIN", "Error", " no space:C:/x"},
      {"DATA.BIN:Queued.", "DATA.BIN", "Queued.", ""},
      {"DATA.BIN", "DATA.BIN", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const UploadProgressText parts = SplitUploadProgress(c.text);
    EXPECT_EQ(parts.flashName, c.flash) << c.text;
    EXPECT_EQ(parts.state, c.state) << c.text;
    EXPECT_EQ(parts.localFile, c.local) << c.text;
  }
}

// Level 3 goes with starting and finishing, level 0 with errors and aborts. A row with -1 and a
// null text expects no message at all.
TEST(UploadRules, FourStatesHaveAStatusLine) {
  const struct {
    const char* state;
    int level;
    const char* text;
  } cases[] = {
      {"Starting...", 3, "Uploading 'A.BIN' from Node 5 to '/x/a.bin'..."},
      {"Error (file exists)", 0, "Error uploading 'A.BIN' from Node 5: Error (file exists)"},
      {"Finished.", 3, "Uploading 'A.BIN' from Node 5 to '/x/a.bin' finished."},
      {"Aborted.", 0, "Uploading 'A.BIN' from Node 5 aborted."},
      {"Queued.", -1, nullptr},
      {"Uploading...", -1, nullptr},
      {"finished.", -1, nullptr},  // the states are compared as they are
  };
  for (const auto& c : cases) {
    const auto message = UploadStateMessageFor({"A.BIN", c.state, "/x/a.bin"}, "Node 5");
    // Ends the test on a mismatch, so past the next line both the message and c.text are known to
    // exist.
    ASSERT_EQ(message.has_value(), c.text != nullptr) << c.state;
    if (!message) continue;
    EXPECT_EQ(message->level, c.level) << c.state;
    EXPECT_EQ(message->text, c.text) << c.state;
  }
}

}  // namespace velmora::upload_rules_test
