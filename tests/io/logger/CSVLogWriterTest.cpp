// The CSV writer's files: the header of comment lines, the unit line and the
// legend, rows, side files, per-node files, configurations arriving late,
// text lines, closing, appending and write failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <filesystem>
#include <functional>
#include <locale>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CSVTestSource.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/Version.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/Velmora.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/LogContext.h"
#include "io/logger/LogWriterTable.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace csv_log_writer_test {

using test::CSVTestSource;
using test::LogCapture;
using test::ReadFileBytes;
using test::RunCommand;
using test::TempDir;

std::string n(const std::wstring& s) { return utils::wstr2str(s); }

LogWriterSettings settingsFor(const std::wstring& logfile, uint32_t includeInfo = 2) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = logfile;
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  s.csvSettings.includeInfo = includeInfo;
  return s;
}

// Only the time column and what the test switches on.
LogColumns bareColumns() {
  return LogColumns(false, false, false, false, false, false, false, false, 0, 0, false, false,
                    false, false, 0, 0, 0, false);
}

std::string readText(const std::wstring& path) {
  if (utils::hasSuffix(path, std::wstring(L".gz"))) {
    int status = -1;
    const auto bytes = RunCommand("gzip -dc '" + n(path) + "'", status);
    EXPECT_EQ(status, 0) << n(path);
    return std::string(bytes.begin(), bytes.end());
  }
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The lines of a text that ends with a line feed.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end with a line feed";
  return lines;
}

std::vector<std::string> fileLines(const std::wstring& path) { return linesOf(readText(path)); }

bool exists(const std::wstring& path) { return std::filesystem::exists(n(path)); }

VelmoraConfig samplingAt(uint16_t hz) {
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = hz;
  VelmoraConfig config;
  config.AddConfig(global);
  return config;
}

VelmoraConfig withADC2Inputs(size_t inputs) {
  auto adc2 = std::make_shared<ADC2Config>();
  adc2->inputs.resize(inputs);
  VelmoraConfig config;
  config.AddConfig(adc2);
  return config;
}

Sample accel(double time, double x = 0.1, double y = -9.81, double z = 0.02) {
  Sample s;
  s.SetTimestamp(time, true);
  s.SetAccelerometer(x, y, z);
  return s;
}

const std::string kShortSampling =
    "#   Global: Transmit Data: yes, Sampling Rate: 100 Hz, Sampling Mode: Synchronous, Transmit "
    "Type: Radio";
const std::string kFullSampling =
    "#   GlobalSamplingConfig --globalEnable=true --transmitEnable=true --zeroPackets=true "
    "--freq=100 --timerSource=0 --triggerSource=0 --frameSize=4 --transmitTypes=1";
const std::string kDefaultUnits =
    "# s,-,-,m/s\xC2\xB2,m/s\xC2\xB2,m/s\xC2\xB2,\xC2\xB5T,\xC2\xB5T,\xC2\xB5T,\xC2\xB0/s,"
    "\xC2\xB0/s,\xC2\xB0/s,dBm,s,-,-,-,-,-,-,-,-";
const std::string kDefaultLegend =
    "timestamp,node-id,lostSamples,ax,ay,az,cx,cy,cz,gx,gy,gz,rssi,rtc,quat1,quat2,quat3,quat4,"
    "adc1,adc2,adc3,adc4";

std::string createdWith() {
  return "# Created with " + n(version::GetDescription()) + " v" + n(GetLibraryVersionFull());
}

// A conversion's file with every part of the header: source information with
// a description, the full configuration block and the node's bias table.
TEST(CSVLogWriter, WholeFileOfAConversion) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3, samplingAt(100));
  source->SetConverting(true);
  source->SetGyroBiasTable(3, L"x: 0.1\ny: -0.2");
  LogWriterSettings settings = settingsFor(dir.File("run.csv"));
  settings.sourceInfo.originalFilename = L"run.vmlog";
  settings.sourceInfo.createDate = 1700000000;
  settings.sourceInfo.versionInfo = L"Velmora Studio (x64) v3.7.1";
  settings.sourceInfo.description = L"first line\nsecond line";
  {
    auto writer = std::make_shared<CSVLogWriter>(settings, L"conv", source);
    writer->ReceivedSample(3, accel(12.5));
    Sample later = accel(13, 1, 2, 3);
    later.SetRssi(-70.125);  // printf rounds the exact tie to even
    later.SetAdcValue(2, 0.5);
    writer->ReceivedSample(3, later);
  }
  const std::vector<std::string> expected = {
      createdWith(),
      "# Converted from conv",
      "# Source file info: run.vmlog, 2023-11-14 22:13:20, Velmora Studio (x64) v3.7.1",
      "# ",
      "# Description:",
      "# first line",
      "# second line",
      "# ",
      "# Node 3 (Tarsyn-3D rev0, v0.0.0)",
      kFullSampling,
      "# ",
      "# Gyroscope Bias Table:",
      "#   x: 0.1",
      "#   y: -0.2",
      "# ",
      "# Unit of measurement",
      kDefaultUnits,
      kDefaultLegend,
      "12.5,3,0,0.1,-9.81,0.02,,,,,,,,,,,,,,,,",
      "13.0,3,0,1,2,3,,,,,,,-70.12,,,,,,,0.5,,",
  };
  EXPECT_EQ(fileLines(dir.File("run.csv")), expected);
}

// includeInfo 0 writes the legend alone, 1 the short configuration form, 2
// the full form and the bias table; other values act as 1. A live source
// says "Logged" and gets no bias table (only conversions have one).
TEST(CSVLogWriter, HeaderByIncludeInfo) {
  const std::vector<std::string> logged = {createdWith(), "# Logged from COM3",
                                           "# Source file info: Velmora Studio (x64) v3.7.1", "# "};
  const auto concat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> tail = {"# Unit of measurement", kDefaultUnits, kDefaultLegend,
                                         "12.5,3,0,0.1,-9.81,0.02,,,,,,,,,,,,,,,,"};
  const struct {
    uint32_t includeInfo;
    const wchar_t* source;
    std::vector<std::string> lines;
  } cases[] = {
      {0, L"COM3", {kDefaultLegend, "12.5,3,0,0.1,-9.81,0.02,,,,,,,,,,,,,,,,"}},
      {1, L"COM3",
       concat(concat(logged, {"# Node 3 (Tarsyn-3D rev0, v0.0.0)", kShortSampling, "# "}), tail)},
      {7, L"COM3",
       concat(concat(logged, {"# Node 3 (Tarsyn-3D rev0, v0.0.0)", kShortSampling, "# "}), tail)},
      {2, L"COM3",
       concat(concat(logged, {"# Node 3 (Tarsyn-3D rev0, v0.0.0)", kFullSampling, "# "}), tail)},
      // Without a source name: no source header, the rest as usual.
      {2, L"", concat({"# Node 3 (Tarsyn-3D rev0, v0.0.0)", kFullSampling, "# "}, tail)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "includeInfo " << c.includeInfo << " source '" << n(c.source) << "'");
    TempDir dir;
    auto source = std::make_shared<CSVTestSource>();
    source->AddNode(3, samplingAt(100));
    LogWriterSettings settings = settingsFor(dir.File("run.csv"), c.includeInfo);
    settings.sourceInfo.versionInfo = L"Velmora Studio (x64) v3.7.1";
    {
      CSVLogWriter writer(settings, c.source, source);
      writer.ReceivedSample(3, accel(12.5));
    }
    EXPECT_EQ(fileLines(dir.File("run.csv")), c.lines);
  }
}

// Every line ends in a single line feed, and the header's texts go out as
// UTF-8 whatever they hold.
TEST(CSVLogWriter, UTF8TextAndLineFeedsOnly) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3, samplingAt(100));
  LogWriterSettings settings = settingsFor(dir.File("run.csv"));
  settings.sourceInfo.description = L"Messung bei 21 \u00B0C\r\nzweite Zeile";
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedSample(3, accel(1));
    writer.ReceivedString(3, L"step \u00B5 \u00B2");
  }
  const std::string text = readText(dir.File("run.csv"));
  const auto lines = linesOf(text);
  EXPECT_EQ(lines.back(), "step \xC2\xB5 \xC2\xB2");
  EXPECT_NE(text.find("# Messung bei 21 \xC2\xB0"
                      "C\r\n# zweite Zeile\n"),
            std::string::npos);
  // The only carriage return is the one the description brought.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 1);
}

// Numbers keep the "C" conventions while the process runs in a locale with
// a decimal comma and digit grouping (as a GUI toolkit sets it).
TEST(CSVLogWriter, RowsIgnoreTheProcessLocale) {
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  ASSERT_NE(german, nullptr) << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh "
                                "generates it)";
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  {
    LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
    settings.csvSettings.columns.status = true;
    CSVLogWriter writer(settings, L"COM3", source);
    Sample s = accel(1234567.5, 1234.5, -0.25, 1e-5);
    s.SetRssi(-1234.5);
    s.SetStatusValue(2, StatusValue{0, 1234.25, 0});
    writer.ReceivedSample(3, s);
  }
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(fileLines(dir.File("run.csv"))[1],
            "1234567.5,3,0,1234.5,-0.25,1e-05,,,,,,,-1234.50,,,,,,,,,,1234.25,,");
}

TEST(CSVLogWriter, OnlyValidTimesAndOnlySamplesWithSelectedValues) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
  settings.csvSettings.columns.gps = true;
  settings.csvSettings.columns.statusRaw = true;
  {
    CSVLogWriter writer(settings, L"COM3", source);
    Sample rssiOnly;
    rssiOnly.SetTimestamp(1, true);
    rssiOnly.SetRssi(-40);
    writer.ReceivedSample(3, rssiOnly);
    Sample invalidTime = accel(2);
    invalidTime.timeValid = false;
    invalidTime.gps = std::make_shared<GPSsample>();
    invalidTime.SetStatusValue(0, StatusValue{1, 3.7, 3700});
    writer.ReceivedSample(3, invalidTime);
    writer.ReceivedSample(3, accel(3));
  }
  // The first sample still created the file with its legend.
  EXPECT_EQ(fileLines(dir.File("run.csv")),
            (std::vector<std::string>{kDefaultLegend, "3.0,3,0,0.1,-9.81,0.02,,,,,,,,,,,,,,,,"}));
  EXPECT_FALSE(exists(dir.File("run-gps.csv")));
  EXPECT_FALSE(exists(dir.File("run-status.csv")));

  // With both filters off every sample is written.
  TempDir all;
  settings = settingsFor(all.File("run.csv"), 0);
  settings.csvSettings.onlyValidTimestamps = false;
  settings.csvSettings.onlyWithSamples = false;
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.rssi = true;
  {
    CSVLogWriter writer(settings, L"COM3", source);
    Sample s;
    s.SetTimestamp(4, false);
    s.SetRssi(-40);
    writer.ReceivedSample(3, s);
  }
  EXPECT_EQ(fileLines(all.File("run.csv")),
            (std::vector<std::string>{"timestamp,rssi", "4.0,-40.00"}));
}

// With usePrevious each row shows the last known value of every group, and
// text lines are not written.
TEST(CSVLogWriter, UsePreviousRepeatsTheLastValues) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  source->AddNode(4);
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
  settings.csvSettings.usePrevious = true;
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.nodeID = true;
  settings.csvSettings.columns.accelerometer = true;
  settings.csvSettings.columns.gyroscope = true;
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedSample(3, accel(1, 1, 2, 3));
    Sample gyro;
    gyro.SetTimestamp(2, true);
    gyro.SetGyroscope(4, 5, 6);
    writer.ReceivedSample(3, gyro);
    writer.ReceivedString(3, L"not written");
    // Each node has its own previous values.
    gyro.SetTimestamp(2.5, true);
    writer.ReceivedSample(4, gyro);
  }
  EXPECT_EQ(fileLines(dir.File("run.csv")),
            (std::vector<std::string>{"timestamp,node-id,ax,ay,az,gx,gy,gz", "1.0,3,1,2,3,,,",
                                      "2.0,3,1,2,3,4,5,6", "2.5,4,,,,4,5,6"}));
}

// The GPS file appears with the first sample that has a fix and gets rows
// only for samples with a fix; the status file holds raw values.
TEST(CSVLogWriter, SideFiles) {
  for (const uint32_t includeInfo : {0u, 2u}) {
    SCOPED_TRACE(includeInfo);
    TempDir dir;
    auto source = std::make_shared<CSVTestSource>();
    source->AddNode(3);
    LogWriterSettings settings = settingsFor(dir.File("run.csv.gz"), includeInfo);
    settings.fileSettings.logfilePostfix = L"-a";
    settings.csvSettings.columns.gps = true;
    settings.csvSettings.columns.statusRaw = true;
    const auto withFix = [](double time, int32_t latitude) {
      Sample s = accel(time);
      s.gps = std::make_shared<GPSsample>();
      s.gps->SetValid(true, true);
      s.gps->SetLatLon(latitude, 0);
      return s;
    };
    {
      LogCapture log(0);
      CSVLogWriter writer(settings, L"COM3", source);
      writer.ReceivedSample(3, accel(1));
      writer.ReceivedSample(3, accel(2));
      EXPECT_FALSE(exists(dir.File("run-a-gps.csv.gz")));
      writer.ReceivedSample(3, withFix(3, 500000000));
      EXPECT_TRUE(log.Contains("nodeID=0, logfile=" + n(dir.File("run-a-gps.csv.gz"))));
      writer.ReceivedSample(3, accel(4));
      writer.ReceivedSample(3, withFix(5, -10000000));
      Sample status = accel(6);
      status.SetStatusValue(0, StatusValue{1, 3.7, 3700});
      status.SetStatusValue(4, StatusValue{1, 1, 1});
      writer.ReceivedSample(3, status);
      EXPECT_TRUE(log.Contains("nodeID=0, logfile=" + n(dir.File("run-a-status.csv.gz"))));
    }
    std::vector<std::string> gps;
    std::vector<std::string> status;
    if (includeInfo != 0) {
      gps = {"# Unit of measurement", "# " + n(CSVLogWriter::CreateGPSUnits())};
      status = {"# Unit of measurement", "# s,-,-,-,-,-,-,-,-,-"};
    }
    gps.push_back(n(CSVLogWriter::CreateGPSLegend()));
    gps.push_back("3.0,3,1,1,,,,,,,50.0000000,0.0000000,,,,,,,,,,");
    gps.push_back("5.0,3,1,1,,,,,,,-1.0000000,0.0000000,,,,,,,,,,");
    status.push_back(n(CSVLogWriter::CreateStatusLegend()));
    status.push_back("6.0,3,3700,,,,1,,,");
    EXPECT_EQ(fileLines(dir.File("run-a-gps.csv.gz")), gps);
    EXPECT_EQ(fileLines(dir.File("run-a-status.csv.gz")), status);
    EXPECT_EQ(fileLines(dir.File("run-a.csv.gz")).size(), includeInfo == 0 ? 7u : 13u);
  }
}

// perNode: the first sample creates the files of every node the source
// lists, each with its own header; a node the source does not list gets no
// main file, while its GPS rows are written (with an empty identity).
TEST(CSVLogWriter, PerNodeFiles) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  for (const uint32_t node : {12u, 5u, 8u}) source->AddNode(node, samplingAt(100));
  source->AddNode(8);  // no configuration: no block
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 1);
  settings.csvSettings.perNode = true;
  settings.csvSettings.columns.gps = true;
  settings.sourceInfo.versionInfo.clear();
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedSample(5, accel(1));
    for (const char* file : {"run-5.csv", "run-8.csv", "run-12.csv"}) {
      EXPECT_TRUE(exists(dir.File(file))) << file;
    }
    Sample stranger = accel(2);
    stranger.gps = std::make_shared<GPSsample>();
    writer.ReceivedSample(99, stranger);
    writer.ReceivedSample(12, accel(3));
  }
  const auto header = [](const std::vector<std::string>& block) {
    std::vector<std::string> lines = {createdWith(), "# Logged from COM3",
                                      "# Source file info: ", "# "};
    lines.insert(lines.end(), block.begin(), block.end());
    lines.insert(lines.end(), {"# Unit of measurement", kDefaultUnits, kDefaultLegend});
    return lines;
  };
  auto five = header({"# Node 5 (Tarsyn-3D rev0, v0.0.0)", kShortSampling, "# "});
  five.push_back("1.0,5,0,0.1,-9.81,0.02,,,,,,,,,,,,,,,,");
  auto twelve = header({"# Node 12 (Tarsyn-3D rev0, v0.0.0)", kShortSampling, "# "});
  twelve.push_back("3.0,12,0,0.1,-9.81,0.02,,,,,,,,,,,,,,,,");
  EXPECT_EQ(fileLines(dir.File("run-5.csv")), five);
  EXPECT_EQ(fileLines(dir.File("run-8.csv")), header({}));
  EXPECT_EQ(fileLines(dir.File("run-12.csv")), twelve);
  EXPECT_FALSE(exists(dir.File("run-99.csv")));
  const auto gps = fileLines(dir.File("run-0-gps.csv"));
  ASSERT_EQ(gps.size(), 4u);
  EXPECT_EQ(gps[3], "2.0,0,0,0,,,,,,,,,,,,,,,,,,");
}

// A node that joins later and needs more columns gets a file with the wider
// legend; the files started before keep the columns their legends name, so
// every file can still be read by position.
TEST(CSVLogWriter, PerNodeFilesKeepTheirLegendsColumns) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(1);
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
  settings.csvSettings.perNode = true;
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.nodeID = true;
  settings.csvSettings.columns.adc = 2;
  settings.csvSettings.columns.ima = 1;
  const auto analog = [](double time) {
    Sample s;
    s.SetTimestamp(time, true);
    for (uint32_t k = 1; k <= 6; ++k) s.SetAdcValue(k, k);
    s.SetIma({9, 8, 7});
    return s;
  };
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedSample(1, analog(1));
    source->AddNode(7, withADC2Inputs(6));
    writer.ReceivedSample(7, analog(2));
    writer.ReceivedSample(1, analog(3));
  }
  EXPECT_EQ(
      fileLines(dir.File("run-1.csv")),
      (std::vector<std::string>{"timestamp,node-id,adc1,adc2,ima1", "1.0,1,1,2,9", "3.0,1,1,2,9"}));
  EXPECT_EQ(fileLines(dir.File("run-7.csv")),
            (std::vector<std::string>{"timestamp,node-id,adc1,adc2,adc3,adc4,adc5,adc6,ima1",
                                      "2.0,7,1,2,3,4,5,6,9"}));
}

// The combined file has blocks for the nodes known at its first sample. A
// later node gets one only with includeAllConfigurations, when it delivers a
// configuration: the block stands between the rows, without a "# " line.
// Before the header a configuration only registers the node.
TEST(CSVLogWriter, ConfigurationsAfterTheHeader) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all);
    TempDir dir;
    auto source = std::make_shared<CSVTestSource>();
    source->AddNode(3, samplingAt(100));
    LogWriterSettings settings = settingsFor(dir.File("run.csv"), 1);
    settings.csvSettings.includeAllConfigurations = all;
    settings.csvSettings.columns = bareColumns();
    settings.csvSettings.columns.nodeID = true;
    settings.csvSettings.columns.accelerometer = true;
    {
      CSVLogWriter writer(settings, L"", source);
      writer.ReceivedConfig(3, samplingAt(50));  // before the header
      writer.ReceivedSample(3, accel(1));
      source->AddNode(4, samplingAt(100));
      writer.ReceivedSample(4, accel(2));
      // The block shows the source's set with the received records merged in.
      writer.ReceivedConfig(4, samplingAt(25));
      writer.ReceivedSample(4, accel(3));
    }
    std::vector<std::string> expected = {"# Node 3 (Tarsyn-3D rev0, v0.0.0)",
                                         kShortSampling,
                                         "# ",
                                         "# Unit of measurement",
                                         "# s,-,m/s\xC2\xB2,m/s\xC2\xB2,m/s\xC2\xB2",
                                         "timestamp,node-id,ax,ay,az",
                                         "1.0,3,0.1,-9.81,0.02",
                                         "2.0,4,0.1,-9.81,0.02"};
    if (all) {
      expected.push_back("# Node 4 (Tarsyn-3D rev0, v0.0.0)");
      expected.push_back(
          "#   Global: Transmit Data: yes, Sampling Rate: 25 Hz, Sampling Mode: Synchronous, "
          "Transmit Type: Radio");
    }
    expected.push_back("3.0,4,0.1,-9.81,0.02");
    EXPECT_EQ(fileLines(dir.File("run.csv")), expected);
  }
}

// A node that delivered a configuration but no sample has its file created
// at Close, with header and legend and no rows; a writer that does not log
// creates none.
TEST(CSVLogWriter, CloseCreatesTheFilesOwedToConfiguredNodes) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(1);
  LogWriterSettings settings = settingsFor(dir.File("node.csv"), 1);
  settings.csvSettings.perNode = true;
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedSample(1, accel(1));
    source->AddNode(4, samplingAt(100));
    writer.ReceivedConfig(4, samplingAt(100));
    EXPECT_FALSE(exists(dir.File("node-4.csv")));
    writer.Close();
    writer.Close();
    writer.ReceivedSample(4, accel(2));  // closed: nothing
  }
  const auto four = fileLines(dir.File("node-4.csv"));
  ASSERT_EQ(four.size(), 10u);
  EXPECT_EQ(four[4], "# Node 4 (Tarsyn-3D rev0, v0.0.0)");
  EXPECT_EQ(four.back(), kDefaultLegend);

  // The combined file, with no sample at all.
  settings = settingsFor(dir.File("all.csv"), 0);
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedConfig(4, samplingAt(100));
  }
  EXPECT_EQ(fileLines(dir.File("all.csv")), std::vector<std::string>{kDefaultLegend});

  settings = settingsFor(dir.File("off.csv"), 0);
  settings.fileSettings.enableLogging = false;
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedConfig(4, samplingAt(100));
    writer.ReceivedSample(4, accel(1));
  }
  EXPECT_FALSE(exists(dir.File("off.csv")));
}

// A node whose identity the source learns after its first rows shows its
// node ID from then on.
TEST(CSVLogWriter, NodeIDLearnedLaterShows) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  source->SetIdentity(3, DeviceInfo());
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.nodeID = true;
  settings.csvSettings.columns.accelerometer = true;
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedSample(3, accel(1));
    source->SetIdentity(3, CSVTestSource::NodeIdentity(3));
    writer.ReceivedSample(3, accel(2));
  }
  EXPECT_EQ(fileLines(dir.File("run.csv")),
            (std::vector<std::string>{"timestamp,node-id,ax,ay,az", "1.0,0,0.1,-9.81,0.02",
                                      "2.0,3,0.1,-9.81,0.02"}));
}

// A source that counts its changes, as a connection's transformer does: a
// writer keeps the identities it asked for while the count stands.
class CountingSource : public CSVTestSource {
public:
  std::optional<uint64_t> Generation() const override { return count.load(); }
  std::atomic<uint64_t> count{0};
};

// The identity a row names is the context's as the writer last had to ask
// for it, through every kind of change that makes it ask again: the change
// count moving, another context handed over, a node not asked for before;
// for node IDs found by the writer's index and for one beyond it alike. A
// change the count does not show is not seen until the count moves.
TEST(CSVLogWriter, CachedIdentityIsTheContextsAnswerAfterEveryKindOfChange) {
  TempDir dir;
  auto source = std::make_shared<CountingSource>();
  auto handed = std::make_shared<CountingSource>();
  handed->count = source->count.load();  // the same count: only the handing-over tells
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.nodeID = true;
  settings.csvSettings.columns.accelerometer = true;
  struct Step {
    const char* change;
    std::function<void(CSVLogWriter&)> apply;
    uint32_t node;
    const char* shows;
  };
  const auto identity = [](CountingSource& s, uint32_t node, uint32_t id) {
    s.SetNode(node, VelmoraConfig(), CSVTestSource::NodeIdentity(id));
  };
  const std::vector<Step> steps{
      {"first question", [&](CSVLogWriter&) { identity(*source, 3, 3); }, 3, "3"},
      {"identity changed, count standing", [&](CSVLogWriter&) { identity(*source, 3, 7); }, 3, "3"},
      {"count moved", [&](CSVLogWriter&) { ++source->count; }, 3, "7"},
      {"a node not asked for before", [&](CSVLogWriter&) { identity(*source, 40, 41); }, 40, "41"},
      {"a node beyond the index", [&](CSVLogWriter&) { identity(*source, 5000, 9); }, 5000, "9"},
      {"beyond the index, count moved",
       [&](CSVLogWriter&) {
         identity(*source, 5000, 11);
         ++source->count;
       },
       5000, "11"},
      {"the first node again", [&](CSVLogWriter&) {}, 3, "7"},
      {"another context handed over",
       [&](CSVLogWriter& writer) {
         identity(*handed, 3, 12);
         handed->count = source->count.load();
         writer.SetContext(handed);
       },
       3, "12"},
      {"the old context changed",
       [&](CSVLogWriter&) {
         identity(*source, 3, 13);
         ++source->count;
       },
       3, "12"},
  };
  std::vector<std::string> expected{"timestamp,node-id,ax,ay,az"};
  {
    CSVLogWriter writer(settings, L"COM3", source);
    for (size_t k = 0; k < steps.size(); ++k) {
      steps[k].apply(writer);
      writer.ReceivedSample(steps[k].node, accel(static_cast<double>(k + 1)));
      expected.push_back(std::to_string(k + 1) + ".0," + steps[k].shows + ",0.1,-9.81,0.02");
    }
  }
  const std::vector<std::string> lines = fileLines(dir.File("run.csv"));
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t k = 0; k < steps.size(); ++k)
    EXPECT_EQ(lines[k + 1], expected[k + 1]) << steps[k].change;
}

// Nodes taking turns, in one file and in a file each: every row names its
// node as the context last had to be asked and reaches the file its index
// holds at that moment, through each change that replaces what the writer
// answered for the node before (the count moving, another context, a file
// opened anew under the same index), and not through a change the count
// does not show.
TEST(CSVLogWriter, RowsOfNodesTakingTurnsFollowEveryChangeOfNodeOrFile) {
  for (const bool perNode : {false, true}) {
    SCOPED_TRACE(perNode ? "a file per node" : "one file");
    TempDir dir;
    auto source = std::make_shared<CountingSource>();
    auto handed = std::make_shared<CountingSource>();
    const auto identity = [](CountingSource& s, uint32_t node, uint32_t id) {
      s.SetNode(node, VelmoraConfig(), CSVTestSource::NodeIdentity(id));
    };
    identity(*source, 3, 3);
    identity(*source, 4, 4);
    LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
    settings.csvSettings.perNode = perNode;
    settings.csvSettings.columns = bareColumns();
    settings.csvSettings.columns.nodeID = true;
    settings.csvSettings.columns.accelerometer = true;
    const auto fileOf = [&](uint32_t node) {
      return perNode ? "run-" + std::to_string(node) + ".csv" : std::string("run.csv");
    };
    std::map<std::string, std::vector<std::string>> expected;
    for (const uint32_t node : {3u, 4u}) expected[fileOf(node)] = {"timestamp,node-id,ax,ay,az"};
    struct Step {
      const char* change;
      std::function<void(CSVLogWriter&)> apply;
      // The rows that follow: node and the node ID the row shows.
      std::vector<std::pair<uint32_t, const char*>> rows;
    };
    const std::vector<Step> steps{
        {"first rows", [](CSVLogWriter&) {}, {{3, "3"}, {4, "4"}, {3, "3"}}},
        {"identity changed, count standing",
         [&](CSVLogWriter&) { identity(*source, 3, 7); },
         {{4, "4"}, {3, "3"}}},
        {"count moved", [&](CSVLogWriter&) { ++source->count; }, {{4, "4"}, {3, "7"}}},
        {"another context handed over",
         [&](CSVLogWriter& writer) {
           identity(*handed, 3, 12);
           identity(*handed, 4, 14);
           handed->count = source->count.load();
           writer.SetContext(handed);
         },
         {{3, "12"}, {4, "14"}}},
        {"node 4's file opened anew",
         [&](CSVLogWriter& writer) {
           writer.Create(perNode ? 4 : 0, perNode ? L"4" : L"");
           expected[fileOf(4)].clear();  // overwritten, its header written before
         },
         {{4, "14"}, {3, "12"}, {4, "14"}}},
    };
    {
      CSVLogWriter writer(settings, L"COM3", source);
      int time = 0;
      for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply(writer);
        for (const auto& [node, shows] : step.rows) {
          ++time;
          writer.ReceivedSample(node, accel(time));
          expected[fileOf(node)].push_back(std::to_string(time) + ".0," + shows +
                                           ",0.1,-9.81,0.02");
        }
      }
    }
    for (const auto& [file, lines] : expected) {
      EXPECT_EQ(fileLines(dir.File(file)), lines) << file;
    }
  }
}

// Custom columns take the layouts of the node's serial number from the
// writer's source.
TEST(CSVLogWriter, CustomColumnsFromTheSource) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  source->SetCustomChannels(CSVTestSource::NodeIdentity(3).serialNr,
                            {{5, Channel(16, 3)}, {9, Channel(16, 2)}});
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.custom = -1;  // switched off but sized by the source
  {
    CSVLogWriter writer(settings, L"COM3", source);
    Sample s;
    s.SetTimestamp(1, true);
    s.SetCustomValues(9, {1.5, 2.5});
    writer.ReceivedSample(3, s);
  }
  EXPECT_EQ(fileLines(dir.File("run.csv")), (std::vector<std::string>{"timestamp"}));

  settings.csvSettings.columns.custom = 1;
  settings.fileSettings.logfile = dir.File("wide.csv");
  {
    CSVLogWriter writer(settings, L"COM3", source);
    Sample s;
    s.SetTimestamp(1, true);
    s.SetCustomValues(9, {1.5, 2.5});
    writer.ReceivedSample(3, s);
  }
  EXPECT_EQ(fileLines(dir.File("wide.csv")),
            (std::vector<std::string>{"timestamp,custom1,custom2,custom3,custom4,custom5",
                                      "1.0,,,,1.5,2.5"}));
}

// The dead-reckoning step output: no header, its own text lines.
TEST(CSVLogWriter, TextLinesWithoutHeader) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3, samplingAt(100));
  {
    CSVLogWriter writer(settingsFor(dir.File("steps.csv")), L"COM3", source);
    writer.SkipHeader();
    writer.ReceivedString(3, L"time,x,y");
    writer.ReceivedString(3, L"0.5,1.25,-2");
  }
  EXPECT_EQ(fileLines(dir.File("steps.csv")),
            (std::vector<std::string>{"time,x,y", "0.5,1.25,-2"}));
}

// Appending continues the files: a new header follows the old content.
TEST(CSVLogWriter, AppendWritesANewHeaderAfterTheOldContent) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
  settings.fileSettings.existBehaviour = ExistBehaviour::Append;
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.accelerometer = true;
  settings.csvSettings.columns.statusRaw = true;
  for (const double time : {1.0, 2.0}) {
    CSVLogWriter writer(settings, L"COM3", source);
    Sample s = accel(time);
    s.SetStatusValue(0, StatusValue{1, 3.7, 3700});
    writer.ReceivedSample(3, s);
  }
  EXPECT_EQ(fileLines(dir.File("run.csv")),
            (std::vector<std::string>{"timestamp,ax,ay,az", "1.0,0.1,-9.81,0.02",
                                      "timestamp,ax,ay,az", "2.0,0.1,-9.81,0.02"}));
  const std::string legend = n(CSVLogWriter::CreateStatusLegend());
  EXPECT_EQ(fileLines(dir.File("run-status.csv")),
            (std::vector<std::string>{legend, "1.0,3,3700,,,,,,,", legend, "2.0,3,3700,,,,,,,"}));
}

// A row of several hundred characters reaches the file whole.
TEST(CSVLogWriter, WideRowsReachTheFileWhole) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  LogWriterSettings settings = settingsFor(dir.File("wide.csv"), 0);
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.nodeID = true;
  settings.csvSettings.columns.io = 80;
  settings.csvSettings.columns.ima = 8;
  Sample s;
  s.SetTimestamp(86400.123456789, true);
  std::vector<double> ima;
  for (uint32_t k = 0; k < 80; ++k) s.SetIoValue(k, -123456.0 - k);
  for (int k = 0; k < 8; ++k) ima.push_back(1e-7 * (k + 1));
  s.SetIma(ima);
  {
    CSVLogWriter writer(settings, L"COM3", source);
    writer.ReceivedSample(3, s);
  }
  const auto lines = fileLines(dir.File("wide.csv"));
  ASSERT_EQ(lines.size(), 2u);
  std::string row = "86400.123456789,3,1e-07,2e-07,3e-07,4e-07,5e-07,6e-07,7e-07,8e-07";
  for (int k = 0; k < 80; ++k) row += ",-" + std::to_string(123456 + k);
  EXPECT_EQ(lines[1], row);
  EXPECT_GT(lines[1].size(), 600u);
}

// A file whose write fails (a full disk) is told once, at that write, with
// the system's cause, through the writer's failure report and the log; it
// then takes nothing more, and rows and text lines after it say nothing.
// (Each row logged a problem, and the cause was found only at the close.)
TEST(CSVLogWriter, AFailedWriteIsToldOnceAndStopsTheFile) {
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  LogWriterSettings settings = settingsFor(L"/dev/full", 0);
  CSVLogWriter writer(settings, L"COM3", source);
  std::vector<std::wstring> reports;
  writer.SetFailureReport([&](const std::wstring& text) { reports.push_back(text); });
  LogCapture log(0);
  writer.ReceivedSample(3, accel(12.5));
  const std::wstring said =
      L"Logging to file stopped: writing \"/dev/full\" failed: No space left on device";
  EXPECT_EQ(reports, std::vector<std::wstring>{said});
  writer.ReceivedSample(3, accel(13.25));
  writer.ReceivedString(3, L"text");
  writer.Close();
  EXPECT_EQ(reports, std::vector<std::wstring>{said});
  const auto messages = log.Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), utils::wstr2str(said)), 1);
  for (const std::string& message : messages) {
    EXPECT_EQ(message.find("Problem logging"), std::string::npos) << message;
  }
}

// A main file that cannot be created reaches the caller; the next sample
// tries again.
TEST(CSVLogWriter, MissingDirectoryThrowsToTheCaller) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3);
  CSVLogWriter writer(settingsFor(dir.File("missing/run.csv"), 0), L"COM3", source);
  LogCapture quiet(-2);
  EXPECT_THROW(writer.ReceivedSample(3, accel(1)), std::ios_base::failure);
  std::filesystem::create_directory(dir.Path() / "missing");
  writer.ReceivedSample(3, accel(2));
  writer.Close();
  EXPECT_EQ(fileLines(dir.File("missing/run.csv")).size(), 2u);
}

// A live source's rows, legend and text lines reach the file as they are
// written (what was logged survives a crash); a conversion's file is
// written in large blocks and is complete, with the same bytes, once closed.
TEST(CSVLogWriter, LiveLinesReachTheFileAtOnceAConversionsAtClose) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3, samplingAt(100));
  const struct {
    LogWriterTable::Use use;
    const char* file;
    bool completeBeforeClose;
  } cases[] = {{LogWriterTable::Use::Live, "live.csv", true},
               {LogWriterTable::Use::Conversion, "converted.csv", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto writer = LogWriterTable::Create(LogFileType::CSV, settingsFor(dir.File(c.file)), L"COM3",
                                         source, c.use);
    ASSERT_TRUE(writer);
    for (int i = 0; i < 3; ++i) writer->ReceivedSample(3, accel(12.5 + i));
    const std::string before = readText(dir.File(c.file));
    writer->Close();
    const std::string after = readText(dir.File(c.file));
    EXPECT_EQ(before, c.completeBeforeClose ? after : std::string());
  }
  EXPECT_EQ(readText(dir.File("converted.csv")), readText(dir.File("live.csv")));
  EXPECT_EQ(fileLines(dir.File("live.csv")).back(), "14.5,3,0,0.1,-9.81,0.02,,,,,,,,,,,,,,,,");
}

// The samples of one message go in together (a connection's and a
// conversion's way); each file must read exactly as if every sample had come
// alone to a live writer: filters, merged previous values, per-node files
// and side files within one call, and calls whose rows outgrow the
// writer's block many times over.
TEST(CSVLogWriter, MessagesWriteTheRowsOfTheirSamplesOneByOne) {
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(3, samplingAt(100));
  source->AddNode(4, samplingAt(100));
  const auto message = [](uint32_t node, int first, size_t count) {
    std::vector<Sample> samples;
    for (size_t k = 0; k < count; ++k) {
      const double t = first + 0.005 * static_cast<double>(k);
      Sample s =
          accel(t, node + 0.125 * static_cast<double>(k), -9.81, 1e-7 * static_cast<double>(k));
      if (k % 7 == 3) s.timeValid = false;
      if (k % 5 == 1) s.SetGyroscope(1, 2, 3);
      if (k % 11 == 2) s.gps = std::make_shared<GPSsample>();
      if (k % 13 == 4) s.SetStatusValue(0, StatusValue{1, 3.7, 3700});
      for (uint32_t c = 0; c < 40; ++c) s.SetIoValue(c, -123456.0 - c - static_cast<double>(k));
      samples.push_back(s);
    }
    return samples;
  };
  const std::vector<std::pair<uint32_t, std::vector<Sample>>> messages{{3, message(3, 1, 4)},
                                                                       {4, message(4, 1, 1)},
                                                                       {3, message(3, 2, 300)},
                                                                       {4, message(4, 3, 64)}};
  const struct {
    const char* what;
    bool perNode;
    bool usePrevious;
  } cases[] = {{"combined", false, false}, {"per node", true, false}, {"previous", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto settings = [&](const char* name) {
      LogWriterSettings s = settingsFor(dir.File(name), 2);
      s.csvSettings.perNode = c.perNode;
      s.csvSettings.usePrevious = c.usePrevious;
      s.csvSettings.columns.io = 40;
      s.csvSettings.columns.gps = true;
      s.csvSettings.columns.statusRaw = true;
      return s;
    };
    {
      CSVLogWriter single(settings("single.csv"), L"COM3", source);
      for (const auto& [node, samples] : messages) {
        for (const Sample& sample : samples) single.ReceivedSample(node, sample);
      }
      for (const auto use : {LogWriterTable::Use::Live, LogWriterTable::Use::Conversion}) {
        const char* name = use == LogWriterTable::Use::Live ? "live.csv" : "converted.csv";
        auto writer =
            LogWriterTable::Create(LogFileType::CSV, settings(name), L"COM3", source, use);
        ASSERT_TRUE(writer);
        for (const auto& [node, samples] : messages) writer->ReceivedSamples(node, samples);
        writer->Close();
      }
    }
    std::vector<std::string> singles;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("single", 0) == 0) singles.push_back(name);
    }
    std::sort(singles.begin(), singles.end());
    ASSERT_EQ(singles.size(), c.perNode ? 6u : 3u);  // main, gps and status files
    for (const std::string& name : singles) {
      SCOPED_TRACE(name);
      const std::string expected = readText(dir.File(name));
      EXPECT_GT(fileLines(dir.File(name)).size(), 1u);
      for (const char* other : {"live", "converted"}) {
        EXPECT_EQ(readText(dir.File(other + name.substr(6))), expected) << other;
      }
    }
  }
}

// A conversion's writer holds rows over several messages before it writes
// them: text lines and configuration blocks that come in between, and rows
// of another node's file, must still land exactly where a live writer puts
// them, in one combined file and in per-node files, also when the held rows
// pass the size at which they are written.
TEST(CSVLogWriter, HeldRowsKeepTheirPlaceAmongLinesAndFiles) {
  const auto message = [](uint32_t node, int first, size_t count) {
    std::vector<Sample> samples;
    for (size_t k = 0; k < count; ++k) {
      Sample s = accel(first + 0.005 * static_cast<double>(k), node, -9.81, 0.125);
      for (uint32_t c = 0; c < 40; ++c) s.SetIoValue(c, -123456.0 - c - static_cast<double>(k));
      samples.push_back(s);
    }
    return samples;
  };
  for (const bool perNode : {false, true}) {
    SCOPED_TRACE(perNode ? "per node" : "combined");
    TempDir dir;
    for (const LogOutput output : {LogOutput::Live, LogOutput::Bulk}) {
      // Each writer its own source: a configuration it is given changes
      // what its source tells.
      auto source = std::make_shared<CSVTestSource>();
      source->AddNode(3, samplingAt(100));
      source->AddNode(4, samplingAt(100));
      LogWriterSettings settings =
          settingsFor(dir.File(output == LogOutput::Live ? "live.csv" : "converted.csv"), 2);
      settings.csvSettings.perNode = perNode;
      settings.csvSettings.includeAllConfigurations = true;
      settings.csvSettings.columns.io = 40;
      CSVLogWriter writer(settings, L"COM3", source, output);
      writer.ReceivedSamples(3, message(3, 1, 4));
      writer.ReceivedString(3, L"# after the first rows");
      writer.ReceivedSamples(3, message(3, 2, 4));
      writer.ReceivedSamples(4, message(4, 2, 4));
      writer.ReceivedConfig(3, samplingAt(50));
      writer.ReceivedSamples(3, message(3, 3, 2000));  // past the held block's size
      writer.ReceivedSamples(3, message(3, 20, 4));
      writer.ReceivedString(4, L"# node 4 again");
      writer.ReceivedSamples(4, message(4, 21, 4));
      writer.Close();
    }
    const struct {
      const char* file;
      const char* line;  // a text line the file must hold
      size_t least;      // bytes: node 3's rows are many times the held block
    } files[] = {{".csv", "# node 4 again", 600000},
                 {"-3.csv", "# after the first rows", 600000},
                 {"-4.csv", "# node 4 again", 1000}};
    for (const auto& f : files) {
      if (perNode == (std::string(f.file) == ".csv")) continue;
      SCOPED_TRACE(f.file);
      const auto live = fileLines(dir.File(std::string("live") + f.file));
      const auto converted = fileLines(dir.File(std::string("converted") + f.file));
      EXPECT_EQ(converted.size(), live.size());
      const auto differs =
          std::mismatch(live.begin(), live.end(), converted.begin(), converted.end());
      EXPECT_TRUE(differs.first == live.end())
          << "line " << differs.first - live.begin() << ": " << *differs.first;
      EXPECT_NE(std::find(live.begin(), live.end(), f.line), live.end());
      EXPECT_GT(readText(dir.File(std::string("live") + f.file)).size(), f.least);
    }
  }
}

// A conversion writes the rows of a message in batches of room asked
// once, and passes its filters with a shortcut for samples with
// accelerometer values: messages of every size around a batch (1, 15 to
// 17, 33, 100), samples with invalid times, without selected values, with
// only other selected values, and many nodes' rows at the same times, give
// the rows a live writer gives one by one; also in a selection without
// accelerometer columns, where those values do not make a row.
TEST(CSVLogWriter, ConvertedMessagesOfEverySizeGiveTheLiveRows) {
  const auto message = [](uint32_t node, int frame, size_t count) {
    std::vector<Sample> samples;
    for (size_t k = 0; k < count; ++k) {
      const double t = frame + 0.005 * static_cast<double>(k % 20);
      Sample s;
      s.SetTimestamp(t, k % 9 != 4);
      switch (k % 5) {
        case 0: s.SetAccelerometer(node, -9.81, 1.0); break;
        case 1: s.SetRssi(-40.0 - static_cast<double>(k)); break;  // no selected value
        case 2: s.SetCompass(0.0, 1.0, -0.5 * static_cast<double>(k)); break;
        case 3:
          s.SetAccelerometer(0.0, 0.125 * static_cast<double>(k), 2.0);
          s.SetGyroscope(1, 2, 3);
          break;
        default: s.SetQuaternionOnly(Quaternion(1, 0, 0, 0)); break;
      }
      samples.push_back(s);
    }
    return samples;
  };
  LogColumns noAccelerometer;
  noAccelerometer.accelerometer = false;
  for (const auto& [what, columns] :
       {std::pair{"defaults", LogColumns()}, std::pair{"no accelerometer", noAccelerometer}}) {
    SCOPED_TRACE(what);
    TempDir dir;
    auto source = std::make_shared<CSVTestSource>();
    for (uint32_t node = 1; node <= 5; ++node) source->AddNode(node);
    for (const LogOutput output : {LogOutput::Live, LogOutput::Bulk}) {
      LogWriterSettings settings =
          settingsFor(dir.File(output == LogOutput::Live ? "live.csv" : "converted.csv"), 0);
      settings.csvSettings.columns = columns;
      CSVLogWriter writer(settings, L"COM3", source, output);
      int frame = 1;
      for (const size_t count : {1, 15, 16, 17, 33, 100}) {
        for (uint32_t node = 1; node <= 5; ++node) {
          const std::vector<Sample> samples = message(node, frame, count);
          if (output == LogOutput::Live) {
            for (const Sample& sample : samples) writer.ReceivedSample(node, sample);
          } else {
            writer.ReceivedSamples(node, samples);
          }
        }
        ++frame;
      }
    }
    const auto live = fileLines(dir.File("live.csv"));
    EXPECT_GT(live.size(), 200u);
    EXPECT_EQ(fileLines(dir.File("converted.csv")), live);
  }
}

// A writer keeps what it learnt of a node while its source's count of
// changes stands, and asks again once it moves: the rows follow a new
// identity and new custom channel layouts of the node.
TEST(CSVLogWriter, RowsFollowTheSourcesChanges) {
  TempDir dir;
  auto transformer = std::make_shared<TransformSample>(L"COM3", SourceKind::File);
  const auto serial = [](uint32_t id) {
    ServiceResponseGetSerialNr s;
    s.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::Tarsyn3D, id);
    return s;
  };
  transformer->setSerialNr(3, serial(3));
  LogWriterSettings settings = settingsFor(dir.File("run.csv"), 0);
  settings.csvSettings.columns = bareColumns();
  settings.csvSettings.columns.nodeID = true;
  settings.csvSettings.columns.custom = 3;
  CSVLogWriter writer(settings, L"COM3", LogContext::Of(transformer, false));
  Sample s = accel(1);
  s.SetCustomValues(4, {0.5, 0.25});
  writer.ReceivedSample(3, s);
  transformer->setSerialNr(3, serial(7));
  s.SetTimestamp(2, true);
  writer.ReceivedSample(3, s);
  TransformSample::addCustomChannel(serial(7).serialNr, 4, Channel(16, 2));
  s.SetTimestamp(3, true);
  writer.ReceivedSample(3, s);
  TransformSample::removeCustomChannel(serial(7).serialNr, -1);
  writer.Close();
  EXPECT_EQ(fileLines(dir.File("run.csv")),
            (std::vector<std::string>{"timestamp,node-id,custom1,custom2,custom3", "1.0,3,,,",
                                      "2.0,7,,,", "3.0,7,0.5,0.25,"}));
}

}  // namespace csv_log_writer_test
}  // namespace velmora
