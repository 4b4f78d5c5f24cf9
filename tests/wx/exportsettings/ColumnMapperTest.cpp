// The column check boxes of the CSV, MAT and V3D export settings and the
// LogColumns fields they load from and store into, for the three prefixes;
// and the CSV information header's level by user mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wx/exportsettings/CSVSettingsRules.h"
#include "wx/exportsettings/ColumnMapper.h"

namespace velmora::column_mapper_test {

// The names come in the order of Boxes(), so a name's position here is also its index in the check
// states that Load returns and Save takes.
std::vector<std::string> Names(const ColumnMapper& mapper) {
  std::vector<std::string> names;
  for (const auto& box : mapper.Boxes()) names.push_back(box.name);
  return names;
}

// Lets the tests address a box by name, so they don't depend on where the mapper places it. A name
// that isn't there is reported as a test failure together with the name.
size_t IndexOf(const ColumnMapper& mapper, const std::string& name) {
  const auto names = Names(mapper);
  const auto it = std::find(names.begin(), names.end(), name);
  EXPECT_NE(it, names.end()) << name;
  return static_cast<size_t>(it - names.begin());
}

// Sets one box in the check states loaded from `columns`, and saves.
LogColumns SaveWith(const ColumnMapper& mapper, const LogColumns& columns, const std::string& name,
                    bool checked) {
  // The other boxes go back exactly as loaded, so a difference in the saved fields comes from this
  // one box or from what Save does with unchanged states.
  std::vector<bool> checks = mapper.Load(columns);
  checks[IndexOf(mapper, name)] = checked;
  return mapper.Save(columns, checks);
}

struct Dialog {
  ColumnDialog dialog;
  // Both the box lookups and the name checks build on this. The raw status name doesn't start with
  // it, because it says "columns" where the prefix says "column".
  const char* prefix;
  const char* statusRaw;  // null: no GNSS and no raw status box
  // Listed in the order of Boxes(), because the test compares the whole vector and not just its
  // contents.
  std::vector<std::string> expertOnly;
};

const Dialog kDialogs[] = {
    {ColumnDialog::Csv,
     "csv_column_",
     "csv_columns_status_raw",
     {"csv_column_custom", "csv_columns_status_raw"}},
    {ColumnDialog::Mat,
     "mat_column_",
     "mat_columns_status_raw",
     {"mat_column_custom", "mat_columns_status_raw"}},
    {ColumnDialog::V3d, "v3d_column_", nullptr, {"v3d_column_custom"}},
};

TEST(ColumnMapper, EachDialogHasItsBoxesUnderItsPrefix) {
  for (const auto& d : kDialogs) {
    const ColumnMapper mapper(d.dialog);
    const std::string prefix = d.prefix;
    EXPECT_EQ(mapper.Timestamp().name, prefix + "timestamp");
    EXPECT_EQ(mapper.Timestamp().tooltip, "Include the timestamp in the file.");
    const auto names = Names(mapper);
    // The two extra boxes are the GNSS box and the raw status box. V3D has neither, which is why
    // one null pointer in the table stands for both.
    EXPECT_EQ(names.size(), d.statusRaw ? 20u : 18u) << prefix;
    EXPECT_EQ(std::count(names.begin(), names.end(), prefix + "gps"), d.statusRaw ? 1 : 0);
    if (d.statusRaw) {
      EXPECT_EQ(names.back(), d.statusRaw);
    }
    for (const auto& name : names) {
      // A search with rfind from position 0 can only match at the start, so this tests for a
      // leading prefix. "csv_columns_status_raw" has an "s" where "csv_column_" has its second
      // underscore, hence the second condition.
      const bool known = name.rfind(prefix, 0) == 0 || (d.statusRaw && name == d.statusRaw);
      EXPECT_TRUE(known) << name;
    }
    std::vector<std::string> expert;
    for (const auto& box : mapper.Boxes()) {
      EXPECT_FALSE(box.tooltip.empty()) << box.name;
      if (box.expertOnly) expert.push_back(box.name);
    }
    // Comparing the full list also catches a box that is marked expert by mistake, which a lookup
    // of the expected names would miss.
    EXPECT_EQ(expert, d.expertOnly) << prefix;
  }
  // The separate-file boxes say what each writer makes of them.
  const ColumnMapper csv(ColumnDialog::Csv);
  const ColumnMapper mat(ColumnDialog::Mat);
  EXPECT_EQ(csv.Boxes()[IndexOf(csv, "csv_column_gps")].tooltip,
            "Create a separate file or struct with GNSS data.");
  EXPECT_EQ(mat.Boxes()[IndexOf(mat, "mat_columns_status_raw")].tooltip,
            "Include structs with raw status data in the file.");
}

// A count field holds two things: its sign is the check state and its magnitude is the number of
// columns to restore. Unchecking 4 stores -4, and checking -4 gives 4 again. Zero has no sign to
// carry the state, so a checked box over 0 still saves 0 and loads as unchecked.
TEST(ColumnMapper, CountsKeepTheirMagnitudeAndTakeTheBoxsSign) {
  const struct {
    const char* box;
    // A pointer to member lets one table drive the different count fields through the same load
    // and save steps.
    int32_t LogColumns::*count;
    int32_t stored;
    bool checked;
    // The magnitude of INT32_MIN doesn't fit into an int32_t, so its row expects the largest
    // positive value instead of an overflowing negation.
    int32_t saved;
  } cases[] = {
      {"adc", &LogColumns::adc, 4, false, -4},
      {"adc", &LogColumns::adc, -4, true, 4},
      {"adc", &LogColumns::adc, 4, true, 4},
      {"adc", &LogColumns::adc, 0, true, 0},
      {"adc", &LogColumns::adc, 0, false, 0},
      {"ima", &LogColumns::ima, -1, true, 1},
      {"io", &LogColumns::io, 2, false, -2},
      {"custom", &LogColumns::custom, -3, true, 3},
      {"adc", &LogColumns::adc, INT32_MIN, true, INT32_MAX},
  };
  for (const auto& d : kDialogs) {
    const ColumnMapper mapper(d.dialog);
    for (const auto& c : cases) {
      LogColumns columns;
      columns.*c.count = c.stored;
      const std::string name = std::string(d.prefix) + c.box;
      // Only a stored value above zero shows as checked; 0 and negative counts both load as
      // unchecked.
      EXPECT_EQ(mapper.Load(columns)[IndexOf(mapper, name)], c.stored > 0) << name << c.stored;
      EXPECT_EQ(SaveWith(mapper, columns, name, c.checked).*c.count, c.saved)
          << name << " " << c.stored << " " << c.checked;
    }
    // Unchecked, then checked again: back where it was.
    LogColumns columns;
    columns.adc = 4;
    const std::string adc = std::string(d.prefix) + "adc";
    const LogColumns off = SaveWith(mapper, columns, adc, false);
    EXPECT_EQ(off.adc, -4);
    // The second save starts from the result of the first, so the 4 can only come from the
    // magnitude kept in -4.
    EXPECT_EQ(SaveWith(mapper, off, adc, true).adc, 4);
  }
}

// The two boxes share one field: quaternion contributes 1 and Euler 2, so both together give 3. A
// stored value outside 0 to 3 shows neither box. The -1 row matters here, since a plain test of
// the two low bits would show both as checked.
TEST(ColumnMapper, QuaternionAndEulerMakeTheOrientationMode) {
  const struct {
    int32_t stored;
    bool quaternionShown;
    bool eulerShown;
  } loads[] = {{0, false, false}, {1, true, false},   {2, false, true},
               {3, true, true},   {-1, false, false}, {4, false, false}};
  const struct {
    bool quaternion;
    bool euler;
    int32_t saved;
  } saves[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
  for (const auto& d : kDialogs) {
    const ColumnMapper mapper(d.dialog);
    const std::string q = std::string(d.prefix) + "quaternion";
    const std::string e = std::string(d.prefix) + "euler";
    for (const auto& c : loads) {
      LogColumns columns;
      columns.quaternionEuler = c.stored;
      const auto checks = mapper.Load(columns);
      EXPECT_EQ(checks[IndexOf(mapper, q)], c.quaternionShown) << c.stored;
      EXPECT_EQ(checks[IndexOf(mapper, e)], c.eulerShown) << c.stored;
    }
    for (const auto& c : saves) {
      // The previous mode must not influence the result. Starting from -1 with only Euler checked
      // has to save 2, just as starting from 3 does.
      for (const int32_t stored : {-1, 0, 1, 2, 3}) {
        LogColumns columns;
        columns.quaternionEuler = stored;
        auto checks = mapper.Load(columns);
        checks[IndexOf(mapper, q)] = c.quaternion;
        checks[IndexOf(mapper, e)] = c.euler;
        EXPECT_EQ(mapper.Save(columns, checks).quaternionEuler, c.saved) << d.prefix << stored;
      }
    }
  }
}

TEST(ColumnMapper, FlagsRoundTripAndV3dKeepsGnssAndRawStatus) {
  // Every flag unchecked, then every box checked.
  for (const auto& d : kDialogs) {
    const ColumnMapper mapper(d.dialog);
    LogColumns all;
    all.SetAllDefaults();
    // Set explicitly, because the V3D expectation below is that this true survives a save with
    // every box unchecked.
    all.statusRaw = true;
    // The vector is sized from Boxes(), since Save throws when the number of states doesn't match.
    const LogColumns none = mapper.Save(all, std::vector<bool>(mapper.Boxes().size(), false));
    EXPECT_FALSE(none.seqNrSlotIndex || none.nodeID || none.lostSamples || none.accelerometer ||
                 none.compass || none.gyroscope || none.rssi || none.rtc || none.status ||
                 none.accelerometerHighG || none.pressure || none.temperature)
        << d.prefix;
    // For CSV and MAT the unchecked box clears the flag. For V3D no box can clear it, so the value
    // set beforehand must still be there.
    EXPECT_EQ(none.gps, d.statusRaw == nullptr) << d.prefix;
    EXPECT_EQ(none.statusRaw, d.statusRaw == nullptr) << d.prefix;
    // Loading the result also covers the fields not listed above: unchecked counts are negative or
    // zero and the orientation mode is 0, so none of their boxes may show a check.
    for (const bool checked : mapper.Load(none)) EXPECT_FALSE(checked) << d.prefix;
    // Saving on top of the cleared columns, not the defaults, proves that the counts below are
    // recovered from their negative values: adc goes from -4 back to 4.
    const LogColumns back = mapper.Save(none, std::vector<bool>(mapper.Boxes().size(), true));
    EXPECT_EQ(back.quaternionEuler, 3);
    EXPECT_EQ(back.adc, 4);
    EXPECT_EQ(back.ima, 1);
    EXPECT_EQ(back.io, 2);
    EXPECT_EQ(back.custom, 1);  // -1 stored: checked takes its magnitude
    EXPECT_TRUE(back.gps && back.statusRaw && back.gyroscope && back.temperature) << d.prefix;
  }
  // V3D has no box for them: any number of saves keeps both as given.
  const ColumnMapper v3d(ColumnDialog::V3d);
  LogColumns columns;
  columns.gps = true;
  columns.statusRaw = true;
  // Each round feeds its result into the next load, so a field that changes even once would stay
  // changed and be seen after the loop.
  for (int round = 0; round < 3; ++round) columns = v3d.Save(columns, v3d.Load(columns));
  EXPECT_TRUE(columns.gps);
  EXPECT_TRUE(columns.statusRaw);
  columns.gps = false;
  // The opposite value is kept as well, which rules out a Save that simply sets the flag to true.
  EXPECT_FALSE(v3d.Save(columns, v3d.Load(columns)).gps);
  // A save needs a state for every box.
  EXPECT_THROW(v3d.Save(columns, {true}), std::invalid_argument);
}

// A stored 0 stays 0 in each mode tried. Any other stored value only means "on", and the mode
// picks the level: 1 for modes 0 and 1, 2 for mode 2. A stored 7 therefore becomes 1 in mode 0 and
// 2 in mode 2.
TEST(CsvIncludeInfo, TheUserModeSetsTheLevel) {
  const struct {
    uint32_t stored;
    int mode;
    uint32_t kept;
  } cases[] = {{0, 0, 0}, {0, 2, 0}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1},
               {1, 2, 2}, {2, 2, 2}, {7, 0, 1}, {7, 2, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(NormalisedIncludeInfo(c.stored, c.mode), c.kept) << c.stored << " " << c.mode;
    // The level worked out from an on/off state must match the one normalised from a stored
    // number, so loading and saving can't disagree.
    EXPECT_EQ(CsvIncludeInfoLevel(c.stored != 0, c.mode), c.kept);
  }
}

}  // namespace velmora::column_mapper_test
