// Reading CSV text back: the legend line gives the column groups, a row gives
// a sample and its node, by position and in the classic locale.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "io/logger/CSVLogReader.h"
#include "io/logger/CSVLogWriter.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace csv_legend_and_row_test {

using test::LogCapture;

// Column descriptions and written legends come as wide strings, so they are narrowed here to match
// the parser's std::string input and the comparisons below.
std::string n(const std::wstring& s) { return utils::wstr2str(s); }

// Every flag is false and every count 0. The arguments are positional, so a change to the
// constructor's parameter order must be carried over here.
LogColumns none() {
  return LogColumns(false, false, false, false, false, false, false, false, 0, 0, false, false,
                    false, false, 0, 0, 0, false);
}

// Starts from the empty selection and lets the callback switch groups on, so a case names just
// what it needs. A callback may also assign a whole selection, which replaces the empty start.
template <class Set>
LogColumns with(Set set) {
  LogColumns c = none();
  set(c);
  return c;
}

// The groups a sample holds, in a compact text.
std::string describe(const Sample& s) {
  // Groups are printed in the fixed order below, not in the order of the columns, so the expected
  // strings must follow this order.
  std::ostringstream out;
  // A new stream takes the global locale. Under a German one 1234.5 would not print as "1234.5"
  // and the comparisons would fail.
  out.imbue(std::locale::classic());
  out << "t=" << s.timestamp << (s.timeValid ? "" : " invalid");
  // Printed when at least one of the three is non-zero, so a sequence of 0/0/0 looks the same as
  // none. A lost count of 0 is left out in the same way.
  if (s.seqNr || s.slot || s.index) out << " seq=" << s.seqNr << "/" << s.slot << "/" << s.index;
  if (s.lostSamples) out << " lost=" << s.lostSamples;
  // The flag decides, not the values: a group with its flag unset stays out of the text even if
  // its vector holds numbers.
  const auto triple = [&](const char* name, bool has, const Vector3& v) {
    if (has) out << " " << name << "=" << v.x << "/" << v.y << "/" << v.z;
  };
  triple("acc", s.hasAccelerometer, s.accelerometer);
  triple("mag", s.hasCompass, s.compass);
  triple("gyr", s.hasGyroscope, s.gyroscope);
  if (s.hasRssi) out << " rssi=" << s.rssi;
  if (s.hasRtc) out << " rtc=" << s.rtc;
  if (s.hasQuaternion) {
    out << " q=" << s.quaternion.w << "/" << s.quaternion.x << "/" << s.quaternion.y << "/"
        << s.quaternion.z;
  }
  if (s.hasEuler) out << " euler=" << s.euler.roll << "/" << s.euler.pitch << "/" << s.euler.yaw;
  for (const auto& [k, v] : s.adc) out << " adc" << k << "=" << v;
  // The key is the status ID and the raw value follows in brackets: a field "25.50" for ID 2
  // prints as "status2=25.5(0)".
  for (const auto& [k, v] : s.status)
    out << " status" << k << "=" << v.value << "(" << v.raw << ")";
  triple("hg", s.hasAccelerometerHighG, s.accelerometerHighG);
  if (s.hasPressure) out << " p=" << s.pressure;
  if (s.hasTemperature) out << " temp=" << s.temperature;
  // These values carry no channel number, so an empty field closes up: "1,,3" prints as two
  // entries, 1 and 3. The adc and io entries keep their channel as key.
  for (const double v : s.ima) out << " ima=" << v;
  for (const auto& [k, v] : s.io) out << " io" << k << "=" << v;
  // Shows just that custom data is present, which is enough to prove that a row leaves it empty.
  if (!s.custom.empty()) out << " custom";
  return out.str();
}

const char* const kDefaultLegend =
    "timestamp,node-id,lostSamples,ax,ay,az,cx,cy,cz,gx,gy,gz,rssi,rtc,quat1,quat2,quat3,quat4,"
    "adc1,adc2,adc3,adc4";

TEST(CSVLegend, GroupsNamedByTheLegend) {
  const LogColumns defaults = with([](LogColumns& c) {
    c.nodeID = c.lostSamples = c.accelerometer = c.compass = c.gyroscope = c.rssi = c.rtc = true;
    // The mode is 1 for the quaternion, 2 for the Euler angles and 3 for both, as the cases below
    // pair them with their names.
    c.quaternionEuler = 1;
    c.adc = 4;
  });
  const struct {
    std::string line;
    LogColumns expected;
  } cases[] = {
      {kDefaultLegend, defaults},
      {std::string(kDefaultLegend) + ",roll,pitch,yaw", with([&](LogColumns& c) {
         // Replaces the empty selection with the default one before the mode is raised from 1 to
         // 3.
         c = defaults;
         c.quaternionEuler = 3;
       })},
      {"timestamp,roll,yaw,pitch", with([](LogColumns& c) { c.quaternionEuler = 2; })},
      // A carriage return is not part of the last name.
      {"timestamp,pressure,temp\r", with([](LogColumns& c) { c.pressure = c.temperature = true; })},
      {"timestamp,seqNr,slot,index,cpuTemp,bat,extIn,ax-hg,ay-hg,az-hg",
       with([](LogColumns& c) { c.seqNrSlotIndex = c.status = c.accelerometerHighG = true; })},
      // Where a name stands plays no part.
      {"timestamp,az,ay,ax,node-id",
       with([](LogColumns& c) { c.accelerometer = c.nodeID = true; })},
      // Counted names: the prefix and at least one more character.
      {"timestamp,adc,adc1,adcX,ima,ima7,io,io1,io2,io3,custom,custom1", with([](LogColumns& c) {
         // The bare "adc" is not counted, while "adc1" and "adcX" are, which gives 2. The result
         // is how many names match, not the highest number: "ima7" alone gives 1.
         c.adc = 2;
         c.ima = 1;
         c.io = 3;
         c.custom = 1;
       })},
      {"timestamp", none()},
      {"timestamp,unknown,,extra", none()},
  };
  for (const auto& c : cases) {
    LogColumns columns;
    // Set beforehand to show that a successful parse replaces the whole selection instead of
    // adding to it. No line here names these two, so both must come back false.
    columns.gps = columns.statusRaw = true;
    LogCapture log(-1);
    EXPECT_TRUE(CSVLogReader::parseCSVHeader(c.line, columns)) << c.line;
    EXPECT_EQ(columns.ToString(), c.expected.ToString()) << c.line;
    EXPECT_FALSE(columns.gps);
    EXPECT_FALSE(columns.statusRaw);
    EXPECT_TRUE(log.Messages().empty()) << c.line;
  }
}

// What the writer's legend names is what the parser finds: counts below 1
// and quaternion modes outside 1 to 3 name nothing.
TEST(CSVLegend, ReadsBackEveryWrittenLegend) {
  std::vector<LogColumns> selections(6);
  selections[1].SetAllDefaults();
  selections[2].SetIMUDefaults();
  selections[3].SetAnalogDefaults();
  selections[4].SetAllDefaults();
  selections[4].adc = 16;
  selections[4].ima = 12;
  selections[4].io = 8;
  selections[4].custom = 20;
  selections[5] = none();
  // Mode 4 and the count of -3 lie outside what a legend can name, so both are expected to read
  // back as 0.
  selections[5].quaternionEuler = 4;
  selections[5].adc = -3;
  // Taken by value because the copy is adjusted after its legend has been written.
  for (LogColumns written : selections) {
    LogColumns read;
    ASSERT_TRUE(CSVLogReader::parseCSVHeader(n(CSVLogWriter::CreateLegend(written)), read));
    // From here the copy is turned into what the parser can find. This must follow CreateLegend,
    // which has to see the values as they were selected.
    written.gps = written.statusRaw = false;
    if (written.quaternionEuler < 0 || written.quaternionEuler > 3) written.quaternionEuler = 0;
    for (int32_t* count : {&written.adc, &written.ima, &written.io, &written.custom}) {
      if (*count < 0) *count = 0;
    }
    EXPECT_EQ(read.ToString(), written.ToString());
  }
}

TEST(CSVLegend, LinesThatAreNoLegend) {
  // The lines without a message do not begin with exactly "timestamp": the case differs, or a
  // blank, a mark or a carriage return stands in front. The others begin correctly but leave a
  // group incomplete. Names are case-sensitive there too, so "gZ" does not complete the gyroscope.
  const struct {
    std::string line;
    const char* message;  // nullptr: nothing logged
  } cases[] = {
      {"", nullptr},
      {"Timestamp,node-id", nullptr},
      {" timestamp,node-id", nullptr},
      {"# timestamp", nullptr},
      {"\rtimestamp,ax,ay,az", nullptr},
      {std::string(kDefaultLegend).replace(std::string(kDefaultLegend).find(",quat4"), 6, ""),
       "Sample::parseLegend invalid header (missing quaternion item)."},
      {"timestamp,seqNr,index", "Sample::parseLegend invalid header (missing seqNr/index item)."},
      {"timestamp,ax,ay", "Sample::parseLegend invalid header (missing acceleration item)."},
      {"timestamp,cz", "Sample::parseLegend invalid header (missing compass item)."},
      {"timestamp,gx,gy,gZ", "Sample::parseLegend invalid header (missing gyroscope item)."},
      {"timestamp,roll,pitch", "Sample::parseLegend invalid header (missing euler angles item)."},
      {"timestamp,bat", "Sample::parseLegend invalid header (missing status item)."},
      {"timestamp,ax-hg,ay-hg",
       "Sample::parseLegend invalid header (missing high-G acceleration item)."},
      // Checks stop at the first incomplete group: one message per line.
      {"timestamp,seqNr,ax,cx", "Sample::parseLegend invalid header (missing seqNr/index item)."},
  };
  for (const auto& c : cases) {
    LogColumns columns;
    // A marker that makes an untouched selection differ from a cleared one. A refused line must
    // leave the caller's columns as they were.
    columns.pressure = true;
    const std::string before = n(columns.ToString());
    LogCapture log(-1);
    EXPECT_FALSE(CSVLogReader::parseCSVHeader(c.line, columns)) << c.line;
    EXPECT_EQ(n(columns.ToString()), before) << c.line;
    const auto lines = log.Lines();
    if (c.message == nullptr) {
      EXPECT_TRUE(lines.empty()) << c.line;
    } else {
      // An ASSERT, because the next line reads the first entry and needs the list to be non-empty.
      ASSERT_EQ(log.Messages(), std::vector<std::string>{c.message}) << c.line;
      // The message compared above is without the function name, which is found in the full text
      // of the logged line.
      EXPECT_NE(lines[0].text.find("CSVLogReader::parseCSVHeader: "), std::string::npos);
    }
  }
}

struct RowCase {
  const char* what;
  LogColumns columns;
  // Stands in when the selection has no node column. With such a column it is not used: the field
  // "node" with a default of 5 gives 0, not 5.
  uint32_t defaultNode;
  std::string line;
  // The expected return value. A row can also yield 0, so 0 alone does not prove that a line was
  // skipped.
  uint32_t node;
  const char* sample;  // describe() of the sample
};

TEST(CSVRow, FieldsTakenByPosition) {
  // Fields in order: time, node, lost samples, three for the accelerometer, three for the
  // gyroscope. An empty field within a triple drops that triple but still uses up its three
  // places, so "1,2,0,1,,3,4,5,6" gives no acceleration and a gyroscope of 4/5/6.
  const LogColumns nodeAccGyro =
      with([](LogColumns& c) { c.nodeID = c.lostSamples = c.accelerometer = c.gyroscope = true; });
  // A group with too few fields left uses up none of them. In "1.0,7,0.5,0.6" the node takes 7,
  // the accelerometer would need three fields and finds two, and the rssi then takes 0.5. The slot
  // keeps its low byte: 300 - 256 = 44.
  const RowCase cases[] = {
      {"accelerometer, empty gyroscope", nodeAccGyro, 0, "12.5,3,0,0.1,-9.81,0.02,,,", 3,
       "t=12.5 acc=0.1/-9.81/0.02"},
      {"adc channel 2 empty", with([](LogColumns& c) { c.adc = 3; }), 9, "1.0,1.5,,2", 9,
       "t=1 adc1=1.5 adc3=2"},
      {"ima leaves no gap", with([](LogColumns& c) { c.ima = 3; }), 9, "1.0,1,,3", 9,
       "t=1 ima=1 ima=3"},
      {"status IDs 2, 0, 4", with([](LogColumns& c) { c.status = true; }), 9, "1.0,25.50,3.70,0.00",
       9, "t=1 status0=3.7(0) status2=25.5(0) status4=0(0)"},
      {"a group that does not fit is skipped",
       with([](LogColumns& c) { c.nodeID = c.accelerometer = c.rssi = true; }), 0, "1.0,7,0.5,0.6",
       7, "t=1 rssi=0.5"},
      {"the time alone", LogColumns(), 4, "5.0", 4, "t=5"},
      {"no node column: the default node", none(), 6, "2.0,1", 6, "t=2"},
      {"no node column and no default node", none(), 0, "2.0", 0, "t=2"},
      {"a node field that does not parse", nodeAccGyro, 5, "1.0,node,0,1,2,3", 0, "t=1 acc=1/2/3"},
      {"an unsigned field stops at the point", with([](LogColumns& c) { c.nodeID = true; }), 0,
       "1.0,12.50", 12, "t=1"},
      {"sequence with the slot's low byte",
       with([](LogColumns& c) { c.seqNrSlotIndex = c.lostSamples = true; }), 1, "0.5,70000,300,9,4",
       1, "t=0.5 seq=70000/44/9 lost=4"},
      {"a triple with an empty field is absent", nodeAccGyro, 0, "1,2,0,1,,3,4,5,6", 2,
       "t=1 gyr=4/5/6"},
      {"blanks before numbers are skipped, text after them ignored", nodeAccGyro, 0,
       "1.0, 2,0, 1.5x,2e1,-3 m/s", 2, "t=1 acc=1.5/20/-3"},
      {"a time that does not parse", with([](LogColumns& c) { c.nodeID = true; }), 0, "abc,3", 3,
       "t=0 invalid"},
      {"a carriage return anywhere is dropped", with([](LogColumns& c) { c.accelerometer = true; }),
       1, "1.0,0.1\r,2,3", 1, "t=1 acc=0.1/2/3"},
      {"quaternion and Euler angles", with([](LogColumns& c) { c.quaternionEuler = 3; }), 1,
       "1.0,1,0,0,0,10,20,30", 1, "t=1 q=1/0/0/0 euler=10/20/30"},
      {"a quaternion with a missing part", with([](LogColumns& c) { c.quaternionEuler = 1; }), 1,
       "1.0,1,0,,0", 1, "t=1"},
      {"compass, rssi, rtc, high-g, pressure, temperature", with([](LogColumns& c) {
         // The order of these assignments has no effect on the row. Its fields are compass, rssi,
         // rtc, high-g, pressure and temperature, as the text
         // "1,2,3,-50.25,1700000000,4,5,6,1013.2,21.5" shows.
         c.compass = c.rssi = c.rtc = c.accelerometerHighG = c.pressure = c.temperature = true;
       }),
       1, "1.0,1,2,3,-50.25,1700000000,4,5,6,1013.2,21.5", 1,
       "t=1 mag=1/2/3 rssi=-50.25 rtc=1700000000 hg=4/5/6 p=1013.2 temp=21.5"},
      {"io channels from 0", with([](LogColumns& c) { c.io = 2; }), 1, "1.0,,4", 1, "t=1 io1=4"},
      {"repeated groups stop where the fields end", with([](LogColumns& c) {
         // Six values are selected but two are present: adc takes 1 and 2 as its channels 1 and 2,
         // and nothing is left for io.
         c.adc = 4;
         c.io = 2;
       }),
       1, "1.0,1,2", 1, "t=1 adc1=1 adc2=2"},
      {"custom columns are not read", with([](LogColumns& c) { c.custom = 2; }), 1, "1.0,1,2", 1,
       "t=1"},
      {"a blank before the comment mark makes a row", none(), 3, " # text", 3, "t=0 invalid"},
  };
  for (const RowCase& c : cases) {
    // A fresh sample for each case, since leftovers from the one before would show up in
    // describe().
    Sample sample;
    LogCapture log(0);
    // The return value matters for " # text": its sample looks like that of a skipped line, but
    // the default node 3 comes back.
    EXPECT_EQ(CSVLogReader::parseCSVLine(c.line, sample, c.columns, c.defaultNode), c.node)
        << c.what;
    EXPECT_EQ(describe(sample), c.sample) << c.what;
    // An accepted row logs nothing, even when its time or node field does not parse.
    EXPECT_TRUE(log.Messages().empty()) << c.what;
  }
}

// Comments, empty lines and the legend line give no sample: the legend line
// comes by again when a replay reads its rows from the top of the file, and
// without a node column it would otherwise become an empty sample.
TEST(CSVRow, LinesThatAreNoSample) {
  for (const std::string line :
       {"# Unit of measurement", "", "#", "timestamp,ax,ay,az", "timestamp"}) {
    // Neither selection has a node column, so a line taken for a row would return the default node
    // 7.
    for (const LogColumns& columns : {LogColumns(), none()}) {
      Sample sample;
      LogCapture log(0);
      // The 0 shows that the line was dropped before the default node could apply.
      EXPECT_EQ(CSVLogReader::parseCSVLine(line, sample, columns, 7), 0u) << line;
      EXPECT_EQ(describe(sample), "t=0 invalid") << line;
      // Must stop the test on failure, because the first line is accessed below.
      ASSERT_EQ(log.Lines().size(), 1u) << line;
      EXPECT_EQ(log.Messages(), std::vector<std::string>{"skipping line'" + line + "'"});
      EXPECT_NE(log.Lines()[0].text.find("CSVLogReader::parseCSVLine: "), std::string::npos);
    }
  }
}

// Numbers are read in the classic locale while the process runs in one with
// a decimal comma and "." as digit grouping.
TEST(CSVRow, NumbersIgnoreTheProcessLocale) {
  // Returns null when the locale is not installed. The test then ends here, before std::locale
  // would throw for the same name.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh generates it)";
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  Sample sample;
  // The node field "1.234" tells the locales apart: with "." as digit grouping it would read as
  // 1234, in the classic locale it stops at the point and gives 1. The acceleration takes 2, 0.5
  // and 3, and the final 4 is left over.
  const uint32_t node =
      CSVLogReader::parseCSVLine("1234.5,1.234,2,0.5,3,4", sample,
                                 with([](LogColumns& c) { c.nodeID = c.accelerometer = true; }), 0);
  LogColumns columns;
  const bool legend = CSVLogReader::parseCSVHeader("timestamp,node-id,ax,ay,az", columns);
  // Both locales are put back before the results are checked. No assertion stands between the
  // switch and this line, so a failed check cannot leave the German locale to later tests.
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(node, 1u);
  EXPECT_EQ(describe(sample), "t=1234.5 acc=2/0.5/3");
  EXPECT_TRUE(legend);
}

// Any bytes, cut short or mutated, are parsed without a fault and without an
// exception.
TEST(CSVRow, MutatedLines) {
  // The same selection writes the legend and reads the row. The row must therefore hold a field
  // for each selected column, ending with three ima values and two io values.
  LogColumns all;
  all.SetAllDefaults();
  all.ima = 3;
  all.io = 2;
  const std::string row =
      "12.5,1,2,3,7,0,0.1,-9.81,0.02,1,2,3,4,5,6,-60.00,1700000000,1,0,0,0,10,20,30,1,2,3,4,"
      "25.50,3.70,0.00,1,2,3,1013,21,1,2,3,0,1";
  const std::string legend = n(CSVLogWriter::CreateLegend(all));
  // One capture spans the whole loop, and the messages from mutated lines are not examined.
  LogCapture quiet(-2);
  for (const std::string& valid : {row, legend}) {
    const auto stats = test::MutateAndParse(
        std::vector<uint8_t>(valid.begin(), valid.end()), [&](const uint8_t* data, size_t size) {
          // Built with an explicit length, so zero bytes inside the mutated data stay part of the
          // line.
          const std::string line(reinterpret_cast<const char*>(data), size);
          // A new copy for each input, because a mutated legend that still parses overwrites it.
          // If the header is refused the copy stays complete, and the row parser below runs with
          // all the groups.
          LogColumns columns = all;
          CSVLogReader::parseCSVHeader(line, columns);
          Sample sample;
          // Both results are ignored: a refused line is a valid outcome here.
          CSVLogReader::parseCSVLine(line, sample, columns, 1);
        });
    EXPECT_EQ(stats.rejected, 0u);
    // The lower bound makes sure that the mutations really ran, since no rejections would also be
    // true of an empty run.
    EXPECT_GT(stats.accepted, 1000u);
  }
}

}  // namespace csv_legend_and_row_test
}  // namespace velmora
