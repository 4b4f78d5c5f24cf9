#include "wx/GuiText.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include <clocale>
#include <cmath>
#include <optional>

namespace velmora::gui_text_test {

TEST(GuiText, LogFileTypeLooksThroughCompression) {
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

TEST(GuiText, TrailingNumber) {
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {
      {"/dev/ttyUSB12", 12},
      {"node7.vmlog", 7},
      {"port", -1},
      {"x-5", -5},
      {"a12-3", 12},
      {"a--", -1},
      {"+4", 4},
      {"99999999999", -1},
      {"-2147483648", INT32_MIN},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetTrailingNumber(c.text), c.number) << c.text;
}

TEST(GuiText, DoubleToStringDropsTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "1.5"},
      {2.0, "2"},
      {12.30, "12.3"},
      {100.0, "100"},
      {0.000000004, "0"},
      {-0.000000004, "-0"},
      {123456.789, "123456.789"},
      {-2.5, "-2.5"},
      {INFINITY, "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleToString(c.value), c.text) << c.value;
}

// The texts go back into fields that read "." only, so a decimal-comma locale
// (as the toolkit may set) must not reach them.
TEST(GuiText, DoubleToStringKeepsThePointInACommaLocale) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh generates it)";
  const wxString half = DoubleToString(0.5);
  const wxString rate = DoubleToString(33.333333333);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(half, "0.5");
  EXPECT_EQ(rate, "33.33333333");
}

TEST(GuiText, FilterIndexForPath) {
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

TEST(GuiText, ExistBehaviourTextsAndEntries) {
  for (int value = 0; value < 5; ++value) {
    EXPECT_EQ(ExistBehaviourFromText(ExistBehaviourTexts()[static_cast<size_t>(value)]), value);
  }
  EXPECT_EQ(ExistBehaviourFromText(""), 2);
  EXPECT_EQ(ExistBehaviourFromText("overwrite"), 2);  // exact match only

  wxArrayString entries;
  for (const char* text : {"overwrite", "auto-number", "APPEND TO FILE"}) entries.Add(text);
  EXPECT_EQ(ExistBehaviourEntry(1, entries), 2);  // case ignored
  EXPECT_EQ(ExistBehaviourEntry(2, entries), 1);
  EXPECT_EQ(ExistBehaviourEntry(3, entries), 0);  // not offered
  EXPECT_EQ(ExistBehaviourEntry(7, entries), 0);
  EXPECT_EQ(ExistBehaviourEntry(-1, entries), 0);
}

}  // namespace velmora::gui_text_test
