// Written CSV files read back: by this system's legend and row parsing, and
// by pandas, the tool a user most likely opens them with.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "CSVTestSource.h"
#include "data/Utils.h"
#include "data/config/ADC2Config.h"
#include "io/logger/CSVLogReader.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/DecompressedReader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace csv_read_back_test {

using test::CSVTestSource;
using test::LogCapture;
using test::RunCommand;
using test::TempDir;

std::string n(const std::wstring& s) { return utils::wstr2str(s); }

LogWriterSettings settingsFor(const std::wstring& logfile, uint32_t includeInfo) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = logfile;
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  s.csvSettings.includeInfo = includeInfo;
  return s;
}

// The lines of a file as the replay will read them: through the decompressing
// reader, one line up to each line feed.
std::vector<std::string> readLines(const std::wstring& path) {
  DecompressedReader in(path, std::ios_base::in);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ReadBack {
  LogColumns columns;
  std::vector<std::pair<uint32_t, Sample>> rows;
};

// The legend found among the lines, then every line read as a row with it.
ReadBack parseFile(const std::wstring& path) {
  ReadBack back;
  LogCapture quiet(-2);
  const auto lines = readLines(path);
  bool legend = false;
  for (const std::string& line : lines) {
    legend = legend || CSVLogReader::parseCSVHeader(line, back.columns);
  }
  EXPECT_TRUE(legend) << n(path);
  for (const std::string& line : lines) {
    Sample sample;
    if (const uint32_t node = CSVLogReader::parseCSVLine(line, sample, back.columns, 0)) {
      back.rows.emplace_back(node, sample);
    }
  }
  return back;
}

// A sample with every main-file group, its values short enough for "%lg".
Sample fullSample(double time, double base) {
  Sample s;
  s.SetTimestamp(time, true);
  s.SetSeqNrSlotIndex(100 + static_cast<uint32_t>(base), 3, 7);
  s.SetLostSamples(2);
  s.SetAccelerometer(base + 0.125, -9.81, 0.5);
  s.SetCompass(12.5, -40, base);
  s.SetGyroscope(0.001, -2.5, 180);
  s.SetRssi(-67.25);
  s.SetRtc(1700000000);
  s.quaternion = Quaternion(0.5, -0.5, 0.25, 1);
  s.hasQuaternion = true;
  s.euler = EulerAngles{10, -20.5, 179.5};
  s.hasEuler = true;
  s.SetAdcValue(1, 1.5);
  s.SetAdcValue(3, base);
  s.SetStatusValue(0, StatusValue{1, 3.75, 3750});
  s.SetStatusValue(2, StatusValue{1, 25.5, 255});
  s.SetStatusValue(4, StatusValue{1, 1, 1});
  s.SetAccelerometerHighG(150.5, 0, -3);
  s.SetPressure(1013.25);
  s.SetTemperature(21.5);
  s.SetIma({1, 2});
  s.SetIoValue(1, 0.5);
  return s;
}

// Every value of the main file comes back where it was written.
TEST(CSVReadBack, WrittenRowsParseToTheirSamples) {
  for (const char* name : {"all.csv", "all.csv.gz", "all.csv.bz2"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    auto source = std::make_shared<CSVTestSource>();
    source->AddNode(3);
    source->AddNode(4);
    LogWriterSettings settings = settingsFor(dir.File(name), 2);
    settings.csvSettings.columns.SetAllDefaults();
    settings.csvSettings.columns.ima = 3;
    const std::vector<std::pair<uint32_t, Sample>> written = {
        {3, fullSample(0.000000001, 1)}, {4, fullSample(12.5, 2)}, {3, fullSample(3, 3)}};
    {
      CSVLogWriter writer(settings, L"COM3", source);
      for (const auto& [node, sample] : written) writer.ReceivedSample(node, sample);
    }
    const ReadBack back = parseFile(dir.File(name));
    LogColumns expected = settings.csvSettings.columns;
    expected.gps = false;
    expected.custom = 0;
    EXPECT_EQ(back.columns.ToString(), expected.ToString());
    ASSERT_EQ(back.rows.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
      const auto& [node, in] = written[i];
      const auto& [readNode, out] = back.rows[i];
      EXPECT_EQ(readNode, node);
      // Everything but the status raw values (the main file holds the
      // converted ones) and the GPS part comes back.
      Sample comparable = in;
      for (auto& [key, value] : comparable.status) value = StatusValue{0, value.value, 0};
      EXPECT_EQ(
          n(CSVLogWriter::SampleToString(DeviceInfo(), out, settings.csvSettings.columns, {})),
          n(CSVLogWriter::SampleToString(DeviceInfo(), comparable, settings.csvSettings.columns,
                                         {})));
      EXPECT_EQ(out.timestamp, in.timestamp);
      EXPECT_TRUE(out.timeValid);
      EXPECT_EQ(out.seqNr, in.seqNr);
      EXPECT_EQ(out.accelerometer.x, in.accelerometer.x);
      EXPECT_EQ(out.quaternion.w, 0.5);
      EXPECT_EQ(out.euler.yaw, 179.5);
      EXPECT_EQ(out.adc, in.adc);
      EXPECT_EQ(out.io, in.io);
      EXPECT_EQ(out.ima, in.ima);
      EXPECT_EQ(out.status.at(0).value, 3.75);
      EXPECT_EQ(out.status.at(2).value, 25.5);
      EXPECT_EQ(out.status.at(4).value, 1.0);
    }
  }
}

// Per-node files started before a node with more ADC inputs joined still
// read back by position: each file's rows match its own legend.
TEST(CSVReadBack, PerNodeFilesReadByTheirOwnLegends) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(1);
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 1);
  settings.csvSettings.perNode = true;
  settings.csvSettings.columns.adc = 2;
  settings.csvSettings.columns.temperature = true;
  const auto sample = [](double time) {
    Sample s;
    s.SetTimestamp(time, true);
    for (uint32_t k = 1; k <= 5; ++k) s.SetAdcValue(k, 10.0 * k);
    s.SetTemperature(21.5);
    return s;
  };
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedSample(1, sample(1));
    auto adc2 = std::make_shared<ADC2Config>();
    adc2->inputs.resize(5);
    VelmoraConfig config;
    config.AddConfig(adc2);
    source->AddNode(2, config);
    writer.ReceivedSample(2, sample(2));
    writer.ReceivedSample(1, sample(3));
  }
  const struct {
    const char* file;
    int32_t adc;
    size_t rows;
  } files[] = {{"run-1.csv", 2, 2}, {"run-2.csv", 5, 1}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const ReadBack back = parseFile(dir.File(f.file));
    EXPECT_EQ(back.columns.adc, f.adc);
    ASSERT_EQ(back.rows.size(), f.rows);
    for (const auto& [node, s] : back.rows) {
      ASSERT_EQ(s.adc.size(), static_cast<size_t>(f.adc));
      EXPECT_EQ(s.adc.rbegin()->second, 10.0 * f.adc);
      EXPECT_TRUE(s.hasTemperature);
      EXPECT_EQ(s.temperature, 21.5);
    }
  }
}

// pandas reads a written file (plain and gzip) with its comment lines
// skipped: the legend names the columns, the unit line follows "# Unit of
// measurement", the values are numbers and empty fields are missing values.
// Debian's python3 and python3-pandas must be installed
// (scripts/install-deps.sh); without them this test fails.
TEST(CSVReadBack, PandasReadsTheFile) {
  TempDir dir;
  const std::wstring script = dir.File("read.py");
  test::WriteFileBytes(script, [] {
    const std::string text = R"(import gzip, json, math, sys
import pandas as pd
path = sys.argv[1]
opener = gzip.open if path.endswith('.gz') else open
with opener(path, 'rt', encoding='utf-8', newline='') as f:
    lines = f.read().split('\n')
units = lines[lines.index('# Unit of measurement') + 1]
frame = pd.read_csv(path, comment='#', encoding='utf-8')
rows = [[None if isinstance(v, float) and math.isnan(v) else v for v in row]
        for row in frame.astype(float).values.tolist()]
print(json.dumps({'columns': list(frame.columns), 'units': units,
                  'kinds': [t.kind for t in frame.dtypes], 'rows': rows}))
)";
    return std::vector<uint8_t>(text.begin(), text.end());
  }());

  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  source->AddNode(12);
  for (const char* name : {"pandas.csv", "pandas.csv.gz"}) {
    SCOPED_TRACE(name);
    LogWriterSettings settings = settingsFor(dir.File(name), 2);
    settings.sourceInfo.description = L"a, description; with \"quotes\"\nand, commas";
    settings.csvSettings.columns.status = true;
    {
      CSVLogWriter writer(settings, L"COM3", source);
      Sample first;
      first.SetTimestamp(12.5, true);
      first.SetAccelerometer(0.1, -9.81, 0.02);
      first.SetStatusValue(2, StatusValue{0, 25.5, 0});
      writer.ReceivedSample(3, first);
      Sample second;
      second.SetTimestamp(13, true);
      second.SetLostSamples(4);
      second.SetGyroscope(1e-05, 250, -0.5);
      second.SetAdcValue(4, 3.3);
      second.SetRtc(1700000000);
      writer.ReceivedSample(12, second);
    }
    int status = -1;
    const auto output =
        RunCommand("/usr/bin/python3 '" + n(script) + "' '" + n(dir.File(name)) + "' 2>&1", status);
    const std::string text(output.begin(), output.end());
    ASSERT_EQ(status, 0) << "python3 with pandas could not read the file:\n" << text;
    const nlohmann::json result = nlohmann::json::parse(text);

    EXPECT_EQ(result["columns"].get<std::vector<std::string>>(),
              (std::vector<std::string>{"timestamp", "node-id", "lostSamples", "ax",   "ay",
                                        "az",        "cx",      "cy",          "cz",   "gx",
                                        "gy",        "gz",      "rssi",        "rtc",  "quat1",
                                        "quat2",     "quat3",   "quat4",       "adc1", "adc2",
                                        "adc3",      "adc4",    "cpuTemp",     "bat",  "extIn"}));
    EXPECT_EQ(result["units"].get<std::string>(),
              "# s,-,-,m/s\xC2\xB2,m/s\xC2\xB2,m/s\xC2\xB2,\xC2\xB5T,\xC2\xB5T,\xC2\xB5T,"
              "\xC2\xB0/s,\xC2\xB0/s,\xC2\xB0/s,dBm,s,-,-,-,-,-,-,-,-,\xC2\xB0"
              "C,V,V");
    // Node IDs and loss counts are whole numbers; a column with a missing
    // value is a floating-point one.
    const auto kinds = result["kinds"].get<std::vector<std::string>>();
    ASSERT_EQ(kinds.size(), 25u);
    EXPECT_EQ(kinds[1], "i");
    EXPECT_EQ(kinds[2], "i");
    EXPECT_EQ(kinds[3], "f");

    const nlohmann::json null;
    const nlohmann::json expected = nlohmann::json::parse(R"([
      [12.5, 3, 0, 0.1, -9.81, 0.02, null, null, null, null, null, null, null, null,
       null, null, null, null, null, null, null, null, 25.5, null, null],
      [13.0, 12, 4, null, null, null, null, null, null, 1e-05, 250.0, -0.5, null, 1700000000,
       null, null, null, null, null, null, null, 3.3, null, null, null]])");
    ASSERT_EQ(result["rows"].size(), 2u);
    for (size_t r = 0; r < 2; ++r) {
      for (size_t c = 0; c < 25; ++c) {
        const nlohmann::json& got = result["rows"][r][c];
        const nlohmann::json& want = expected[r][c];
        if (want.is_null()) {
          EXPECT_TRUE(got.is_null()) << "row " << r << " column " << c << ": " << got;
        } else {
          ASSERT_TRUE(got.is_number()) << "row " << r << " column " << c;
          EXPECT_DOUBLE_EQ(got.get<double>(), want.get<double>()) << "row " << r << " column " << c;
        }
      }
    }
  }
}

// A node's texts in the source information (a file name, the version, the
// description) may hold carriage returns, lone or paired, which pandas takes
// as line ends as much as line feeds: every line of the header still starts
// with the comment mark, so pandas reads the legend and the rows alone.
TEST(CSVReadBack, PandasFindsNoRowInTheHeaderWhateverTheNodeSent) {
  TempDir dir;
  const std::wstring script = dir.File("lines.py");
  test::WriteFileBytes(script, [] {
    const std::string text = R"(import json, re, sys
import pandas as pd
path = sys.argv[1]
with open(path, 'rb') as f:
    lines = re.split(r'\r\n|\r|\n', f.read().decode('utf-8'))
frame = pd.read_csv(path, comment='#', encoding='utf-8')
print(json.dumps({'uncommented': [l for l in lines if l and not l.startswith('#')],
                  'columns': list(frame.columns), 'rows': len(frame)}))
)";
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  const struct {
    const char* field;
    void (*set)(LogWriterSourceInfo&);
  } cases[] = {
      {"file name", [](LogWriterSourceInfo& i) { i.originalFilename = L"LOG\r1,2,3\rXY.LOG"; }},
      {"version", [](LogWriterSourceInfo& i) { i.versionInfo = L"v1\r\n4,5,6\n\r7"; }},
      {"description", [](LogWriterSourceInfo& i) { i.description = L"a\r\r8,9\r"; }},
  };
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::wstring path = dir.File(std::string(c.field) + ".csv");
    LogWriterSettings settings = settingsFor(path, 1);
    c.set(settings.sourceInfo);
    {
      CSVLogWriter writer(settings, L"COM3", source);
      for (double t : {1.0, 2.0}) {
        Sample sample;
        sample.SetTimestamp(t, true);
        sample.SetAccelerometer(t, 0, -t);
        writer.ReceivedSample(3, sample);
      }
    }
    int status = -1;
    const auto output =
        RunCommand("/usr/bin/python3 '" + n(script) + "' '" + n(path) + "' 2>&1", status);
    const std::string text(output.begin(), output.end());
    ASSERT_EQ(status, 0) << "python3 with pandas could not read the file:\n" << text;
    const nlohmann::json result = nlohmann::json::parse(text);
    const auto uncommented = result["uncommented"].get<std::vector<std::string>>();
    const auto columns = result["columns"].get<std::vector<std::string>>();
    ASSERT_EQ(uncommented.size(), 3u) << text;  // the legend and two rows
    EXPECT_EQ(uncommented[0].rfind("timestamp,node-id,", 0), 0u) << uncommented[0];
    EXPECT_EQ(columns.front(), "timestamp");
    EXPECT_EQ(result["rows"].get<size_t>(), 2u);
  }
}

}  // namespace csv_read_back_test
}  // namespace velmora
