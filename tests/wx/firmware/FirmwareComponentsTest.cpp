// The firmware package's component table as the dialog lists it: reading the
// library's table text, each row's default choice, the device's recorded
// choices, the PCA texts and the targets sent.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "wx/firmware/FirmwareComponents.h"

namespace velmora::firmware_components_test {

using Row = FirmwareComponentRow;

// One line of the table: index, device name, PCA, version, package name,
// PCA, version, data name.
std::string Line(const std::string& index, const std::string& deviceName,
                 const std::string& devicePca, const std::string& deviceVersion,
                 const std::string& fileName, const std::string& filePca,
                 const std::string& fileVersion, const std::string& dataName) {
  return index + "\t" + deviceName + "\t" + devicePca + "\t" + deviceVersion + "\t" + fileName +
         "\t" + filePca + "\t" + fileVersion + "\t" + dataName + "\n";
}

std::vector<int> Indexes(const FirmwareComponentTable& table) {
  std::vector<int> indexes;
  for (const Row& row : table.rows) indexes.push_back(row.index);
  return indexes;
}

// The default choice of a row in a table of two or more lines (the second
// line is a plain match), and alone.
TEST(FirmwareComponents, TheDefaultChoiceOfARow) {
  const std::string other = Line("9", "App", "1", "1.0", "App", "1", "1.1", "");
  const struct {
    const char* what;
    std::string line;
    bool inTable;
    bool alone;
  } cases[] = {
      {"names, PCAs and versions agree", Line("0", "Main", "100", "1.0", "Main", "100", "1.2", ""),
       true, true},
      {"names differ", Line("0", "Main", "100", "1.0", "Other", "100", "1.2", ""), false, true},
      {"names differ, with a data name", Line("0", "Main", "", "", "Other", "", "", "cfg.bin"),
       true, true},
      {"PCAs differ", Line("0", "Main", "100", "1.0", "Main", "200", "1.2", ""), false, false},
      {"device PCA unknown", Line("0", "Main", "", "1.0", "Main", "200", "1.2", ""), true, true},
      {"package PCA unknown", Line("0", "Main", "100", "1.0", "Main", "", "1.2", ""), true, true},
      {"device version unknown", Line("0", "Main", "100", "", "Main", "100", "1.2", ""), false,
       false},
      {"package version unknown", Line("0", "Main", "100", "1.0", "Main", "100", "", ""), false,
       false},
      {"no index", Line("", "Main", "100", "1.0", "Main", "100", "1.2", "cfg.bin"), false, false},
  };
  for (const auto& c : cases) {
    const FirmwareComponentTable table = ParseFirmwareComponents(c.line + other);
    ASSERT_EQ(table.rows.size(), 2u) << c.what;
    EXPECT_EQ(table.rows[0].byDefault, c.inTable) << c.what;
    EXPECT_EQ(table.rows[0].checked, c.inTable) << c.what;
    EXPECT_TRUE(table.rows[1].byDefault) << c.what;
    const FirmwareComponentTable single = ParseFirmwareComponents(c.line);
    ASSERT_EQ(single.rows.size(), 1u) << c.what;
    EXPECT_EQ(single.rows[0].byDefault, c.alone) << c.what;
  }
}

TEST(FirmwareComponents, TheIndexFieldReadsAsFarAsItIsANumber) {
  const struct {
    const char* field;
    int index;
    bool hasIndex;
  } cases[] = {
      {"3", 3, true},  {" 12", 12, true}, {"+4", 4, true}, {"-2", -2, true},
      {"7x", 7, true}, {"x7", 0, true},   {"", -1, false},
  };
  for (const auto& c : cases) {
    const auto table = ParseFirmwareComponents(Line(c.field, "A", "", "1", "A", "", "1", ""));
    ASSERT_EQ(table.rows.size(), 1u) << c.field;
    EXPECT_EQ(table.rows[0].index, c.index) << c.field;
    EXPECT_EQ(table.rows[0].hasIndex, c.hasIndex) << c.field;
  }
}

// A line of seven fields ends the table where it stands; empty lines are
// skipped; fields beyond eight are ignored.
TEST(FirmwareComponents, AMalformedLineEndsTheTable) {
  const std::string first = Line("2", "Main", "", "1.0", "Main", "", "1.1", "");
  const std::string seven = "3\tMain\t\t1.0\tMain\t\t1.1\n";
  const std::string third = Line("1", "Radio", "", "1.0", "Radio", "", "1.1", "data.bin");
  FirmwareComponentTable table = ParseFirmwareComponents(first + seven + third);
  EXPECT_FALSE(table.complete);
  EXPECT_EQ(Indexes(table), std::vector<int>{2});
  EXPECT_FALSE(table.anyDataName);  // the data name after the bad line was never read

  table = ParseFirmwareComponents("\n" + first + "\n" + first.substr(0, first.size() - 1) +
                                  "\textra\n" + third);
  EXPECT_TRUE(table.complete);
  EXPECT_EQ(Indexes(table), (std::vector<int>{2, 2, 1}));
  EXPECT_TRUE(table.anyDataName);
  EXPECT_TRUE(ParseFirmwareComponents("").rows.empty());
}

// The device's recorded choice wins over the default; rows with a device
// side or a data name are recorded (enabled when they have an index), rows
// with only the package's fields are not.
TEST(FirmwareComponents, RecordedChoicesWinAndPackageOnlyRowsAreNotRecorded) {
  const std::string text = Line("0", "Main", "", "1.0", "Main", "", "1.1", "") +
                           Line("1", "Radio", "", "2.0", "Radio", "", "2.1", "") +
                           Line("2", "", "", "", "Extra", "5", "1.0", "") +
                           Line("", "", "", "", "Loader", "", "1.0", "boot.bin");
  std::map<int, FirmwareComponentChoice> choices;
  choices[1] = {true, false};
  FirmwareComponentTable table = ParseFirmwareComponents(text);
  ApplyFirmwareComponentChoices(table, choices);
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_TRUE(table.rows[0].checked);
  EXPECT_FALSE(table.rows[1].checked);  // the user unchecked it before
  EXPECT_FALSE(table.rows[2].checked);
  EXPECT_FALSE(table.rows[3].checked);
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_TRUE(choices.at(0).enabled && choices.at(0).checked);
  EXPECT_TRUE(choices.at(1).enabled && !choices.at(1).checked);
  EXPECT_EQ(choices.count(2), 0u);
  // The row without index is kept under -1, and never offered.
  EXPECT_FALSE(choices.at(-1).enabled);
}

TEST(FirmwareComponents, PcaNumbersShowAsSixHexDigits) {
  EXPECT_EQ(FirmwarePcaText("1234"), "0x0004d2");
  EXPECT_EQ(FirmwarePcaText("0"), "0x000000");
  EXPECT_EQ(FirmwarePcaText("16777215"), "0xffffff");
  EXPECT_EQ(FirmwarePcaText("305419896"), "0x12345678");
  EXPECT_EQ(FirmwarePcaText(""), "");
}

// Targets: checked rows with an index of 0 or more that the device records
// as checked, in list order.
TEST(FirmwareComponents, TheTargetsAreTheCheckedRecordedRowsInListOrder) {
  std::map<int, FirmwareComponentChoice> choices{
      {3, {true, true}}, {1, {true, true}}, {2, {true, false}}, {-1, {false, true}}};
  const std::vector<FirmwareListedComponent> rows{{3, true}, {1, true},  {2, true},
                                                  {4, true}, {-1, true}, {5, false}};
  EXPECT_EQ(FirmwareSelectedTargets(rows, choices), (std::vector<uint32_t>{3, 1}));
  EXPECT_TRUE(FirmwareSelectedTargets({}, choices).empty());
}

}  // namespace velmora::firmware_components_test
