// The one column set of the log formats: the names each format gives a
// column, the groups a MAT file lists, a row without a sample, a row as
// text, and the multi-channel counts sized to a source's nodes.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "NodeTableSource.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"
#include "io/logger/CSVTextForms.h"
#include "io/logger/ColumnSet.h"
#include "io/logger/LogTextNumbers.h"

namespace velmora {
namespace column_set_test {

std::vector<std::string> names(const ColumnSet& set, bool mat) {
  std::vector<std::string> out;
  for (const auto& c : set.Columns()) out.push_back(mat ? c.matName : c.csvName);
  return out;
}

// Every group on: CSV (and V3D) and MAT name two columns differently, and
// the numbered groups count from 1.
TEST(ColumnSet, NamesOfEveryGroupInBothForms) {
  LogColumns all;
  all.SetAllDefaults();
  all.adc = 2;
  all.ima = 1;
  all.io = 2;
  all.custom = 1;
  const ColumnSet set(all);
  const std::vector<std::string> csv = {
      "seqNr", "slot",    "index", "node-id", "lostSamples", "ax",    "ay",    "az",
      "cx",    "cy",      "cz",    "gx",      "gy",          "gz",    "rssi",  "rtc",
      "quat1", "quat2",   "quat3", "quat4",   "roll",        "pitch", "yaw",   "adc1",
      "adc2",  "cpuTemp", "bat",   "extIn",   "ax-hg",       "ay-hg", "az-hg", "pressure",
      "temp",  "ima1",    "io1",   "io2",     "custom1"};
  std::vector<std::string> mat = csv;
  mat[3] = "nodeID";
  mat[28] = "axhg";
  mat[29] = "ayhg";
  mat[30] = "azhg";
  EXPECT_EQ(names(set, false), csv);
  EXPECT_EQ(names(set, true), mat);
  EXPECT_EQ(set.Columns()[5].unit, "m/s\xC2\xB2");
  EXPECT_EQ(set.Columns()[25].unit,
            "\xC2\xB0"
            "C");
}

// The groups a MAT file names, by column number from 1 (the time first), for
// the default selection: the groups without a name (node, loss, signal
// strength, clock) are left out but still counted.
TEST(ColumnSet, MatGroupsOfTheDefaultSelection) {
  const auto groups = ColumnSet(LogColumns()).MatGroups();
  std::vector<std::pair<std::string, std::vector<double>>> got;
  for (const auto& g : groups) got.emplace_back(g.name, g.columns);
  EXPECT_EQ(got,
            (std::vector<std::pair<std::string, std::vector<double>>>{{"time", {1}},
                                                                      {"accel", {4, 5, 6}},
                                                                      {"compass", {7, 8, 9}},
                                                                      {"gyro", {10, 11, 12}},
                                                                      {"quat", {15, 16, 17, 18}},
                                                                      {"adc", {19, 20, 21, 22}}}));
}

// A row without a sample of the node (V3D's rows of other nodes' times)
// still names the node; a sample's custom values follow its layouts.
TEST(ColumnSet, CellsWithAndWithoutASample) {
  LogColumns c(false, true, true, true, false, false, false, false, 0, 0, false, false, false,
               false, 0, 0, 4, false);
  const ColumnSet set(c);
  std::vector<ColumnSet::Cell> cells;
  set.Fill(nullptr, 9, nullptr, cells);
  ASSERT_EQ(cells.size(), 9u);
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].present, i == 0) << i;
  EXPECT_EQ(cells[0].value, 9.0);

  Sample s;
  s.SetAccelerometer(1, 2, 3);
  s.SetCustomValues(2, {7});
  s.SetCustomValues(5, {8, 9});
  const std::map<uint32_t, Channel> layouts{{2, Channel(16, 2)}, {5, Channel(16, 2)}};
  set.Fill(&s, 9, &layouts, cells);
  std::vector<std::string> shown;
  for (const auto& cell : cells) shown.push_back(cell.present ? std::to_string(cell.value) : "-");
  EXPECT_EQ(shown, (std::vector<std::string>{"9.000000", "0.000000", "1.000000", "2.000000",
                                             "3.000000", "7.000000", "-", "8.000000", "9.000000"}));
}

// Every group, several multi-channel ones, and samples that fill none, some
// (channels with gaps, fewer IMA values than columns, custom values past
// their layouts or past the last column) or all of them.
LogColumns everyGroup() {
  LogColumns all;
  all.SetAllDefaults();
  all.adc = 5;
  all.ima = 3;
  all.io = 20;  // absent channels across more than one copy block
  all.custom = 5;
  return all;
}

const std::map<uint32_t, Channel> kRowLayouts{{1, Channel(16, 2)}, {3, Channel(16, 2)}};

std::vector<std::pair<std::string, Sample>> rowSamples() {
  std::vector<std::pair<std::string, Sample>> samples;
  samples.emplace_back("empty", Sample());
  Sample some;
  some.SetSeqNrSlotIndex(7, 2, 3);
  some.SetAccelerometer(1.5, -2, 0.25);
  some.SetRssi(-61.5);
  some.SetAdcValue(2, 3.3);
  some.SetAdcValue(5, 0.5);
  some.SetAdcValue(9, 9);  // beyond the selected channels
  some.SetIoValue(0, 1);
  some.SetIoValue(19, 1);
  some.SetIma({4, 5});
  some.SetStatusValue(0, StatusValue{1, 3.9, 780});
  some.SetCustomValues(1, {11});
  some.SetCustomValues(3, {31, 32, 33, 34});  // past its layout and past the last column
  some.SetCustomValues(2, {21});              // no layout: not written
  samples.emplace_back("some groups, channels with gaps", some);
  Sample full = some;
  full.SetCompass(1, 2, 3);
  full.SetGyroscope(4, 5, 6);
  full.SetRtc(1700000000);
  full.SetQuaternion(Quaternion(1, 0, 0, 0));
  full.SetAccelerometerHighG(7, 8, 9);
  full.SetPressure(1013.25);
  full.SetTemperature(21.5);
  full.SetIma({1, 2, 3, 4});
  for (uint32_t k = 0; k < 20; ++k) full.SetIoValue(k, k % 2);
  full.SetStatusValue(2, StatusValue{1, 31, 488});
  full.SetStatusValue(4, StatusValue{1, 12, 100});
  samples.emplace_back("every column", full);
  return samples;
}

// The text form of a row says what the cells say: for every column its
// separator, then the value when present, in the form's printer; groups
// absent as a whole, channels with gaps, fewer IMA values than columns and
// custom values past their layouts or past the last column alike.
TEST(ColumnSet, TextShowsTheCells) {
  const ColumnSet set(everyGroup());
  const std::map<uint32_t, Channel>& layouts = kRowLayouts;
  const std::vector<std::pair<std::string, Sample>> samples = rowSamples();

  // Printers that name the form, so a value printed in the wrong form shows.
  const ColumnSet::TextForms forms{
      {[](char* out, double v) { return out + std::sprintf(out, "c%g", v); },
       [](char* out, double v) { return out + std::sprintf(out, "m%g", v); },
       [](char* out, double v) { return out + std::sprintf(out, "s%g", v); },
       [](char* out, double v) { return out + std::sprintf(out, "t%g", v); }},
      ';'};
  for (const auto& [name, sample] : samples) {
    SCOPED_TRACE(name);
    std::vector<ColumnSet::Cell> cells;
    set.Fill(&sample, 9, &layouts, cells);
    std::string expected;
    for (size_t i = 0; i < cells.size(); ++i) {
      expected += ';';
      if (!cells[i].present) continue;
      const char mark = "cmst"[static_cast<size_t>(set.Columns()[i].form)];
      char text[64];
      std::snprintf(text, sizeof text, "%c%g", mark, cells[i].value);
      expected += text;
    }
    std::string room(set.Size() * 64 + 16, '\0');
    const char* start = room.data();
    const char* end = set.PutText(room.data(), sample, 9, &layouts, forms);
    EXPECT_EQ(std::string(start, end), expected);
  }
}

// The same for selections that leave groups out: the default one, which has
// none of the groups from the status values on, and the default one with
// each of those alone, so a group of them written or passed over with its
// neighbours' shows.
TEST(ColumnSet, TextOfEachSelectionShowsTheCells) {
  const std::vector<std::pair<std::string, void (*)(LogColumns&)>> kSelections{
      {"default", [](LogColumns&) {}},
      {"status", [](LogColumns& c) { c.status = true; }},
      {"high-g accelerometer", [](LogColumns& c) { c.accelerometerHighG = true; }},
      {"pressure", [](LogColumns& c) { c.pressure = true; }},
      {"temperature", [](LogColumns& c) { c.temperature = true; }},
      {"ima", [](LogColumns& c) { c.ima = 3; }},
      {"io", [](LogColumns& c) { c.io = 20; }},
      {"custom", [](LogColumns& c) { c.custom = 5; }},
      {"custom, no adc",
       [](LogColumns& c) {
         c.adc = 0;
         c.custom = 5;
       }},
  };
  const ColumnSet::TextForms forms{
      {[](char* out, double v) { return out + std::sprintf(out, "c%g", v); },
       [](char* out, double v) { return out + std::sprintf(out, "m%g", v); },
       [](char* out, double v) { return out + std::sprintf(out, "s%g", v); },
       [](char* out, double v) { return out + std::sprintf(out, "t%g", v); }},
      ','};
  std::vector<std::pair<std::string, Sample>> samples = rowSamples();
  Sample full;
  full.SetAccelerometer(1, 2, 3);
  full.SetRssi(-50);
  full.SetQuaternionOnly(Quaternion(1, 0, 0, 0));
  full.SetAccelerometerHighG(4, 5, 6);
  full.SetPressure(101325);
  full.SetTemperature(21.5);
  full.SetIma({7, 8});
  full.SetIoValue(3, 1);
  full.SetCustomValues(1, {9, 10});
  full.SetStatusValue(2, StatusValue{1, 3.7, 0});
  samples.emplace_back("every seldom group", full);
  for (const auto& [selectionName, select] : kSelections) {
    SCOPED_TRACE(selectionName);
    LogColumns selection;
    select(selection);
    const ColumnSet set(selection);
    for (const auto& [name, sample] : samples) {
      SCOPED_TRACE(name);
      std::vector<ColumnSet::Cell> cells;
      set.Fill(&sample, 9, &kRowLayouts, cells);
      std::string expected;
      std::string printed;
      for (size_t i = 0; i < cells.size(); ++i) {
        expected += ',';
        printed += ',';
        if (!cells[i].present) continue;
        const char mark = "cmst"[static_cast<size_t>(set.Columns()[i].form)];
        char text[64];
        std::snprintf(text, sizeof text, "%c%g", mark, cells[i].value);
        expected += text;
        const ColumnSet::Form form = set.Columns()[i].form;
        std::snprintf(text, sizeof text,
                      form == ColumnSet::Form::Count     ? "%.0f"
                      : form == ColumnSet::Form::Measure ? "%g"
                                                         : "%.2f",
                      cells[i].value);
        printed += text;
      }
      std::string room(set.Size() * 64 + 16, '\0');
      char* const start = room.data();
      EXPECT_EQ(std::string(start, set.PutText(start, sample, 9, &kRowLayouts, forms)), expected);
      // The compiled CSV printers: these counts are whole and small, so
      // "%.0f" prints them as "%u" does.
      EXPECT_EQ(std::string(start, set.PutTextAs<CSVTextForms>(start, sample, 9, &kRowLayouts)),
                printed);
    }
  }
}

// The CSV rows' printers, chosen per column group when compiled, print
// each cell as the C library's conversions for its column's form do: "%u"
// for counts, "%g" for measurements, "%.2f" for signal strengths and status
// values. Every group carries the edge values of the printers (zero and
// negative zero, the switch to exponent form, rounding ties, huge, tiny and
// special values), so a group printed in another form's printer, or a
// printer off by a digit, shows; in every group's selection and in the
// default one, whose walk is compiled for its set of groups.
TEST(ColumnSet, CSVFormsPrintEachCellAsPrintfDoes) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::vector<std::pair<std::string, Sample>> samples = rowSamples();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Then counts of one, two and three digits and the ends of the short %g
  // form's binary exponents.
  const double kEdges[] = {0.0,    -0.0,    1e-5,         0.0001,  0.125,        -0.005, 0.5,
                           2.5,    99999.5, 999999.5,     1e6,     123456.5,     -9.81,  1e300,
                           5e-324, 1e16,    4294967295.0, -inf,    inf,          nan,    9.0,
                           10.0,   99.0,    100.0,        0x1p-14, 9.9999951e-5, 0x1p20, 1.005,
                           1.0,    8.0,     7.5};
  for (const double v : kEdges) {
    Sample s;
    const auto count = static_cast<uint32_t>(v >= 0 && v <= 4294967295.0 ? v : 0);
    s.SetSeqNrSlotIndex(count, count, count);
    s.SetLostSamples(count);
    s.SetRtc(count);
    s.SetAccelerometer(v, -v, v);
    s.SetCompass(v, v, -v);
    s.SetGyroscope(-v, v, v);
    s.SetRssi(v);
    s.SetQuaternionOnly(Quaternion(v, -v, v, v));
    s.SetAccelerometerHighG(v, v, v);
    s.SetPressure(v);
    s.SetTemperature(-v);
    s.SetIma({v, v, v});
    for (uint32_t k = 1; k <= 5; ++k) s.SetAdcValue(k, v);
    for (uint32_t k = 0; k < 20; ++k) s.SetIoValue(k, v);
    s.SetCustomValues(1, {v, -v});
    s.SetCustomValues(3, {v});
    for (const int32_t id : {0, 2, 4}) s.SetStatusValue(id, StatusValue{1, v, 0});
    char name[64];
    std::snprintf(name, sizeof name, "every group at %g", v);
    samples.emplace_back(name, s);
  }
  for (const auto& [selectionName, selection] :
       {std::pair{"every group", everyGroup()}, std::pair{"the defaults", LogColumns()}}) {
    SCOPED_TRACE(selectionName);
    const ColumnSet set(selection);
    for (const auto& [name, sample] : samples) {
      SCOPED_TRACE(name);
      std::vector<ColumnSet::Cell> cells;
      set.Fill(&sample, 9, &kRowLayouts, cells);
      std::string expected;
      for (size_t i = 0; i < cells.size(); ++i) {
        expected += ',';
        if (!cells[i].present) continue;
        char text[400];
        switch (set.Columns()[i].form) {
          case ColumnSet::Form::Count:
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(cells[i].value));
            break;
          case ColumnSet::Form::Measure:
            std::snprintf(text, sizeof text, "%g", cells[i].value);
            break;
          case ColumnSet::Form::Signal:
          case ColumnSet::Form::Status:
            std::snprintf(text, sizeof text, "%.2f", cells[i].value);
            break;
        }
        expected += text;
      }
      std::string room(set.Size() * (logtext::kMaxNumberText + 1) + 16, '\0');
      const char* start = room.data();
      const char* end = set.PutTextAs<CSVTextForms>(room.data(), sample, 9, &kRowLayouts);
      EXPECT_EQ(std::string(start, end), expected);
    }
  }
}

// Selections with groups switched off at the start, between and after the
// selected ones, so a walk that puts a group's values in another group's
// columns, or moves past an unselected group, shows.
std::vector<std::pair<std::string, LogColumns>> rowSelections() {
  // The defaults with these groups switched off.
  const auto without = [](std::initializer_list<bool LogColumns::*> groups) {
    LogColumns columns;
    for (bool LogColumns::*group : groups) columns.*group = false;
    return columns;
  };
  std::vector<std::pair<std::string, LogColumns>> selections;
  selections.emplace_back("every group", everyGroup());
  selections.emplace_back("the defaults", LogColumns());
  LogColumns motion = without({&LogColumns::nodeID, &LogColumns::lostSamples, &LogColumns::compass,
                               &LogColumns::gyroscope, &LogColumns::rssi, &LogColumns::rtc});
  motion.adc = 0;
  motion.quaternionEuler = 3;
  selections.emplace_back("accelerometer, quaternion and Euler angles", motion);
  LogColumns tail =
      without({&LogColumns::nodeID, &LogColumns::lostSamples, &LogColumns::accelerometer,
               &LogColumns::compass, &LogColumns::gyroscope, &LogColumns::rssi, &LogColumns::rtc});
  tail.quaternionEuler = 0;
  tail.adc = -4;
  tail.temperature = true;
  tail.io = 3;
  tail.custom = 2;
  selections.emplace_back("only groups after the IMU ones", tail);
  LogColumns node =
      without({&LogColumns::lostSamples, &LogColumns::accelerometer, &LogColumns::compass,
               &LogColumns::gyroscope, &LogColumns::rssi, &LogColumns::rtc});
  node.quaternionEuler = 0;
  node.adc = 0;
  selections.emplace_back("only the node ID", node);
  return selections;
}

// A row put straight into a matrix stored column by column holds what the
// cells say: each present cell in its column's place of that row, every
// other cell of the matrix as it was, the columns one stride apart.
TEST(ColumnSet, MatrixRowHoldsThePresentCells) {
  constexpr uint64_t kRows = 3;
  constexpr uint64_t kRow = 1;
  constexpr double kUntouched = -1e300;
  for (const auto& [selectionName, selection] : rowSelections()) {
    const ColumnSet set(selection);
    for (const auto& [name, sample] : rowSamples()) {
      SCOPED_TRACE(selectionName + ", " + name);
      std::vector<ColumnSet::Cell> cells;
      set.Fill(&sample, 9, &kRowLayouts, cells);
      std::vector<double> matrix(set.Size() * kRows, kUntouched);
      set.PutColumns(matrix.data() + kRow, kRows, sample, 9, &kRowLayouts);
      size_t present = 0;
      for (size_t k = 0; k < set.Size(); ++k) {
        for (uint64_t r = 0; r < kRows; ++r) {
          const double want = r == kRow && cells[k].present ? cells[k].value : kUntouched;
          EXPECT_EQ(matrix[k * kRows + r], want) << "column " << k << ", row " << r;
        }
        present += cells[k].present ? 1 : 0;
      }
      // The cases reach from an empty row (only the node ID) to a full one.
      if (selection.nodeID) {
        EXPECT_GE(present, 1u);
      }
    }
  }
}

// The counts follow the largest need among the source's nodes and keep
// their sign (a group switched off stays off, sized).
TEST(ColumnSet, CountsSizedToTheNodes) {
  test::NodeTableSource source;
  auto adc2 = std::make_shared<ADC2Config>();
  adc2->inputs.resize(6);
  VelmoraConfig six;
  six.AddConfig(adc2);
  source.SetNode(1, VelmoraConfig(), DeviceInfo());
  source.SetNode(2, six, DeviceInfo());
  LogColumns on;
  on.adc = 4;
  ColumnSet::SizeToNodes(on, source);
  EXPECT_EQ(on.adc, 6);
  LogColumns off;
  off.adc = -4;
  ColumnSet::SizeToNodes(off, source);
  EXPECT_EQ(off.adc, -6);
  EXPECT_EQ(ColumnSet(off).Size(),
            ColumnSet(LogColumns(false, true, true, true, true, true, true, true, 1, 0, false,
                                 false, false, false, 0, 0, 0, false))
                .Size());
}

}  // namespace column_set_test
}  // namespace velmora
