/*
 * Checks the lookups that turn log file names and setting texts into numbers: a file's type, the
 * file dialog filter that suits a path, and what to do when a file exists. They work on text
 * alone, so the paths need not exist. Type and filter both look beneath a compression suffix and
 * ignore case.
 */
#include "wx/common/LogFileTexts.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include <optional>

namespace velmora::log_file_texts_test {

// A name without a dot counts as its own extension, so "vmlog" gives 1, while "data.gz" leaves
// "data", which is no known type.
TEST(LogFileTexts, LogFileTypeLooksThroughCompression) {
  const struct {
    const char* name;
    int type;
  } cases[] = {
      {"run.vmlog", 1}, {"run.vmlog.bz2", 1}, {"a/b.CSV", 2},  {"x.csv.gz", 2},
      {"walk.bvh", 3},  {"m.mat.Z", 4},       {"gait.V3D", 5}, {"gait.visual3d", 5},
      {"data.gz", 0},   {"notes.txt", 0},     {"vmlog", 1},    {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetLogFileType(c.name), c.type) << c.name;
}

// The index counts pairs of description and pattern from 0, so "*.*" in the first list is 3.
// Without a match-all, an unmatched path gives no index.
TEST(LogFileTexts, FilterIndexForPath) {
  const wxString logs = "Log files|*.vmlog;*.VMLOG|CSV files|*.csv|Compressed CSV|*.csv.gz|All|*.*";
  const wxString allFirst = "All|*.*|CSV files|*.csv";
  const struct {
    const wxString* wildcard;
    const char* path;
    std::optional<int> index;
  } cases[] = {
      {&logs, "", 0},
      {&logs, "/tmp/a.vmlog", 0},
      {&logs, "/tmp/a.csv.gz", 1},  // the inner extension, not "csv.gz"
      {&logs, "/tmp/a.CSV", 1},
      {&logs, "/tmp/a.mat", 3},         // only "*" matches
      {&allFirst, "/tmp/a.csv.gz", 0},  // an earlier match-all wins
      {&allFirst, "/tmp/noextension", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterIndexForPath(*c.wildcard, c.path), c.index) << c.path;
  EXPECT_EQ(FilterIndexForPath("CSV files|*.csv", "/tmp/noextension"), std::nullopt);
  EXPECT_EQ(FilterIndexForPath("CSV files|*.csv", "/tmp/a.mat"), std::nullopt);
}

TEST(LogFileTexts, ExistBehaviourTextsAndEntries) {
  for (int value = 0; value < 5; ++value) {
    // Each text must lead back to its own position, which is the stored number.
    EXPECT_EQ(ExistBehaviourFromText(ExistBehaviourTexts()[static_cast<size_t>(value)]), value);
  }
  EXPECT_EQ(ExistBehaviourFromText(""), 2);
  EXPECT_EQ(ExistBehaviourFromText("overwrite"), 2);  // exact match only

  wxArrayString entries;
  for (const char* text : {"overwrite", "auto-number", "APPEND TO FILE"}) entries.Add(text);
  // The result is a position in the caller's list, not a behaviour: "APPEND TO FILE" stands at 2
  // there but is behaviour 1.
  EXPECT_EQ(ExistBehaviourEntry(1, entries), 2);  // case ignored
  EXPECT_EQ(ExistBehaviourEntry(2, entries), 1);
  EXPECT_EQ(ExistBehaviourEntry(3, entries), 0);  // not offered
  EXPECT_EQ(ExistBehaviourEntry(7, entries), 0);
  EXPECT_EQ(ExistBehaviourEntry(-1, entries), 0);
}

}  // namespace velmora::log_file_texts_test
