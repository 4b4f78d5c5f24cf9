// The MAT export settings' rules: the structure name (a Matlab identifier
// that is no keyword) with the message each broken rule shows, the sample
// count, the version entries and the compression the version leaves.

#include <gtest/gtest.h>

#include "wx/exportsettings/MATSettingsRules.h"

namespace velmora::mat_settings_rules_test {

// A name can break several rules, and the reported fault depends on their order: " a" has a bad
// character, but its first character is judged before that. Keywords match as whole words and by
// case, so "end" is refused while "End", "ends" and "end1" pass.
TEST(MatStructName, TheFirstBrokenRuleDecides) {
  using F = StructNameFault;
  const struct {
    const char* name;
    StructNameFault fault;
  } cases[] = {
      {"velmora", F::None},
      {"End", F::None},
      {"While", F::None},
      {"a1_b", F::None},
      {"x", F::None},
      {"A_", F::None},
      {"", F::Empty},
      {"1a", F::FirstNotLetter},
      {"_a", F::FirstNotLetter},
      {" a", F::FirstNotLetter},
      {"end", F::Keyword},
      {"while", F::Keyword},
      {"classdef", F::Keyword},
      {"parfor", F::Keyword},
      {"otherwise", F::Keyword},
      {"a-b", F::BadCharacter},
      {"a b", F::BadCharacter},
      {"a.b", F::BadCharacter},
      {"ends", F::None},
      {"end1", F::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckStructName(wxString::FromUTF8(c.name)), c.fault) << c.name;
}

// The tooltip is chosen from the fault alone, so "a-b" and "a b" share one text. The valid name
// gets the normal description, which means that correcting a name also replaces the error text.
TEST(MatStructName, EachFaultHasItsTooltip) {
  const struct {
    const char* name;
    const char* tooltip;
  } cases[] = {
      {"velmora", "The name of the struct in the MAT file containing all the data."},
      {"", "Invalid name (empty)!"},
      {"1a", "Invalid name. A Matlab stuct should start with an alphabetic letter!"},
      {"end", "Invalid name. This is a Matlab keyword!"},
      {"a-b",
       "Invalid name. A Matlab struct should only contain alphanumeric characters  (decimal, "
       "letter) or '_'!"},
      {"a b",
       "Invalid name. A Matlab struct should only contain alphanumeric characters  (decimal, "
       "letter) or '_'!"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StructNameTooltip(CheckStructName(c.name)), c.tooltip) << c.name;
}

// The whole text has to be a number: "12a" is refused, not read as 12. The upper limit is
// 2147483647 although the result type is 64 bits wide, so 2147483648 counts as invalid and isn't
// cut down to the limit.
TEST(MatSampleCount, ADecimalIntegerOfZeroOrMore) {
  const struct {
    const char* text;
    bool valid;
    uint64_t value;
  } cases[] = {
      {"0", true, 0},    {"1000", true, 1000},     {"2147483647", true, 2147483647},
      {"-1", false, 0},  {"abc", false, 0},        {"", false, 0},
      {"12a", false, 0}, {"2147483648", false, 0}, {"1.5", false, 0},
  };
  for (const auto& c : cases) {
    const auto count = ParseSampleCount(c.text);
    EXPECT_EQ(count.has_value(), c.valid) << c.text;
    // The value is compared only when there is one; the 0 in the rows of refused texts is a
    // filler.
    if (count) {
      EXPECT_EQ(*count, c.value) << c.text;
    }
    EXPECT_EQ(SampleCountTooltip(count.has_value()),
              c.valid ? kSampleCountTooltip : "Invalid number of samples!");
  }
}

// Entry 0 is MAT 5 and entry 1 is MAT 7.3, stored as 5 and 7. Any other number tried falls back to
// entry 0, even 73, so showing and storing such a value turns it into 5.
TEST(MatVersion, OnlySevenShowsMat73AndTheEntriesStoreFiveAndSeven) {
  const struct {
    uint32_t stored;
    int entry;
  } cases[] = {{7, 1}, {5, 0}, {6, 0}, {8, 0}, {0, 0}, {73, 0}};
  for (const auto& c : cases) EXPECT_EQ(MatVersionEntry(c.stored), c.entry) << c.stored;
  EXPECT_EQ(MatVersionOfEntry(0), 5u);
  EXPECT_EQ(MatVersionOfEntry(1), 7u);
  // A stored 6 shows MAT 5 and is stored back as 5.
  EXPECT_EQ(MatVersionOfEntry(MatVersionEntry(6)), 5u);
}

// The version here is the entry index, 0 or 1, not the stored 5 or 7. For entry 1 the compression
// is forced on and its control disabled, whatever was chosen before; for entry 0 the choice passes
// through and stays editable.
TEST(MatCompression, Mat73IsAlwaysCompressedAndMat5KeepsTheChoice) {
  const struct {
    int version;
    int compression;
    int entry;
    bool enabled;
  } cases[] = {{1, 0, 1, false}, {1, 1, 1, false}, {0, 0, 0, true}, {0, 1, 1, true}};
  for (const auto& c : cases) {
    const CompressionChoice choice = CompressionForVersion(c.version, c.compression);
    EXPECT_EQ(choice.entry, c.entry) << c.version << c.compression;
    EXPECT_EQ(choice.enabled, c.enabled) << c.version << c.compression;
  }
  // Back to MAT 5 after 7.3: the choice stays on until changed.
  EXPECT_EQ(CompressionForVersion(0, CompressionForVersion(1, 0).entry).entry, 1);
}

}  // namespace velmora::mat_settings_rules_test
