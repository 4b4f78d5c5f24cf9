// The V3D log writer: golden files of the header and rows (the worked
// example, column layouts, rate columns), rows shared by equal times, empty
// and previous values, sources without nodes or rates, appending, and how a
// busy writer lock is met.

#include <gtest/gtest.h>

#include <clocale>
#include <future>
#include <locale>
#include <sstream>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "io/logger/DecompressedReader.h"
#include "io/logger/FileExists.h"
#include "io/logger/V3DLogWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/ThreadBlocked.h"

namespace velmora {
namespace v3_d_log_writer_test {

using test::LogCapture;
using test::TempDir;

const std::wstring kSource = L"log:take.vmlog";

// The writer under test asks this context for its nodes, device infos, custom channel layouts and
// rates. A node's key and the number in its serial are kept apart, so a test can tell which of the
// two the writer uses: node 3 with reported number 5 gives columns ending in "_5" and a node-id
// cell of 5.
class FakeSource : public LogContext {
public:
  std::map<uint32_t, uint32_t> reported;  // node -> the node ID its device info gives
  std::map<uint32_t, double> rates;       // node -> sampling frequency
  // Keyed by the full serial number, then by channel number. A key must be built with serialOf
  // from the reported number, not from the node, or CustomChannels finds no layout.
  std::map<uint64_t, std::map<uint32_t, Channel>> custom;

  static uint64_t serialOf(uint32_t number) {
    return DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynMini, number);
  }
  std::vector<uint32_t> NodeIDs() const override {
    std::vector<uint32_t> ids;
    // The map iterates in ascending order, so node 3 is listed before node 4, and the expected
    // rows put its cells first.
    for (const auto& [node, id] : reported) ids.push_back(node);
    return ids;
  }
  VelmoraConfig Configuration(uint32_t) const override { return {}; }
  DeviceInfo Device(uint32_t node) const override {
    DeviceInfo info;
    const auto it = reported.find(node);
    if (it != reported.end()) info.serialNr = serialOf(it->second);
    return info;
  }
  std::map<uint32_t, Channel> CustomChannels(uint64_t serialNr) const override {
    const auto it = custom.find(serialNr);
    return it == custom.end() ? std::map<uint32_t, Channel>{} : it->second;
  }
  double SamplingFrequency(uint32_t node) const override {
    const auto it = rates.find(node);
    // A negative rate stands for an unknown one; the rate cells of a row then stay empty.
    return it == rates.end() ? -1.0 : it->second;
  }
};

// Switches off the columns named here, then lets the callback switch on the ones a test wants.
// Fields not reset here, such as io, status, ima and custom, rely on being off by default; the
// "neither" layout case would fail if one were not. The parameter is a plain function pointer, so
// the lambdas passed in cannot capture anything.
LogColumns only(void (*select)(LogColumns&)) {
  LogColumns c;
  c.nodeID = c.lostSamples = c.accelerometer = c.compass = c.gyroscope = c.rssi = c.rtc = false;
  c.quaternionEuler = 0;
  c.adc = 0;
  select(c);
  return c;
}

LogWriterSettings v3dSettings(const std::wstring& file, const LogColumns& columns) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = file;
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  s.v3dSettings.columns = columns;
  return s;
}

// Only this one node gets a rate. Tests that add node 4 to reported afterwards leave it without
// one.
std::shared_ptr<FakeSource> oneNode(uint32_t node, uint32_t reportedID, double rate) {
  auto s = std::make_shared<FakeSource>();
  s->reported[node] = reportedID;
  s->rates[node] = rate;
  return s;
}

Sample at(double time) {
  Sample s;
  s.SetTimestamp(time, true);
  return s;
}

// Reads plain and compressed files alike, so one expected text serves them all. Call it only after
// the writer has been closed or destroyed, since the rows are complete only then.
std::string readAll(const std::wstring& file) {
  DecompressedReader in(file, std::ios_base::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Lines of the file from the sixth on (the rows), cells split at tabs.
std::vector<std::vector<std::string>> rowsOf(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) {
    if (i < 5) continue;
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      // For the last cell tab is npos, and the unsigned difference is a count far beyond the
      // line's end, which substr cuts to what is left. Empty cells are kept: "1\t\t0.5" gives "1",
      // "" and "0.5".
      cells.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

// The index n counts from 0: 1 is the line of column names, 4 the ITEM line and 5 the first row,
// so this also serves to fetch a row.
std::string headerLine(const std::string& text, int n) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i <= n; ++i) std::getline(in, line);
  return line;
}

// Two samples of a node at 100 Hz. The first cell is the frame number and TIME is frame / rate, 1
// / 100 = 0.01 and 2 / 100 = 0.02, independent of the sample's own timestamp. Values carry six
// significant digits, which turns 1000000 into 1e+06 and -0.0000325 into -3.25e-05. Other tests
// compare against the whole text or its beginning.
const char* const kWorkedExample =
    "\tGLOBAL\tGLOBAL\tGLOBAL\tGLOBAL\tGLOBAL\tGLOBAL\n"
    "\tTIME\ttimestamp\tnode-id_5\tax_5\tay_5\taz_5\n"
    "\tFRAME_NUMBERS\tANALOG\tANALOG\tANALOG\tANALOG\tANALOG\n"
    "\tORIGINAL\tORIGINAL\tORIGINAL\tORIGINAL\tORIGINAL\tORIGINAL\n"
    "ITEM\t0\t0\t0\t0\t0\t0\n"
    "1\t0.01\t0.25\t5\t1.5\t-2\t0.000125\n"
    "2\t0.02\t0.26\t5\t1e+06\t0\t-3.25e-05\n";

TEST(V3DLogWriterFile, WorkedExamplePlainAndCompressed) {
  for (const char* name : {"take.v3d", "take.v3d.gz", "take.v3d.z"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::wstring file = dir.File(name);
    {
      V3DLogWriter writer(
          v3dSettings(file, only([](LogColumns& c) { c.nodeID = c.accelerometer = true; })),
          kSource, oneNode(3, 5, 100));
      Sample s = at(0.25);
      s.SetAccelerometer(1.5, -2, 0.000125);
      writer.ReceivedSample(3, s);
      Sample t = at(0.26);
      t.SetAccelerometer(1000000, 0, -0.0000325);
      writer.ReceivedSample(3, t);
      writer.Close();
    }
    EXPECT_EQ(readAll(file), kWorkedExample);
  }
}

// Numbers keep "." while the process runs in a locale with a decimal comma
// (as a GUI toolkit sets it).
TEST(V3DLogWriterFile, NumbersIgnoreTheProcessLocale) {
  TempDir dir;
  const std::wstring file = dir.File("comma.v3d");
  // Stops the test before the C++ locale is touched; std::locale would throw for a name the system
  // does not have.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh generates it)";
  // Streams created from here on take the decimal comma unless they are given another locale. The
  // writer is both built and destroyed under this setting, so rows written only at its end are
  // covered too.
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  {
    V3DLogWriter writer(
        v3dSettings(file, only([](LogColumns& c) { c.nodeID = c.accelerometer = true; })), kSource,
        oneNode(3, 5, 100));
    Sample s = at(0.25);
    s.SetAccelerometer(1.5, -2, 0.000125);
    writer.ReceivedSample(3, s);
    Sample t = at(0.26);
    t.SetAccelerometer(1000000, 0, -0.0000325);
    writer.ReceivedSample(3, t);
  }
  // Both locales belong to the whole process, so they are put back before the comparison, and a
  // failing check cannot leave later tests running with a comma.
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(readAll(file), kWorkedExample);
}

TEST(V3DLogWriterFile, ColumnLayoutCases) {
  struct Case {
    const char* name;
    LogColumns columns;
    void (*sample)(Sample&);
    std::string names;   // header line 2 after "\tTIME\ttimestamp"
    std::string values;  // the first row after frame, rate and time cells
  };
  const Case cases[] = {
      {"quaternionEuler 3: quaternion then Euler angles",
       only([](LogColumns& c) { c.quaternionEuler = 3; }),
       [](Sample& s) { s.SetQuaternion(Quaternion(1, 0, 0, 0)); },
       "\tquat1_5\tquat2_5\tquat3_5\tquat4_5\troll_5\tpitch_5\tyaw_5", "\t1\t0\t0\t0\t0\t0\t0"},
      {"quaternionEuler 0: neither", only([](LogColumns&) {}), [](Sample&) {}, "", ""},
      {"adc 2 and io 2: ADC channels 1 and 2, I/O channels 0 and 1", only([](LogColumns& c) {
         c.adc = 2;
         c.io = 2;
       }),
       [](Sample& s) {
         // ADC columns count from channel 1: this value lands in adc2, and adc1, never set, shows
         // the empty value.
         s.SetAdcValue(2, 0.5);
         s.SetIoValue(0, 1);
         // I/O columns count from channel 0, so io1 and io2 are channels 0 and 1. Channel 2 lies
         // beyond the two columns and its 7 must not show up in the row.
         s.SetIoValue(2, 7);
       },
       "\tadc1_5\tadc2_5\tio1_5\tio2_5", "\t-\t0.5\t1\t-"},
      {"status IDs 2, 0, 4; ima beyond the sample's values", only([](LogColumns& c) {
         c.status = true;
         c.ima = 3;
       }),
       [](Sample& s) {
         // ID 0 fills the second status column, bat, with 3.7. ID 2, which heads the group as
         // cpuTemp, is left unset and shows "-".
         s.SetStatusValue(0, StatusValue{1, 3.7, 37});
         s.SetStatusValue(4, StatusValue{1, 1, 1});
         s.SetIma({0.125, 0.25});
       },
       "\tcpuTemp_5\tbat_5\textIn_5\tima1_5\tima2_5\tima3_5", "\t-\t3.7\t1\t0.125\t0.25\t-"},
      {"counters, radio and clock",
       only([](LogColumns& c) { c.seqNrSlotIndex = c.lostSamples = c.rssi = c.rtc = true; }),
       [](Sample& s) {
         // The counter is larger than a signed 32-bit integer can hold and must come out in full
         // digits, not as 4e+09 like a measured value; the clock value below likewise.
         s.SetSeqNrSlotIndex(4000000000u, 2, 3);
         s.SetLostSamples(9);
         s.SetRtc(1700000000u);
       },
       "\tseqNr_5\tslot_5\tindex_5\tlostSamples_5\trssi_5\trtc_5",
       "\t4000000000\t2\t3\t9\t-\t1700000000"},
      {"high-g, pressure, temperature",
       only([](LogColumns& c) { c.accelerometerHighG = c.pressure = c.temperature = true; }),
       [](Sample& s) {
         s.SetAccelerometerHighG(100, -200, 3e-7);
         s.SetTemperature(21.5);
       },
       "\tax-hg_5\tay-hg_5\taz-hg_5\tpressure_5\ttemp_5", "\t100\t-200\t3e-07\t-\t21.5"},
      {"custom 4: channel 3 (two values) and 7 (one value), both present",
       only([](LogColumns& c) { c.custom = 4; }),
       [](Sample& s) {
         // Channel 3 owns the first two columns and channel 7 the third, following the layout
         // given to the source below. The fourth column has no channel and stays empty.
         s.SetCustomValues(3, {1, 2});
         s.SetCustomValues(7, {3});
       },
       "\tcustom1_5\tcustom2_5\tcustom3_5\tcustom4_5", "\t1\t2\t3\t-"},
      {"custom 4: channel 7 only", only([](LogColumns& c) { c.custom = 4; }),
       [](Sample& s) { s.SetCustomValues(7, {3}); }, "\tcustom1_5\tcustom2_5\tcustom3_5\tcustom4_5",
       "\t-\t-\t3\t-"},
      {"custom 4: more values than the layout names, and no layout for channel 9",
       only([](LogColumns& c) { c.custom = 4; }),
       [](Sample& s) {
         // The layout gives channel 3 two columns. Its third value runs on into custom3, the
         // column of channel 7, which this sample does not carry.
         s.SetCustomValues(3, {1, 2, 2.5});
         // A channel without a layout has no column, so the 8 appears nowhere.
         s.SetCustomValues(9, {8});
       },
       "\tcustom1_5\tcustom2_5\tcustom3_5\tcustom4_5", "\t1\t2\t2.5\t-"},
      {"custom 4 without custom values", only([](LogColumns& c) { c.custom = 4; }), [](Sample&) {},
       "\tcustom1_5\tcustom2_5\tcustom3_5\tcustom4_5", "\t-\t-\t-\t-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::wstring file = dir.File("layout.v3d");
    auto source = oneNode(3, 5, 50);
    // Filed under the serial of reported number 5, the one Device(3) returns.
    source->custom[FakeSource::serialOf(5)] = {{3, Channel(16, 2)}, {7, Channel(16, 1)}};
    LogWriterSettings settings = v3dSettings(file, c.columns);
    // A visible mark tells a cell without a value from a real 0 in the expected rows.
    settings.v3dSettings.emptyValue = L"-";
    {
      V3DLogWriter writer(settings, kSource, source);
      Sample s = at(4.5);
      c.sample(s);
      writer.ReceivedSample(3, s);
    }
    const std::string text = readAll(file);
    EXPECT_EQ(headerLine(text, 1), "\tTIME\ttimestamp" + c.names);
    std::istringstream in(text);
    std::string line;
    // Five header lines and then the first row, which is what stays in line.
    for (int i = 0; i < 6; ++i) std::getline(in, line);
    // Frame 1 at 50 Hz gives 1 / 50 = 0.02.
    EXPECT_EQ(line, "1\t0.02\t4.5" + c.values);
  }
}

TEST(V3DLogWriterRows, EqualTimesShareARowAndEmptyOrPreviousValuesFillTheRest) {
  for (const bool usePrevious : {false, true}) {
    SCOPED_TRACE(usePrevious);
    TempDir dir;
    const std::wstring file = dir.File("rows.v3d");
    auto source = oneNode(3, 3, 10);
    // Node 4 never gets a compass value, so its compass cells stay NaN in both modes: there is no
    // previous value to repeat.
    source->reported[4] = 4;
    LogWriterSettings settings =
        v3dSettings(file, only([](LogColumns& c) { c.nodeID = c.compass = c.gyroscope = true; }));
    settings.v3dSettings.usePrevious = usePrevious;
    settings.v3dSettings.emptyValue = L"NaN";
    settings.v3dSettings.enablePointRate = false;
    {
      V3DLogWriter writer(settings, kSource, source);
      Sample a = at(1.0);
      a.SetCompass(1, 2, 3);
      a.SetGyroscope(4, 5, 6);
      writer.ReceivedSample(3, a);
      Sample b = at(1.0);
      b.SetGyroscope(7, 8, 9);
      writer.ReceivedSample(4, b);  // same time: the same row
      // As doubles the two times differ, so this sample opens a second row, although both print as
      // 1 with six digits. Rows are shared on equal times, not on equal text.
      Sample c = at(1.0 + 1e-12);
      c.SetGyroscope(10, 11, 12);  // no compass: previous or empty
      writer.ReceivedSample(3, c);
      writer.Close();
    }
    const auto rows = rowsOf(readAll(file));
    // In row 2 node 4 has no sample. With usePrevious its gyroscope cells repeat 7, 8, 9,
    // otherwise they are NaN; its node ID is written either way.
    const std::vector<std::vector<std::string>> expected =
        usePrevious
            ? std::vector<std::vector<std::string>>{{"1", "1", "3", "1", "2", "3", "4", "5", "6",
                                                     "4", "NaN", "NaN", "NaN", "7", "8", "9"},
                                                    {"2", "1", "3", "1", "2", "3", "10", "11", "12",
                                                     "4", "NaN", "NaN", "NaN", "7", "8", "9"}}
            : std::vector<std::vector<std::string>>{
                  {"1", "1", "3", "1", "2", "3", "4", "5", "6", "4", "NaN", "NaN", "NaN", "7", "8",
                   "9"},
                  {"2", "1", "3", "NaN", "NaN", "NaN", "10", "11", "12", "4", "NaN", "NaN", "NaN",
                   "NaN", "NaN", "NaN"}};
    EXPECT_EQ(rows, expected);
  }
}

TEST(V3DLogWriterRows, RowsComeInTimeOrderWithTheirFrameNumbers) {
  TempDir dir;
  const std::wstring file = dir.File("order.v3d");
  LogWriterSettings settings = v3dSettings(file, only([](LogColumns&) {}));
  settings.v3dSettings.pointRateStartTime = 10;
  {
    V3DLogWriter writer(settings, kSource, oneNode(3, 3, 4));
    // The latest time comes first, so the writer has to hold samples back and number frames only
    // after sorting. TIME then follows the frame: 10 + 1 / 4 = 10.25 for the sample at 1.0, which
    // arrived second.
    for (const double t : {3.0, 1.0, 2.0}) writer.ReceivedSample(3, at(t));
  }
  EXPECT_EQ(rowsOf(readAll(file)),
            (std::vector<std::vector<std::string>>{
                {"1", "10.25", "1"}, {"2", "10.5", "2"}, {"3", "10.75", "3"}}));
}

// With the analog rate on and the point rate off, ANALOGTIME is the first
// column; without a known rate both rate columns are empty.
TEST(V3DLogWriterRows, RateColumns) {
  struct Case {
    bool point, analog;
    double rate;
    const char* names;
    const char* row;
  };
  // Each rate column is its own start time plus frame / rate: at 20 Hz the point rate gives 0 + 1
  // / 20 = 0.05 and the analog rate 1 + 1 / 20 = 1.05. An unknown rate empties the cells but keeps
  // the columns.
  const Case cases[] = {
      {false, true, 20, "\tANALOGTIME\ttimestamp", "1\t1.05\t7"},
      {true, true, 20, "\tTIME\tANALOGTIME\ttimestamp", "1\t0.05\t1.05\t7"},
      {true, true, -1, "\tTIME\tANALOGTIME\ttimestamp", "1\t\t\t7"},
      {false, false, 20, "\ttimestamp", "1\t7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    TempDir dir;
    const std::wstring file = dir.File("rate.v3d");
    LogWriterSettings settings = v3dSettings(file, only([](LogColumns&) {}));
    settings.v3dSettings.enablePointRate = c.point;
    settings.v3dSettings.enableAnalogRate = c.analog;
    settings.v3dSettings.analogRateStartTime = 1;
    auto source = oneNode(3, 3, c.rate);
    // Removes the entry, so that the source itself answers -1 as it does for a node it has no rate
    // for.
    if (c.rate < 0) source->rates.clear();
    {
      V3DLogWriter writer(settings, kSource, source);
      writer.ReceivedSample(3, at(7));
    }
    const std::string text = readAll(file);
    EXPECT_EQ(headerLine(text, 1), c.names);
    EXPECT_EQ(headerLine(text, 5), c.row);
  }
}

// A source that lists no node when the header is written: time columns only.
TEST(V3DLogWriterRows, ASourceWithoutNodesWritesTheTimes) {
  TempDir dir;
  const std::wstring file = dir.File("none.v3d");
  {
    // The default columns include per-node ones, but those are laid out for listed nodes only.
    // Samples of the unlisted node 3 still make rows, with an empty TIME cell because no rate is
    // known.
    V3DLogWriter writer(v3dSettings(file, LogColumns()), kSource, std::make_shared<FakeSource>());
    writer.ReceivedSample(3, at(0.5));
    writer.ReceivedSample(3, at(0.75));
  }
  EXPECT_EQ(readAll(file),
            "\tGLOBAL\tGLOBAL\n\tTIME\ttimestamp\n\tFRAME_NUMBERS\tANALOG\n"
            "\tORIGINAL\tORIGINAL\nITEM\t0\t0\n1\t\t0.5\n2\t\t0.75\n");
}

// Rows far longer than the 400 characters a node was once given.
TEST(V3DLogWriterRows, LongRows) {
  TempDir dir;
  const std::wstring file = dir.File("long.v3d");
  auto source = oneNode(3, 3, 100);
  source->reported[4] = 4;
  LogColumns columns = only([](LogColumns& c) { c.ima = 120; });
  std::vector<double> values;
  for (int i = 0; i < 120; ++i) values.push_back(-1.0 / (i + 3));
  {
    V3DLogWriter writer(v3dSettings(file, columns), kSource, source);
    Sample s = at(1);
    s.SetIma(values);
    writer.ReceivedSample(3, s);
    writer.ReceivedSample(4, s);
  }
  const auto rows = rowsOf(readAll(file));
  // Both samples have time 1, so the two nodes share one row.
  ASSERT_EQ(rows.size(), 1u);
  // Frame, TIME and timestamp come first, then 120 values per node: 243 cells.
  ASSERT_EQ(rows[0].size(), 3 + 2 * 120u);
  EXPECT_EQ(rows[0][3], "-0.333333");
  // The very last cell, value 119 of node 4: -1 / 122. Reaching it intact shows that nothing was
  // cut or shifted along the row.
  EXPECT_EQ(rows[0][3 + 120 + 119], "-0.00819672");
}

TEST(V3DLogWriterFile, AppendingToAnExistingFileWritesTheNextNumberedName) {
  TempDir dir;
  const std::wstring file = dir.File("take.v3d");
  test::WriteFileBytes(file, {'o', 'l', 'd', '\n'});
  LogWriterSettings settings =
      v3dSettings(file, only([](LogColumns& c) { c.nodeID = c.accelerometer = true; }));
  settings.fileSettings.existBehaviour = ExistBehaviour::Append;
  {
    V3DLogWriter writer(settings, kSource, oneNode(3, 5, 100));
    Sample s = at(0.25);
    s.SetAccelerometer(1.5, -2, 0.000125);
    writer.ReceivedSample(3, s);
  }
  EXPECT_EQ(test::ReadFileBytes(file), (std::vector<uint8_t>{'o', 'l', 'd', '\n'}));
  const std::string written = readAll(dir.File("take_1.v3d"));
  // Only the first sample was sent, so the text must be the worked example without its second row.
  // A prefix match would also hold for a shorter text, hence the row count that follows.
  EXPECT_EQ(written, std::string(kWorkedExample).substr(0, written.size()));
  EXPECT_EQ(rowsOf(written).size(), 1u);
}

TEST(V3DLogWriterFile, NothingReceivedNoFile) {
  TempDir dir;
  {
    V3DLogWriter writer(v3dSettings(dir.File("none.v3d"), LogColumns()), kSource,
                        oneNode(3, 3, 100));
    writer.Close();
    // A sample after Close must not open the file either. The directory check below covers both
    // this and the Close without samples.
    writer.ReceivedSample(3, at(1));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A source whose node list, read under the writer lock at the first sample,
// waits until the test lets it go.
class BlockingSource : public FakeSource {
public:
  // Mutable, like blocked, because NodeIDs is const.
  mutable std::promise<void> entered;
  std::shared_future<void> release;
  mutable std::atomic<bool> blocked{false};

  std::vector<uint32_t> NodeIDs() const override {
    // Only the first call blocks. A second one would set the promise again, which throws.
    if (!blocked.exchange(true)) {
      entered.set_value();
      release.wait();
    }
    return FakeSource::NodeIDs();
  }
};

TEST(V3DLogWriterConcurrent, ABusyLockDropsASampleAndCloseWaitsForIt) {
  TempDir dir;
  const std::wstring file = dir.File("busy.v3d");
  auto source = std::make_shared<BlockingSource>();
  source->reported[3] = 5;
  source->rates[3] = 100;
  std::promise<void> release;
  // Has to be connected before the first sample, since NodeIDs waits on it.
  source->release = release.get_future().share();
  V3DLogWriter writer(
      v3dSettings(file, only([](LogColumns& c) { c.nodeID = c.accelerometer = true; })), kSource,
      source);
  LogCapture log(0);

  auto feeder = std::async(std::launch::async, [&] {
    Sample s = at(0.25);
    s.SetAccelerometer(1.5, -2, 0.000125);
    writer.ReceivedSample(3, s);
  });
  source->entered.get_future().wait();  // the feeder holds the writer lock
  // Runs on the test's own thread, which is also the one that later releases the feeder. If this
  // call waited for the lock instead of dropping the sample, the test would hang here.
  writer.ReceivedSample(3, at(0.5));
  EXPECT_TRUE(log.Contains("mutex already locked"));

  std::promise<pid_t> closerId;
  auto closer = std::async(std::launch::async, [&] {
    // Handed over before Close is entered, so the test can watch this very thread go to sleep.
    closerId.set_value(test::CurrentThreadId());
    writer.Close();
  });
  const pid_t tid = closerId.get_future().get();
  // The callback reports a closer that has already finished, the case in which Close did not wait
  // and the thread would never be seen blocked.
  const bool waited = test::WaitUntilBlocked(
      tid, [&] { return closer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  release.set_value();
  feeder.get();
  closer.get();
  EXPECT_TRUE(waited) << "Close returned while a sample held the lock";
  const std::string expected(kWorkedExample);
  // The feeder's sample was accepted before Close and must be in the file; the one at 0.5 was
  // dropped for good. The writer is still alive here, so the complete file is the work of Close,
  // not of the destructor.
  EXPECT_EQ(readAll(file), expected.substr(0, expected.rfind("2\t0.02")));
}

}  // namespace v3_d_log_writer_test
}  // namespace velmora
