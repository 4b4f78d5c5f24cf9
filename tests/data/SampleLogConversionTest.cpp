// A native log of real sample messages converted with the process's own
// decoding (no decoding set by the test): the samples, scaled by the node's
// accelerometer record, come back out of the CSV file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LogProcessingFixture.h"
#include "data/BinaryConverter.h"
#include "data/Utils.h"
#include "data/config/AccelConfig.h"
#include "io/logger/CSVLogReader.h"
#include "support/LogCapture.h"
#include "support/SampleMessages.h"
#include "support/SourceText.h"
#include "support/TempDir.h"

namespace velmora {
namespace sample_log_conversion_test {

constexpr uint32_t kNode = 1;
constexpr uint32_t kMessages = 30;
constexpr uint32_t kPerMessage = 4;

std::string narrow(const std::wstring& s) { return utils::wstr2str(s); }

// The records a node's log starts with: its identity (a known model, so its
// timing is known) and its configuration: a radio, global sampling and a
// legacy accelerometer on channel 0.
std::vector<std::vector<uint8_t>> nodeRecords(const AccelConfig& accel) {
  const DeviceInfo info(kNode, DeviceConnection::Serial,
                        test::versionReply(ServiceHardwareTypeID::Tarsyn3D),
                        test::serialReply(0xA1B2C3D4));
  VelmoraConfig set;
  set.AddConfig(test::radio(2000, 40));
  set.AddConfig(test::globalSampling(200));
  set.AddConfig(std::make_shared<AccelConfig>(accel));
  return {VmlogWriter::CreateDeviceInfoRecords(kNode, info, false),
          VmlogWriter::CreateConfigRecord(kNode, set, false)};
}

// Raw accelerometer words of sample k of message m.
int32_t rawX(uint32_t m, uint32_t k) { return static_cast<int32_t>(m * 10 + k) - 100; }
int32_t rawY(uint32_t m) { return static_cast<int32_t>(m) * 3; }

TEST(SampleLogConversion, CsvHoldsTheDecodedAndScaledSamples) {
  test::LogCapture quiet{-3};
  test::TempDir dir;
  test::ProgressRecorder progress;

  const AccelConfig accel;
  const double factor = accel.GetRangeFactor();
  std::vector<std::vector<uint8_t>> records = nodeRecords(accel);
  for (uint32_t m = 0; m < kMessages; ++m) {
    std::vector<std::vector<uint8_t>> samples;
    for (uint32_t k = 0; k < kPerMessage; ++k) {
      samples.push_back(test::words({rawX(m, k), rawY(m), 7}));
    }
    records.push_back(VmlogWriter::CreateMessageRecord(kNode, 40 * (m + 1), false,
                                                       test::sampleMessage({0}, samples)));
  }
  const std::wstring input = dir.File("node.vmlog");
  test::WriteLog(input, records);

  ConvertFileSettings settings;
  settings.validateFileSettings.validateHeader = true;
  settings.logWriterSettings = test::VmlogSettings(dir.File("out.csv"));
  settings.logWriterSettings.fileSettings.logFileType = LogFileType::CSV;
  std::wstring output;
  ASSERT_TRUE(BinaryConverter::GetConverter(input)->StartConvertFile(input, settings, output));
  const auto reports = progress.WaitForEnd(input);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().text, L"Finished.");
  BinaryConverter::RemoveAll();

  const std::string script = R"(import json, sys
import pandas as pd
frame = pd.read_csv(sys.argv[1], comment='#', encoding='utf-8')
print(json.dumps({c: frame[c].tolist() for c in ('timestamp', 'ax', 'ay', 'az')}))
)";
  test::WriteFileBytes(dir.File("read.py"), std::vector<uint8_t>(script.begin(), script.end()));
  int status = -1;
  const auto text = test::RunCommand(
      "/usr/bin/python3 '" + narrow(dir.File("read.py")) + "' '" + narrow(output) + "' 2>&1",
      status);
  const std::string out(text.begin(), text.end());
  ASSERT_EQ(status, 0) << out;
  const auto result = nlohmann::json::parse(out);

  std::vector<double> ax, ay, az;
  for (uint32_t m = 0; m < kMessages; ++m) {
    for (uint32_t k = 0; k < kPerMessage; ++k) {
      ax.push_back(rawX(m, k) * factor);
      ay.push_back(rawY(m) * factor);
      az.push_back(7 * factor);
    }
  }
  const auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i) {
      if (std::abs(got[i] - want[i]) > 1e-4) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(result["ax"].get<std::vector<double>>(), ax)) << out;
  EXPECT_TRUE(near(result["ay"].get<std::vector<double>>(), ay)) << out;
  EXPECT_TRUE(near(result["az"].get<std::vector<double>>(), az)) << out;
  // Timed: within a message one sampling period (1/200 s) apart.
  const auto times = result["timestamp"].get<std::vector<double>>();
  ASSERT_EQ(times.size(), ax.size());
  for (size_t i = 1; i < times.size(); ++i) {
    if (i % kPerMessage != 0) {
      EXPECT_NEAR(times[i] - times[i - 1], 0.005, 1e-4) << i;
    }
  }
}

// The recording behind the kept texts: three samples per message whose raw
// words run over the sizes where the printed form changes: from one digit to
// six and beyond, both signs, zero.
std::vector<std::vector<uint8_t>> keptRecording() {
  std::vector<std::vector<uint8_t>> records = nodeRecords(AccelConfig());
  const int32_t words[] = {0, 1, -1, 7, 99, -100, 1234, -16384, 32767, -32768, 123456, -7654321};
  uint32_t sn = 0;
  for (const int32_t x : words) {
    for (const int32_t y : words) {
      std::vector<std::vector<uint8_t>> samples;
      for (const int32_t z : {x, -y, x / 3 + y}) samples.push_back(test::words({x, y, z}));
      sn += 7;
      records.push_back(
          VmlogWriter::CreateMessageRecord(kNode, sn, false, test::sampleMessage({0}, samples)));
    }
  }
  return records;
}

// Converts a native log to a CSV file named `target`, the CSV settings as
// `configure` leaves them; `output` gets the written file's name.
void convertToCsv(const std::wstring& input, const std::wstring& target,
                  const std::function<void(LogWriterCSVSettings&)>& configure,
                  std::wstring& output) {
  test::ProgressRecorder progress;
  ConvertFileSettings settings;
  settings.validateFileSettings.validateHeader = true;
  settings.logWriterSettings = test::VmlogSettings(target);
  settings.logWriterSettings.fileSettings.logFileType = LogFileType::CSV;
  configure(settings.logWriterSettings.csvSettings);
  ASSERT_TRUE(BinaryConverter::GetConverter(input)->StartConvertFile(input, settings, output));
  const auto reports = progress.WaitForEnd(input);
  BinaryConverter::RemoveAll();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().text, L"Finished.");
}

// A recording's CSV text, byte for byte, against the files kept beside this
// test: the rows' digits (times, six-digit readings of every size, signs)
// must not move when the writer's number printing or the reading of the
// log changes. The raw words run over the sizes where the printed form
// changes: from one digit to six and beyond, both signs, zero; gaps in the
// sample numbers leave lost samples, filled in where the settings say so.
TEST(SampleLogConversion, CsvMatchesTheKeptText) {
  test::LogCapture quiet{-3};

  const std::vector<std::vector<uint8_t>> records = keptRecording();

  const struct {
    const char* kept;
    bool interpolate;
    bool usePrevious;
    bool withInfo;
  } cases[] = {
      {"accelerometer-node.csv", false, false, true},
      // Filled rows and earlier values carried into empty cells, the
      // legend alone above the rows.
      {"accelerometer-node-previous.csv", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    test::TempDir dir;
    const std::wstring input = dir.File("node.vmlog");
    test::WriteLog(input, records);
    std::wstring output;
    ASSERT_NO_FATAL_FAILURE(convertToCsv(
        input, dir.File("out.csv"),
        [&](LogWriterCSVSettings& csv) {
          csv.interpolateMissingSample = c.interpolate;
          csv.usePrevious = c.usePrevious;
          if (!c.withInfo) csv.includeInfo = 0;
        },
        output));

    // The first lines name the program's build and the input's path: all
    // else is kept.
    const std::vector<uint8_t> written = test::ReadFileBytes(output);
    std::string text;
    for (size_t at = 0; at < written.size();) {
      size_t end = at;
      while (end < written.size() && written[end] != '\n') ++end;
      const std::string line(
          written.begin() + static_cast<std::ptrdiff_t>(at),
          written.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, written.size())));
      if (line.rfind("# Created with ", 0) != 0 && line.rfind("# Converted from ", 0) != 0) {
        text += line;
      }
      at = end + 1;
    }
    const std::string kept = test::SourceFileText(std::string("tests/data/golden/") + c.kept);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(text, kept);
  }
}

// The info option decides only which comment lines open the file: the rows
// under the legend are the same text whatever it is, and pandas and this
// system's row parsing take the same values from every file.
TEST(SampleLogConversion, InfoOptionLeavesTheRowsAlone) {
  test::LogCapture quiet{-3};
  test::TempDir dir;
  const std::wstring input = dir.File("node.vmlog");
  test::WriteLog(input, keptRecording());
  const std::string script = R"(import json, sys
import pandas as pd
frame = pd.read_csv(sys.argv[1], comment='#', encoding='utf-8')
print(json.dumps({'columns': list(frame.columns), 'rows': len(frame),
                  'values': frame.to_json(orient='values', double_precision=15)}))
)";
  test::WriteFileBytes(dir.File("read.py"), std::vector<uint8_t>(script.begin(), script.end()));

  struct Read {
    size_t comments = 0;
    std::string rows;                 // every line that is not a comment
    nlohmann::json pandas;            // the frame pandas makes of the file
    std::vector<std::string> parsed;  // node and values of each parsed row
  };
  const auto read = [&](const std::wstring& path, uint32_t defaultNode, Read& got) {
    const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    LogColumns columns;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind('#', 0) == 0) {
        ++got.comments;
        continue;
      }
      got.rows += line + "\n";
      if (CSVLogReader::parseCSVHeader(line, columns)) continue;
      Sample sample;
      if (const uint32_t node = CSVLogReader::parseCSVLine(line, sample, columns, defaultNode)) {
        std::ostringstream row;
        row << std::setprecision(17) << node << ' ' << sample.timestamp << ' '
            << sample.accelerometer.x << ' ' << sample.accelerometer.y << ' '
            << sample.accelerometer.z << ' ' << sample.quaternion.w;
        got.parsed.push_back(row.str());
      }
    }
    int status = -1;
    const auto text = test::RunCommand(
        "/usr/bin/python3 '" + narrow(dir.File("read.py")) + "' '" + narrow(path) + "' 2>&1",
        status);
    const std::string out(text.begin(), text.end());
    ASSERT_EQ(status, 0) << out;
    got.pandas = nlohmann::json::parse(out);
  };

  // Without the node-id column the row parser gives every row the
  // recording's node.
  for (const bool nodeColumn : {true, false}) {
    const struct {
      const char* name;
      uint32_t includeInfo;
    } cases[] = {{"info-2.csv", 2}, {"info-1.csv", 1}, {"info-0.csv", 0}};
    Read reference;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (nodeColumn ? " with node-id" : " without node-id"));
      std::wstring output;
      ASSERT_NO_FATAL_FAILURE(convertToCsv(
          input, dir.File(std::string(nodeColumn ? "node-" : "") + c.name),
          [&](LogWriterCSVSettings& csv) {
            csv.includeInfo = c.includeInfo;
            csv.columns.nodeID = nodeColumn;
          },
          output));
      Read got;
      ASSERT_NO_FATAL_FAILURE(read(output, nodeColumn ? 0 : kNode, got));
      EXPECT_EQ(got.comments != 0, c.includeInfo != 0) << got.comments;
      if (c.includeInfo == 2) {
        // The default settings: every sample of the recording is a row.
        EXPECT_EQ(got.pandas["columns"][0], "timestamp");
        EXPECT_EQ(got.pandas["columns"].size(), nodeColumn ? 22u : 21u);
        EXPECT_EQ(got.pandas["rows"], 12 * 12 * 3);
        if (!nodeColumn) {
          EXPECT_EQ(got.parsed.size(), 12u * 12u * 3u);
        }
        reference = std::move(got);
        continue;
      }
      EXPECT_EQ(got.rows, reference.rows);
      EXPECT_EQ(got.pandas, reference.pandas);
      EXPECT_EQ(got.parsed, reference.parsed);
    }
  }
}

}  // namespace sample_log_conversion_test
}  // namespace velmora
