// The MAT log writer: the files it writes in versions 5 and 7.3, compressed
// and not, read back through matio and checked against SciPy's loadmat
// (version 5) and h5py (7.3); its three ways of sizing matrices (live with a
// sample count, live growing, conversion in two runs); its memory limit; and
// how its failures end.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <limits>
#include <sstream>
#include <thread>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "io/logger/DecompressedReader.h"
#include "io/logger/FileExists.h"
#include "io/logger/MATLogWriter.h"
#include "io/logger/MatFileReader.h"
#include "support/LogCapture.h"
#include "support/SourceText.h"
#include "support/TempDir.h"

namespace velmora {
namespace mat_log_writer_test {

using test::DumpWithIndependentReader;
using test::LogCapture;
using test::MatFileReader;
using test::TempDir;

const std::wstring kSource = L"COM7";

// A source whose nodes the test lays out: configuration, identity and the
// custom channel layouts per serial number.
class FakeSource : public LogContext {
public:
  struct Node {
    VelmoraConfig config;
    DeviceInfo info;
  };
  std::map<uint32_t, Node> nodes;
  std::map<uint64_t, std::map<uint32_t, Channel>> custom;

  std::vector<uint32_t> NodeIDs() const override {
    std::vector<uint32_t> ids;
    for (const auto& [id, n] : nodes) ids.push_back(id);
    return ids;
  }
  VelmoraConfig Configuration(uint32_t node) const override {
    const auto it = nodes.find(node);
    return it == nodes.end() ? VelmoraConfig() : it->second.config;
  }
  DeviceInfo Device(uint32_t node) const override {
    const auto it = nodes.find(node);
    return it == nodes.end() ? DeviceInfo() : it->second.info;
  }
  std::map<uint32_t, Channel> CustomChannels(uint64_t serialNr) const override {
    const auto it = custom.find(serialNr);
    return it == custom.end() ? std::map<uint32_t, Channel>{} : it->second;
  }
};

DeviceInfo identity(uint32_t number, bool gateway = false) {
  DeviceInfo info;
  info.serialNr = DeviceInfo::ToSerialNr(
      gateway ? ServiceHardwareTypeID::TarsynGateway : ServiceHardwareTypeID::TarsynMini, number);
  return info;
}

// A configuration set with the global sampling rate and, with gpsMod, the
// GNSS receiver's settings.
VelmoraConfig rateConfig(uint16_t freq, uint32_t gpsMod = 0) {
  VelmoraConfig c;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = freq;
  c.AddConfig(global);
  if (gpsMod != 0) {
    auto gps = std::make_shared<GPSConfiguration>();
    gps->mod = gpsMod;
    auto axis = std::make_shared<OtherAxisConfig>(2, 1, 0);
    axis->specificSensorSettings = gps;
    auto block = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
    block->axisConfigs.push_back(axis);
    c.AddConfig(block);
  }
  return c;
}

std::shared_ptr<FakeSource> twoNodeSource() {
  auto source = std::make_shared<FakeSource>();
  source->nodes[3] = {rateConfig(100), identity(3)};
  source->nodes[7] = {rateConfig(50), identity(7)};
  return source;
}

LogWriterSettings matSettings(const std::wstring& file, uint32_t version, bool compression,
                              uint64_t sampleCount) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = file;
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  s.matSettings.matVersion = version;
  s.matSettings.matCompression = compression;
  s.matSettings.sampleCount = sampleCount;
  s.sourceInfo.createDate = 1700000000;
  s.sourceInfo.description = L"Messung \u00b5 \u20ac";
  s.sourceInfo.versionInfo = L"Velmora Studio v3";
  s.sourceInfo.originalFilename = L"";
  return s;
}

// A motion sample whose values tell its node and position: timestamp
// node + i / 100, accelerometer i, i + 0.5, -i and so on.
Sample motion(uint32_t node, uint32_t i) {
  Sample s;
  s.SetTimestamp(node + i / 100.0, true);
  s.SetLostSamples(i % 3);
  s.SetAccelerometer(i, i + 0.5, -static_cast<double>(i));
  s.SetCompass(0.25 * i, 1, 2);
  s.SetGyroscope(3, 4, 5 + i);
  s.SetRssi(-40.0 - i % 10);
  s.SetRtc(1700000000u + i);
  s.SetQuaternion(Quaternion(1, 0, 0, 0));
  s.SetAdcValue(1, 0.5 * i);
  s.SetAdcValue(2, 1.5);
  s.SetAdcValue(3, 2.5);
  s.SetAdcValue(4, 3.5);
  return s;
}

void feed(MATLogWriter& writer, uint32_t node, uint32_t count, uint32_t start = 0) {
  for (uint32_t i = start; i < start + count; ++i) writer.ReceivedSample(node, motion(node, i));
}

// Nodes 3 and 7 in turn, `perRound` samples each in each of `rounds`
// rounds, the writer told after each node's samples how far through an input
// of 100 bytes a round it is, as a conversion's one run is told; node 7
// sends only in the first `roundsOf7` rounds.
void feedTellingInput(MATLogWriter& w, uint32_t rounds, uint32_t perRound, uint32_t roundsOf7) {
  const uint64_t total = 5 + 100 * static_cast<uint64_t>(rounds);
  for (uint32_t r = 0; r < rounds; ++r) {
    w.SetInputRead(5 + 100 * r + 50, total);
    feed(w, 3, perRound, r * perRound);
    if (r < roundsOf7) {
      w.SetInputRead(5 + 100 * r + 100, total);
      feed(w, 7, perRound, r * perRound);
    }
  }
}

bool isNaN(double v) { return std::isnan(v); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

// The file as matio reads it equals the file as the independent reader reads
// it: every name, size, value and text.
void expectIndependentReaderAgrees(const std::wstring& path, int version) {
  MatFileReader mat(path);
  const auto ours = lines(mat.Dump());
  const auto theirs = lines(DumpWithIndependentReader(path, version));
  ASSERT_EQ(ours.size(), theirs.size()) << "independent reader:\n"
                                        << theirs.front().substr(0, 2000);
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i].substr(0, 400), theirs[i].substr(0, 400)) << "line " << i;
    ASSERT_EQ(ours[i], theirs[i]) << "line " << i;
  }
}

std::vector<uint16_t> utf16(const std::wstring& text) {
  std::vector<uint16_t> units;
  for (const wchar_t c : text) {
    const auto cp = static_cast<uint32_t>(c);
    if (cp >= 0x10000) {
      units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  return units;
}

std::vector<double> seq(double from, double to) {
  std::vector<double> v;
  for (double x = from; x <= to; ++x) v.push_back(x);
  return v;
}

struct FileKind {
  uint32_t version;
  bool compression;
  int readerVersion;
  const char* header;
};

const FileKind kFileKinds[] = {
    {6, false, 5, "MATLAB 5.0 MAT-file, Created with "},
    {6, true, 5, "MATLAB 5.0 MAT-file, Created with "},
    {7, false, 7, "MATLAB 7.3 MAT-file, Created with "},
    {7, true, 7, "MATLAB 7.3 MAT-file, Created with "},
};

// Live recording, default columns, sampleCount 1000, nodes 3 and 7 each with
// one configuration before their first sample.
TEST(MATLogWriterFile, WorkedExampleInEveryFileKind) {
  for (const FileKind& kind : kFileKinds) {
    SCOPED_TRACE("version " + std::to_string(kind.version) + " compression " +
                 std::to_string(kind.compression));
    TempDir dir;
    const std::wstring file = dir.File("live.mat");
    auto source = twoNodeSource();
    {
      MATLogWriter writer(matSettings(file, kind.version, kind.compression, 1000), kSource, source);
      writer.ReceivedConfig(3, source->nodes[3].config);
      writer.ReceivedConfig(7, source->nodes[7].config);
      feed(writer, 3, 40);
      feed(writer, 7, 25);
      writer.Close();
    }
    MatFileReader mat(file);
    EXPECT_EQ(mat.Version(), kind.readerVersion);
    EXPECT_EQ(mat.Header().rfind(kind.header, 0), 0u) << mat.Header();
    EXPECT_NE(mat.Header().find(", libmatio 1.5.23, on 20"), std::string::npos) << mat.Header();
    EXPECT_EQ(mat.Name(), "velmora");
    EXPECT_EQ(mat.FieldNames("velmora"),
              (std::vector<std::string>{"node_3", "node_7", "sourceInfo"}));
    EXPECT_EQ(
        mat.FieldNames("velmora.node_3"),
        (std::vector<std::string>{"columns", "fields", "data", "samplingRate", "configurations"}));
    const std::vector<std::string> columns{
        "timestamp", "nodeID", "lostSamples", "ax",   "ay",   "az",  "cx",    "cy",
        "cz",        "gx",     "gy",          "gz",   "rssi", "rtc", "quat1", "quat2",
        "quat3",     "quat4",  "adc1",        "adc2", "adc3", "adc4"};
    EXPECT_EQ(mat.FieldNames("velmora.node_3.columns"), columns);
    for (size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(mat.Scalar("velmora.node_3.columns." + columns[i]), i + 1.0) << columns[i];
    }
    EXPECT_EQ(mat.FieldNames("velmora.node_3.fields"),
              (std::vector<std::string>{"time", "accel", "compass", "gyro", "quat", "adc"}));
    EXPECT_EQ(mat.Doubles("velmora.node_3.fields.time"), std::vector<double>{1});
    EXPECT_EQ(mat.Doubles("velmora.node_3.fields.accel"), seq(4, 6));
    EXPECT_EQ(mat.Doubles("velmora.node_3.fields.compass"), seq(7, 9));
    EXPECT_EQ(mat.Doubles("velmora.node_3.fields.gyro"), seq(10, 12));
    EXPECT_EQ(mat.Doubles("velmora.node_3.fields.quat"), seq(15, 18));
    EXPECT_EQ(mat.Doubles("velmora.node_3.fields.adc"), seq(19, 22));

    EXPECT_EQ(mat.Dims("velmora.node_3.data"), (std::vector<size_t>{1000, 22}));
    EXPECT_EQ(mat.Dims("velmora.node_7.data"), (std::vector<size_t>{1000, 22}));
    const std::vector<double> row5 = mat.Row("velmora.node_3.data", 5);
    const std::vector<double> expected5{
        3 + 5 / 100.0, 3,          2, 5, 5.5, -5, 1.25, 1,   2,   3,  4, 10,
        -45,           1700000005, 1, 0, 0,   0,  2.5,  1.5, 2.5, 3.5};
    EXPECT_EQ(row5, expected5);
    EXPECT_EQ(mat.Row("velmora.node_7.data", 24)[0], 7 + 24 / 100.0);
    // Rows never filled stay NaN in every column.
    for (const double v : mat.Row("velmora.node_3.data", 40)) EXPECT_TRUE(isNaN(v));
    for (const double v : mat.Row("velmora.node_7.data", 999)) EXPECT_TRUE(isNaN(v));

    EXPECT_EQ(mat.Scalar("velmora.node_3.samplingRate"), 100);
    EXPECT_EQ(mat.Scalar("velmora.node_7.samplingRate"), 50);
    EXPECT_EQ(mat.Dims("velmora.node_3.configurations"), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(mat.Scalar("velmora.node_3.configurations.index"), 0);
    EXPECT_EQ(mat.Chars("velmora.node_3.configurations.config"),
              utf16(source->nodes[3].config.ToString()));

    EXPECT_EQ(mat.Scalar("velmora.sourceInfo.createDate"), 1700000000);
    EXPECT_EQ(mat.Chars("velmora.sourceInfo.description"), utf16(L"Messung \u00b5 \u20ac"));
    EXPECT_EQ(mat.Text("velmora.sourceInfo.versionInfo"), "Velmora Studio v3");
    EXPECT_EQ(mat.Dims("velmora.sourceInfo.originalFilename"), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(mat.ClassName("velmora.sourceInfo.originalFilename"), "char");

    expectIndependentReaderAgrees(file, kind.readerVersion);
  }
}

// A conversion: run 0 counts, run 1 fills matrices of exactly that size. A
// configuration after 250 rows applies from row 251 on.
TEST(MATLogWriterFile, ConversionSizesEachNodeToItsSamples) {
  for (const uint32_t version : {5u, 7u}) {
    SCOPED_TRACE(version);
    TempDir dir;
    const std::wstring file = dir.File("converted.mat");
    auto source = twoNodeSource();
    const VelmoraConfig later = rateConfig(400);
    {
      MATLogWriter writer(matSettings(file, version, true, 0), kSource, source);
      for (int run = 0; run < 2; ++run) {
        writer.SetInputIndex(run);
        feed(writer, 3, 250);
        writer.ReceivedConfig(3, later);
        feed(writer, 3, 750, 250);
        feed(writer, 7, 500);
        Sample invalid = motion(7, 9999);
        invalid.timeValid = false;
        writer.ReceivedSample(7, invalid);  // never a row
      }
      EXPECT_EQ(writer.GetNodeData().at(3).rows, 1000u);
      EXPECT_EQ(writer.GetNodeData().at(3).count, 1000u);
      EXPECT_EQ(writer.GetNodeData().at(7).rows, 500u);
      EXPECT_EQ(writer.GetNodeData().at(7).count, 500u);
      writer.Close();
    }
    MatFileReader mat(file);
    EXPECT_EQ(mat.Dims("velmora.node_3.data"), (std::vector<size_t>{1000, 22}));
    EXPECT_EQ(mat.Dims("velmora.node_7.data"), (std::vector<size_t>{500, 22}));
    EXPECT_EQ(mat.Row("velmora.node_3.data", 999)[0], 3 + 999 / 100.0);
    EXPECT_EQ(mat.Row("velmora.node_7.data", 499)[3], 499);
    for (const double v : mat.Doubles("velmora.node_3.data")) ASSERT_FALSE(isNaN(v));
    // The first configuration (looked up at the first row) and the later one.
    EXPECT_EQ(mat.Dims("velmora.node_3.configurations"), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(mat.Scalar("velmora.node_3.configurations(1).index"), 0);
    EXPECT_EQ(mat.Scalar("velmora.node_3.configurations(2).index"), 250);
    EXPECT_EQ(mat.Chars("velmora.node_3.configurations(2).config"), utf16(later.ToString()));
    // The rate stays the first configuration's.
    EXPECT_EQ(mat.Scalar("velmora.node_3.samplingRate"), 100);
    expectIndependentReaderAgrees(file, version == 7 ? 7 : 5);
  }
}

// A writing run that ends before the rows counted (a stopped conversion):
// the rows it reached hold their values, the rest of every matrix reads NaN.
TEST(MATLogWriterFile, AWritingRunThatStopsShortLeavesTheRestNaN) {
  const struct {
    const char* name;
    uint32_t version;
    uint32_t counted;
    uint32_t written;
  } cases[] = {
      {"version 5", 5, 40, 25},
      {"version 7.3", 7, 40, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::wstring file = dir.File("short.mat");
    LogWriterSettings settings = matSettings(file, c.version, false, 0);
    settings.matSettings.columns.gps = true;
    settings.matSettings.columns.statusRaw = true;
    const auto sample = [](uint32_t i) {
      Sample s = motion(3, i);
      s.gps = std::make_shared<GPSsample>();
      s.gps->SetValid(true, true);
      s.SetStatusValue(0, StatusValue{1, 3.7, 3700 + i});
      return s;
    };
    {
      MATLogWriter writer(settings, kSource, twoNodeSource());
      writer.SetInputIndex(0);
      for (uint32_t i = 0; i < c.counted; ++i) writer.ReceivedSample(3, sample(i));
      writer.SetInputIndex(1);
      for (uint32_t i = 0; i < c.written; ++i) writer.ReceivedSample(3, sample(i));
      writer.Close();
    }
    MatFileReader mat(file);
    const struct {
      const char* matrix;
      size_t columns;
      size_t valueColumn;  // a column every written row fills
      double (*value)(uint32_t row);
    } matrices[] = {
        {"velmora.node_3.data", 22, 3, [](uint32_t row) { return static_cast<double>(row); }},
        {"velmora.node_3.gps_data", 21, 2, [](uint32_t) { return 1.0; }},
        {"velmora.node_3.status_data", 9, 1, [](uint32_t row) { return 3700.0 + row; }},
    };
    for (const auto& m : matrices) {
      SCOPED_TRACE(m.matrix);
      ASSERT_EQ(mat.Dims(m.matrix), (std::vector<size_t>{c.counted, m.columns}));
      // Column by column, as stored.
      const std::vector<double> cells = mat.Doubles(m.matrix);
      const auto cell = [&](uint32_t row, size_t column) {
        return cells[column * c.counted + row];
      };
      for (uint32_t r = 0; r < c.written; ++r) {
        ASSERT_EQ(cell(r, 0), 3 + r / 100.0) << r;
        ASSERT_EQ(cell(r, m.valueColumn), m.value(r)) << r;
      }
      for (uint32_t r = c.written; r < c.counted; ++r) {
        for (size_t column = 0; column < m.columns; ++column) {
          ASSERT_TRUE(isNaN(cell(r, column))) << "row " << r << " column " << column;
        }
      }
    }
    expectIndependentReaderAgrees(file, c.version == 7 ? 7 : 5);
  }
}

// A conversion in one run writes the file two runs write, from the header
// text on (which holds the time of writing): what it grows and trims is what
// the counting run sizes. Where the grown matrices would pass the memory
// limit, the one run turns into the counting run and asks for the writing
// run, and the file again is the two runs'.
TEST(MATLogWriterFile, OneRunWritesWhatTwoRunsWrite) {
  struct Case {
    const char* name;
    void (*feed)(MATLogWriter&);
    uint64_t memoryLimit;  // 0: the default
    bool writingRunAskedFor;
  };
  const Case cases[] = {
      {"two nodes, a configuration after 250 rows, an invalid sample",
       [](MATLogWriter& w) {
         feed(w, 3, 250);
         w.ReceivedConfig(3, rateConfig(400));
         feed(w, 3, 750, 250);
         feed(w, 7, 500);
         Sample invalid = motion(7, 9999);
         invalid.timeValid = false;
         w.ReceivedSample(7, invalid);
       },
       0, false},
      {"the first sample lacks the columns, GNSS and status of later ones",
       [](MATLogWriter& w) {
         Sample plain;
         plain.SetTimestamp(0.5, true);
         w.ReceivedSample(3, plain);
         for (uint32_t i = 0; i < 300; ++i) {
           Sample s = motion(3, i);
           if (i % 3 == 0) {
             s.gps = std::make_shared<GPSsample>();
             s.gps->SetValid(true, i % 2 == 0);
           }
           if (i % 5 == 0) s.SetStatusValue(2, StatusValue{1, 20.5, 205});
           w.ReceivedSample(3, s);
         }
       },
       0, false},
      {"no row: invalid samples and a configuration",
       [](MATLogWriter& w) {
         Sample invalid = motion(3, 1);
         invalid.timeValid = false;
         w.ReceivedSample(3, invalid);
         w.ReceivedConfig(7, rateConfig(10));
       },
       0, false},
      {"rows beyond the memory limit",
       [](MATLogWriter& w) {
         feed(w, 3, 150);
         feed(w, 7, 40);
         w.ReceivedConfig(3, rateConfig(400));
         feed(w, 3, 100, 150);
       },
       200 * 22 * 8, true},
      {"told the input read: two nodes in turn",
       [](MATLogWriter& w) { feedTellingInput(w, 110, 10, 110); }, 0, false},
      {"told the input read: a node whose rows all come early",
       [](MATLogWriter& w) { feedTellingInput(w, 110, 10, 30); }, 0, false},
      {"told the input read, the rows beyond the memory limit",
       [](MATLogWriter& w) { feedTellingInput(w, 110, 10, 110); }, 1500 * 22 * 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    LogWriterSettings settings = matSettings(L"", 5, false, 0);
    settings.matSettings.columns.gps = true;
    settings.matSettings.columns.statusRaw = true;
    const auto write = [&](const std::wstring& file, bool oneRun) {
      settings.fileSettings.logfile = file;
      MATLogWriter writer(settings, kSource, twoNodeSource());
      if (c.memoryLimit != 0) writer.SetMemoryLimit(c.memoryLimit);
      writer.SetInputIndex(oneRun ? MATLogWriter::kOnlyRun : 0);
      c.feed(writer);
      if (oneRun) {
        EXPECT_EQ(writer.NeedsWritingRun(), c.writingRunAskedFor);
        if (!writer.NeedsWritingRun()) {
          writer.Close();
          return;
        }
      }
      writer.SetInputIndex(1);
      c.feed(writer);
      writer.Close();
    };
    // Both under one name, so their log lines name the same file.
    const std::wstring file = dir.File("out.mat");
    std::vector<std::string> twoRunsLines;
    std::vector<std::string> oneRunLines;
    {
      LogCapture log(0);
      write(file, false);
      twoRunsLines = log.Messages();
    }
    std::filesystem::rename(utils::wstr2str(file), utils::wstr2str(dir.File("two.mat")));
    {
      LogCapture log(0);
      write(file, true);
      oneRunLines = log.Messages();
    }
    // The same lines (a dropped-rows line where the limit cuts).
    EXPECT_EQ(oneRunLines, twoRunsLines);
    if (c.writingRunAskedFor) {
      EXPECT_FALSE(twoRunsLines.empty()) << "the limit cuts rows";
    }
    const std::vector<uint8_t> two = test::ReadFileBytes(dir.File("two.mat"));
    const std::vector<uint8_t> one = test::ReadFileBytes(file);
    constexpr size_t kHeaderText = 116;
    ASSERT_GT(two.size(), kHeaderText);
    ASSERT_EQ(one.size(), two.size());
    EXPECT_TRUE(std::equal(one.begin() + kHeaderText, one.end(), two.begin() + kHeaderText));
  }
}

// Samples handed over in batches fill the rows that the same samples one by
// one fill, and each row holds its sample: batches of one to thirteen
// samples with invalid ones among them, two nodes in turn, in a one run
// (whose matrices run full within a batch and grow) and in a counting and a
// writing run.
TEST(MATLogWriterFile, BatchesWriteWhatSingleSamplesWrite) {
  std::vector<std::pair<uint32_t, std::vector<Sample>>> batches;
  std::map<uint32_t, std::vector<uint32_t>> validRows;  // each node's sample numbers
  std::map<uint32_t, uint32_t> next;
  for (uint32_t b = 0; b < 120; ++b) {
    const uint32_t node = b % 3 == 2 ? 7 : 3;
    std::vector<Sample> samples;
    for (uint32_t k = 0; k < 1 + (b * 7) % 13; ++k) {
      const uint32_t i = next[node]++;
      Sample s = motion(node, i);
      if (i % 5 == 4) {
        s.timeValid = false;
      } else {
        validRows[node].push_back(i);
      }
      samples.push_back(s);
    }
    batches.emplace_back(node, std::move(samples));
  }
  TempDir dir;
  for (const bool oneRun : {true, false}) {
    SCOPED_TRACE(oneRun ? "one run" : "two runs");
    const auto write = [&](const std::wstring& file, bool batched) {
      MATLogWriter writer(matSettings(file, 5, false, 0), kSource, twoNodeSource());
      for (const uint32_t run : {0, 1}) {
        if (oneRun && run == 1) break;
        writer.SetInputIndex(oneRun ? MATLogWriter::kOnlyRun : run);
        for (const auto& [node, samples] : batches) {
          if (batched) {
            writer.ReceivedSamples(node, samples);
          } else {
            for (const Sample& s : samples) writer.ReceivedSample(node, s);
          }
        }
      }
      EXPECT_FALSE(writer.NeedsWritingRun());
      writer.Close();
    };
    write(dir.File("single.mat"), false);
    write(dir.File("batched.mat"), true);
    MatFileReader mat(dir.File("batched.mat"));
    for (const auto& [node, rows] : validRows) {
      const std::string matrix = "velmora.node_" + std::to_string(node) + ".data";
      SCOPED_TRACE(matrix);
      ASSERT_EQ(mat.Dims(matrix), (std::vector<size_t>{rows.size(), 22}));
      const std::vector<double> cells = mat.Doubles(matrix);
      for (size_t r = 0; r < rows.size(); ++r) {
        const Sample want = motion(node, rows[r]);
        ASSERT_EQ(cells[r], want.timestamp) << "row " << r;
        ASSERT_EQ(cells[rows.size() + r], node) << "row " << r;  // node ID
        ASSERT_EQ(cells[3 * rows.size() + r], want.accelerometer.x) << "row " << r;
        ASSERT_EQ(cells[18 * rows.size() + r], want.adc.at(1)) << "row " << r;  // adc1
      }
    }
    const std::vector<uint8_t> single = test::ReadFileBytes(dir.File("single.mat"));
    const std::vector<uint8_t> batched = test::ReadFileBytes(dir.File("batched.mat"));
    constexpr size_t kHeaderText = 116;  // holds the time of writing
    ASSERT_GT(single.size(), kHeaderText);
    ASSERT_EQ(batched.size(), single.size());
    EXPECT_TRUE(
        std::equal(batched.begin() + kHeaderText, batched.end(), single.begin() + kHeaderText));
  }
}

// Each node's rows go into its own matrices whatever its number and
// whenever its first sample comes: nodes numbered inside and outside the
// range found without a search, their first samples in an order that moves
// the entries made before, each node's ID in every one of its rows.
TEST(MATLogWriterFile, EveryNodeNumberFillsItsOwnMatrices) {
  const uint32_t nodes[] = {5000, 1023, 2, 1024, 700, 0, 1};
  constexpr size_t kNodes = std::size(nodes);
  constexpr uint32_t kRounds = 9;
  constexpr uint32_t kBatch = 4;
  auto source = std::make_shared<FakeSource>();
  for (const uint32_t n : nodes) source->nodes[n] = {rateConfig(100), identity(n + 10)};
  MATLogWriter writer(matSettings(L"", 5, false, 0), kSource, source);
  writer.SetInputIndex(MATLogWriter::kOnlyRun);
  // Node k joins in round k and then sends a batch in every round.
  for (uint32_t round = 0; round < kRounds; ++round) {
    for (size_t k = 0; k < kNodes && k <= round; ++k) {
      std::vector<Sample> batch;
      for (uint32_t i = 0; i < kBatch; ++i) {
        batch.push_back(motion(nodes[k], (round - static_cast<uint32_t>(k)) * kBatch + i));
      }
      writer.ReceivedSamples(nodes[k], batch);
    }
  }
  ASSERT_EQ(writer.GetNodeData().size(), kNodes);
  for (size_t k = 0; k < kNodes; ++k) {
    SCOPED_TRACE(nodes[k]);
    const SampleMatrix& m = writer.GetNodeData().at(nodes[k]);
    ASSERT_EQ(m.count, (kRounds - k) * kBatch);
    for (uint64_t r = 0; r < m.count; ++r) {
      const Sample want = motion(nodes[k], static_cast<uint32_t>(r));
      ASSERT_EQ(m.data[r], want.timestamp) << "row " << r;
      ASSERT_EQ(m.data[m.rows + r], nodes[k] + 10) << "row " << r;  // node ID
      ASSERT_EQ(m.data[3 * m.rows + r], want.accelerometer.x) << "row " << r;
    }
  }
}

// A one run told how much of its input it has read grows each matrix
// close to the rows its node has over the whole input at its rate so far,
// where doubling would hold up to twice them, and keeps every row: a node
// sending throughout gets little more than its rows, one whose rows all
// came early no more than its early rate would have given.
TEST(MATLogWriterFile, OneRunToldTheInputReadGrowsCloseToTheRows) {
  constexpr uint32_t kRounds = 110;
  constexpr uint32_t kPerRound = 10;
  constexpr double kThroughout = kRounds * kPerRound;
  for (const uint32_t roundsOf7 : {kRounds, 30u}) {
    SCOPED_TRACE(roundsOf7);
    MATLogWriter writer(matSettings(L"", 5, false, 0), kSource, twoNodeSource());
    writer.SetInputIndex(MATLogWriter::kOnlyRun);
    feedTellingInput(writer, kRounds, kPerRound, roundsOf7);
    const SampleMatrix& three = writer.GetNodeData().at(3);
    const SampleMatrix& seven = writer.GetNodeData().at(7);
    ASSERT_EQ(three.count, kThroughout);
    ASSERT_EQ(seven.count, kPerRound * roundsOf7);
    // Doubling from 256 rows would hold 2048.
    EXPECT_LE(static_cast<double>(three.rows), 1.15 * kThroughout);
    EXPECT_LE(static_cast<double>(seven.rows), 1.15 * kThroughout);
    for (const SampleMatrix* m : {&three, &seven}) {
      for (uint64_t r = 0; r < m->count; ++r) {
        ASSERT_EQ(m->data[r], (m == &three ? 3 : 7) + r / 100.0) << "row " << r;  // timestamps
      }
    }
    EXPECT_FALSE(writer.NeedsWritingRun());
  }
}

// A one run without any sample names no file; one that ends as a counting
// run (stopped) keeps none.
TEST(MATLogWriterFile, AOneRunLeftACountingRunKeepsNoFile) {
  TempDir dir;
  const std::wstring file = dir.File("stopped.mat");
  {
    MATLogWriter writer(matSettings(file, 5, false, 0), kSource, twoNodeSource());
    writer.SetInputIndex(MATLogWriter::kOnlyRun);
    feed(writer, 3, 10);
    EXPECT_TRUE(fileExists(file));
    EXPECT_FALSE(writer.NeedsWritingRun());
    writer.SetInputIndex(0);
    writer.Close();
  }
  EXPECT_FALSE(fileExists(file));
}

struct LayoutCase {
  const char* name;
  void (*columns)(LogColumns&);
  void (*sample)(Sample&);
  // Expected values by column name; every other column but "timestamp" NaN.
  std::vector<std::pair<std::string, double>> values;
  std::vector<std::string> groups;
};

void none(LogColumns& c) {
  c = LogColumns();
  c.nodeID = c.lostSamples = c.accelerometer = c.compass = c.gyroscope = c.rssi = c.rtc = false;
  c.quaternionEuler = 0;
  c.adc = 0;
}

// Which columns and groups each setting gives, and which cells a sample fills.
TEST(MATLogWriterColumns, LayoutCases) {
  const LayoutCase cases[] = {
      {"accelerometer absent keeps NaN, later columns in place",
       [](LogColumns& c) {
         none(c);
         c.accelerometer = c.gyroscope = true;
       },
       [](Sample& s) { s.SetGyroscope(1, 2, 3); },
       {{"gx", 1}, {"gy", 2}, {"gz", 3}},
       {"time", "accel", "gyro"}},
      {"adc 4 with channels 1 and 3",
       [](LogColumns& c) {
         none(c);
         c.adc = 4;
       },
       [](Sample& s) {
         s.SetAdcValue(1, 0.25);
         s.SetAdcValue(3, 0.75);
       },
       {{"adc1", 0.25}, {"adc3", 0.75}},
       {"time", "adc"}},
      {"custom 5: channel 10 (3 values) absent, channel 12 (2 values) present",
       [](LogColumns& c) {
         none(c);
         c.custom = 1;
       },
       [](Sample& s) {
         s.SetCustomValues(12, {8, 9});
       },
       {{"custom4", 8}, {"custom5", 9}},
       {"time"}},
      {"quaternion and Euler angles, status, seqNr, ima, io",
       [](LogColumns& c) {
         none(c);
         c.quaternionEuler = 3;
         c.status = true;
         c.seqNrSlotIndex = true;
         c.ima = 2;
         c.io = 2;
       },
       [](Sample& s) {
         s.SetSeqNrSlotIndex(11, 12, 13);
         s.SetQuaternion(Quaternion(1, 0, 0, 0));
         s.SetStatusValue(2, StatusValue{1, 36.5, 365});
         s.SetStatusValue(0, StatusValue{1, 3.7, 37});
         s.SetIma({0.5});
         s.SetIoValue(1, 1);
       },
       {{"seqNr", 11},
        {"slot", 12},
        {"index", 13},
        {"quat1", 1},
        {"quat2", 0},
        {"quat3", 0},
        {"quat4", 0},
        {"roll", 0},
        {"pitch", 0},
        {"yaw", 0},
        {"cpuTemp", 36.5},
        {"bat", 3.7},
        {"ima1", 0.5},
        {"io2", 1}},
       {"time", "quat", "euler", "status"}},
      {"high-g, pressure, temperature",
       [](LogColumns& c) {
         none(c);
         c.accelerometerHighG = c.pressure = c.temperature = true;
       },
       [](Sample& s) {
         s.SetAccelerometerHighG(100, 200, 300);
         s.SetPressure(1013.25);
         s.SetTemperature(21.5);
       },
       {{"axhg", 100}, {"ayhg", 200}, {"azhg", 300}, {"pressure", 1013.25}, {"temp", 21.5}},
       {"time", "accel_hg", "pressure"}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::wstring file = dir.File("layout.mat");
    auto source = std::make_shared<FakeSource>();
    source->nodes[3] = {rateConfig(100), identity(3)};
    source->custom[identity(3).serialNr] = {{10, Channel(16, 3)}, {12, Channel(16, 2)}};
    LogWriterSettings settings = matSettings(file, 5, false, 2);
    c.columns(settings.matSettings.columns);
    {
      MATLogWriter writer(settings, kSource, source);
      Sample s;
      s.SetTimestamp(0.5, true);
      c.sample(s);
      writer.ReceivedSample(3, s);
      writer.Close();
    }
    MatFileReader mat(file);
    const auto names = mat.FieldNames("velmora.node_3.columns");
    const auto row = mat.Row("velmora.node_3.data", 0);
    ASSERT_EQ(row.size(), names.size());
    EXPECT_EQ(row[0], 0.5);
    for (size_t i = 1; i < names.size(); ++i) {
      const auto it = std::find_if(c.values.begin(), c.values.end(),
                                   [&](const auto& v) { return v.first == names[i]; });
      if (it == c.values.end()) {
        EXPECT_TRUE(isNaN(row[i])) << names[i];
      } else {
        EXPECT_EQ(row[i], it->second) << names[i];
      }
    }
    for (const auto& [name, value] : c.values) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    EXPECT_EQ(mat.FieldNames("velmora.node_3.fields"), c.groups);
    // Every group lists the column numbers of its columns.
    for (const std::string& group : c.groups) {
      for (const double index : mat.Doubles("velmora.node_3.fields." + group)) {
        EXPECT_GE(index, 1);
        EXPECT_LE(index, static_cast<double>(names.size()));
      }
    }
    // Row 2 of 2 was never filled.
    for (const double v : mat.Row("velmora.node_3.data", 1)) EXPECT_TRUE(isNaN(v));
    expectIndependentReaderAgrees(file, 5);
  }
}

// GNSS and raw status matrices beside the main one; a node without GNSS
// samples in a conversion gets an empty 0 x 21 matrix.
TEST(MATLogWriterColumns, GnssAndRawStatusMatrices) {
  for (const uint32_t version : {5u, 7u}) {
    SCOPED_TRACE(version);
    TempDir dir;
    const std::wstring file = dir.File("gps.mat");
    auto source = std::make_shared<FakeSource>();
    source->nodes[3] = {rateConfig(100, 10), identity(3)};
    source->nodes[7] = {rateConfig(50), identity(7)};
    LogWriterSettings settings = matSettings(file, version, false, 0);
    none(settings.matSettings.columns);
    settings.matSettings.columns.gps = true;
    settings.matSettings.columns.statusRaw = true;
    {
      MATLogWriter writer(settings, kSource, source);
      for (int run = 0; run < 2; ++run) {
        writer.SetInputIndex(run);
        Sample s;
        s.SetTimestamp(1.5, true);
        s.gps = std::make_shared<GPSsample>();
        s.gps->SetValid(true, false);
        s.gps->SetUtc(2024, 5, 6, 7, 8, 9500);
        s.gps->SetLatLon(520000000, 45000000);
        s.SetStatusValue(0, StatusValue{1, 3.7, 3700});
        s.SetStatusValue(7, StatusValue{1, 0.1, 17});
        writer.ReceivedSample(3, s);
        Sample plain;
        plain.SetTimestamp(2.0, true);
        writer.ReceivedSample(7, plain);
      }
      writer.Close();
    }
    MatFileReader mat(file);
    EXPECT_EQ(mat.FieldNames("velmora.node_3"),
              (std::vector<std::string>{"columns", "fields", "data", "samplingRate",
                                        "configurations", "gps_columns", "gps_data",
                                        "gps_samplingRate", "status_columns", "status_data"}));
    EXPECT_EQ(mat.FieldNames("velmora.node_3.gps_columns"), MATLogWriter::GetGPSColumnNames());
    const auto gps = mat.Row("velmora.node_3.gps_data", 0);
    ASSERT_EQ(gps.size(), 21u);
    EXPECT_EQ(std::vector<double>(gps.begin(), gps.begin() + 11),
              (std::vector<double>{1.5, 1, 0, 2024, 5, 6, 7, 8, 9.5, 52, 4.5}));
    for (size_t i = 11; i < 21; ++i) EXPECT_TRUE(isNaN(gps[i])) << i;
    EXPECT_EQ(mat.Scalar("velmora.node_3.gps_samplingRate"), 10);
    const auto status = mat.Row("velmora.node_3.status_data", 0);
    EXPECT_EQ(status[0], 1.5);
    EXPECT_EQ(status[1], 3700);
    EXPECT_EQ(status[8], 17);
    for (size_t i = 2; i < 8; ++i) EXPECT_TRUE(isNaN(status[i])) << i;
    EXPECT_EQ(mat.Dims("velmora.node_7.gps_data"), (std::vector<size_t>{0, 21}));
    EXPECT_EQ(mat.Dims("velmora.node_7.status_data"), (std::vector<size_t>{0, 9}));
    EXPECT_TRUE(isNaN(mat.Scalar("velmora.node_7.gps_samplingRate")));
    expectIndependentReaderAgrees(file, version == 7 ? 7 : 5);
  }
}

// A compressed name: the MAT file goes to the first free name.temp<N>, is
// compressed into the name, and the temporary file is removed.
TEST(MATLogWriterFile, GzipNameGoesThroughTheFirstFreeTemporaryFile) {
  for (const bool temp0Exists : {false, true}) {
    SCOPED_TRACE(temp0Exists);
    TempDir dir;
    const std::wstring file = dir.File("run.mat.gz");
    if (temp0Exists) test::WriteFileBytes(file + L".temp0", {'k', 'e', 'e', 'p'});
    {
      MATLogWriter writer(matSettings(file, 5, false, 10), kSource, twoNodeSource());
      feed(writer, 3, 4);
      writer.Close();
    }
    EXPECT_FALSE(fileExists(file + (temp0Exists ? L".temp1" : L".temp0")));
    if (temp0Exists) {
      EXPECT_EQ(test::ReadFileBytes(file + L".temp0"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    }
    const auto gz = test::ReadFileBytes(file);
    ASSERT_GE(gz.size(), 2u);
    EXPECT_EQ(gz[0], 0x1f);
    EXPECT_EQ(gz[1], 0x8b);
    // What the gzip stream holds is the MAT file.
    const std::wstring plain = dir.File("unpacked.mat");
    {
      DecompressedReader in(file, std::ios_base::binary);
      std::ofstream out(utils::wstr2str(plain), std::ios_base::binary);
      out << in.rdbuf();
    }
    MatFileReader mat(plain);
    EXPECT_EQ(mat.Dims("velmora.node_3.data"), (std::vector<size_t>{10, 22}));
    EXPECT_EQ(mat.Row("velmora.node_3.data", 3)[3], 3);
    expectIndependentReaderAgrees(plain, 5);
  }
}

// Live logging with sampleCount 0: the matrices grow, and the file holds
// exactly the rows filled (before, such a writer recorded nothing and deleted
// its file).
TEST(MATLogWriterLive, SampleCountZeroGrowsTheMatrices) {
  for (const uint32_t version : {5u, 7u}) {
    SCOPED_TRACE(version);
    TempDir dir;
    const std::wstring file = dir.File("growing.mat");
    auto source = twoNodeSource();
    {
      MATLogWriter writer(matSettings(file, version, true, 0), kSource, source);
      feed(writer, 3, 1300);  // past several growth steps
      writer.ReceivedConfig(7, source->nodes[7].config);
      feed(writer, 7, 3);
      writer.Close();
    }
    ASSERT_TRUE(fileExists(file));
    MatFileReader mat(file);
    EXPECT_EQ(mat.Dims("velmora.node_3.data"), (std::vector<size_t>{1300, 22}));
    EXPECT_EQ(mat.Dims("velmora.node_7.data"), (std::vector<size_t>{3, 22}));
    const auto data = mat.Doubles("velmora.node_3.data");
    for (uint32_t i = 0; i < 1300; ++i) {
      ASSERT_EQ(data[i], 3 + i / 100.0) << i;    // timestamp
      ASSERT_EQ(data[3 * 1300 + i], i) << i;     // ax
      ASSERT_EQ(data[21 * 1300 + i], 3.5) << i;  // adc4
    }
    EXPECT_EQ(mat.Row("velmora.node_7.data", 2)[5], -2);  // az
    EXPECT_EQ(mat.Scalar("velmora.node_7.configurations.index"), 0);
    expectIndependentReaderAgrees(file, version == 7 ? 7 : 5);
  }
}

TEST(MATLogWriterLive, FixedRowsDropTheRestWithOneLogLineAndLeaveUnfilledRowsNaN) {
  TempDir dir;
  const std::wstring file = dir.File("fixed.mat");
  LogCapture log(0);
  {
    MATLogWriter writer(matSettings(file, 5, false, 100), kSource, twoNodeSource());
    feed(writer, 3, 150);
    feed(writer, 7, 30);
    writer.Close();
  }
  size_t dropLines = 0;
  for (const auto& m : log.Messages()) dropLines += m.find("dropped") != std::string::npos;
  EXPECT_EQ(dropLines, 1u);
  EXPECT_TRUE(log.Contains("node 3: main samples beyond 100 rows are dropped"));
  MatFileReader mat(file);
  EXPECT_EQ(mat.Row("velmora.node_3.data", 99)[0], 3 + 99 / 100.0);
  EXPECT_EQ(mat.Row("velmora.node_7.data", 29)[0], 7 + 29 / 100.0);
  for (size_t r = 30; r < 100; ++r) {
    for (const double v : mat.Row("velmora.node_7.data", r)) ASSERT_TRUE(isNaN(v)) << r;
  }
}

// Two nodes whose identities give the same node ID get distinct fields; a
// gateway's field says so.
TEST(MATLogWriterFile, NodeFieldNamesAreUniqueAndMarkGateways) {
  for (const uint32_t version : {5u, 7u}) {
    SCOPED_TRACE(version);
    TempDir dir;
    const std::wstring file = dir.File("names.mat");
    auto source = std::make_shared<FakeSource>();
    source->nodes[12] = {rateConfig(100), identity(3)};
    source->nodes[13] = {rateConfig(100), identity(3)};
    source->nodes[20] = {rateConfig(100), identity(1, true)};
    {
      MATLogWriter writer(matSettings(file, version, false, 5), kSource, source);
      feed(writer, 12, 1);
      feed(writer, 13, 2);
      feed(writer, 20, 3);
      writer.Close();
    }
    MatFileReader mat(file);
    EXPECT_EQ(mat.FieldNames("velmora"),
              (std::vector<std::string>{"node_3", "node_3_13", "gateway_1", "sourceInfo"}));
    EXPECT_EQ(mat.Row("velmora.node_3_13.data", 1)[0], 13 + 1 / 100.0);
    EXPECT_EQ(mat.Row("velmora.node_3_13.data", 1)[1], 3);  // the node ID column
    expectIndependentReaderAgrees(file, version == 7 ? 7 : 5);
  }
}

TEST(MATLogWriterFile, WithoutRowsOnlyTheSourceInformationIsWritten) {
  TempDir dir;
  const std::wstring file = dir.File("empty.mat");
  {
    MATLogWriter writer(matSettings(file, 7, false, 0), kSource, twoNodeSource());
    Sample invalid = motion(3, 1);
    invalid.timeValid = false;
    writer.ReceivedSample(3, invalid);
    writer.ReceivedConfig(7, rateConfig(10));  // configurations alone make no node
    writer.Close();
    writer.Close();  // a second Close does nothing
  }
  MatFileReader mat(file);
  EXPECT_EQ(mat.FieldNames("velmora"), std::vector<std::string>{"sourceInfo"});
  expectIndependentReaderAgrees(file, 7);
}

TEST(MATLogWriterFile, ACountingRunThatNeverWritesLeavesNoFile) {
  TempDir dir;
  const std::wstring file = dir.File("counted.mat");
  {
    MATLogWriter writer(matSettings(file, 5, false, 0), kSource, twoNodeSource());
    writer.SetInputIndex(0);
    feed(writer, 3, 10);
    EXPECT_TRUE(fileExists(file));  // named and created at the first sample
    writer.Close();
  }
  EXPECT_FALSE(fileExists(file));
}

TEST(MATLogWriterFile, TextsAreUtf16CodeUnits) {
  TempDir dir;
  const std::wstring file = dir.File("texts.mat");
  LogWriterSettings settings = matSettings(file, 7, false, 1);
  settings.sourceInfo.description = L"a\u00e9\u20ac\U0001F600z";
  {
    MATLogWriter writer(settings, kSource, twoNodeSource());
    feed(writer, 3, 1);
    writer.Close();
  }
  MatFileReader mat(file);
  EXPECT_EQ(mat.Chars("velmora.sourceInfo.description"),
            (std::vector<uint16_t>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 'z'}));
  // h5py reads the same six code units (SciPy's loadmat cannot decode a
  // surrogate pair in a version 5 file, so this text is checked in 7.3).
  expectIndependentReaderAgrees(file, 7);
}

// ---------------------------------------------------------------------------
// Memory limit

TEST(MATLogWriterLimits, SampleCountBeyondTheLimitIsRefused) {
  LogWriterSettings settings = matSettings(L"", 5, false, 1000);
  MATLogWriter writer(settings, kSource, twoNodeSource());
  EXPECT_GE(MATLogWriter::DefaultMemoryLimit(), 1u << 20);
  EXPECT_EQ(writer.GetMemoryLimit(), MATLogWriter::DefaultMemoryLimit());
  writer.SetMemoryLimit(1000 * 22 * 8);
  EXPECT_TRUE(writer.IsValid());
  writer.SetMemoryLimit(1000 * 22 * 8 - 1);
  EXPECT_FALSE(writer.IsValid());
  // The default settings' sampleCount 0 is always accepted.
  MATLogWriter counting(matSettings(L"", 5, false, 0), kSource, twoNodeSource());
  counting.SetMemoryLimit(0);
  EXPECT_TRUE(counting.IsValid());
  // A count whose byte size overflows 64 bits is refused, not wrapped.
  MATLogWriter huge(matSettings(L"", 5, false, std::numeric_limits<uint64_t>::max() / 8), kSource,
                    twoNodeSource());
  EXPECT_FALSE(huge.IsValid());
}

TEST(MATLogWriterLimits, GrowthStopsAtTheLimitWithOneLogLinePerNode) {
  TempDir dir;
  const std::wstring file = dir.File("limited.mat");
  LogCapture log(0);
  {
    MATLogWriter writer(matSettings(file, 5, false, 0), kSource, twoNodeSource());
    // Room for 700 rows of 22 columns across all matrices.
    writer.SetMemoryLimit(700 * 22 * 8);
    feed(writer, 3, 500);
    feed(writer, 7, 300);
    feed(writer, 3, 300, 500);
    writer.Close();
  }
  size_t dropLines = 0;
  for (const auto& m : log.Messages()) dropLines += m.find("dropped") != std::string::npos;
  EXPECT_EQ(dropLines, 2u);
  EXPECT_TRUE(log.Contains("(memory limit of 123200 bytes)"));
  MatFileReader mat(file);
  const size_t rows3 = mat.Dims("velmora.node_3.data")[0];
  const size_t rows7 = mat.Dims("velmora.node_7.data")[0];
  EXPECT_LE(rows3 + rows7, 700u);
  EXPECT_GE(rows3, 500u);  // grown before node 7 came
  EXPECT_LT(rows3, 800u);
  EXPECT_LT(rows7, 300u);
  EXPECT_EQ(mat.Row("velmora.node_3.data", rows3 - 1)[0], 3 + (rows3 - 1) / 100.0);
  // The rows kept are the first samples, in order.
  EXPECT_EQ(mat.Row("velmora.node_7.data", rows7 - 1)[0], 7 + (rows7 - 1) / 100.0);
}

TEST(MATLogWriterLimits, AConversionKeepsTheRowsThatFit) {
  TempDir dir;
  const std::wstring file = dir.File("limitedconv.mat");
  LogCapture log(0);
  {
    MATLogWriter writer(matSettings(file, 5, false, 0), kSource, twoNodeSource());
    writer.SetMemoryLimit(100 * 22 * 8);
    for (int run = 0; run < 2; ++run) {
      writer.SetInputIndex(run);
      feed(writer, 3, 150);
    }
    writer.Close();
  }
  EXPECT_TRUE(log.Contains("node 3: main samples beyond 100 rows are dropped"));
  MatFileReader mat(file);
  EXPECT_EQ(mat.Dims("velmora.node_3.data"), (std::vector<size_t>{100, 22}));
  EXPECT_EQ(mat.Row("velmora.node_3.data", 99)[0], 3 + 99 / 100.0);
}

// ---------------------------------------------------------------------------
// Failures

TEST(MATLogWriterFailure, ATargetInAMissingDirectoryIsNotCreated) {
  TempDir dir;
  LogCapture log(-1);
  MATLogWriter writer(matSettings(L"", 5, false, 1), kSource, twoNodeSource());
  EXPECT_FALSE(writer.CreateMatFile(dir.File("missing/run.mat")));
  EXPECT_TRUE(log.Contains("Error creating MAT file"));
}

// Writes past a file size limit fail (EFBIG) the way a full disk does; the
// limit also counts as the room left for a file.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST(MATLogWriterFailure, AFailedWriteIsReportedAndRemovesTheFile) {
  for (const uint32_t version : {5u, 7u}) {
    for (const bool compression : {false, true}) {
      SCOPED_TRACE(std::to_string(version) + (compression ? " compressed" : ""));
      TempDir dir;
      const std::wstring file = dir.File("full.mat");
      LogCapture log(0);
      MATLogWriter writer(matSettings(file, version, compression, 20000), kSource, twoNodeSource());
      feed(writer, 3, 20000);
      {
        FileSizeLimit limit(4096);
        try {
          writer.Close();
          FAIL() << "Close did not throw";
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Error writing MAT file");
        }
      }
      EXPECT_TRUE(log.Contains("Error writing MAT file"));
      if (version == 7) {
        // A version 7.3 file that might not fit is not begun: HDF5 leaves a
        // failed file half open and crashes the process at exit.
        EXPECT_TRUE(log.Contains("can be written there"));
      } else {
        // matio reports no failed write in version 5; the check of the
        // finished file finds it.
        EXPECT_TRUE(log.Contains("is incomplete after writing"));
      }
      EXPECT_FALSE(fileExists(file));
    }
  }
}

TEST(MATLogWriterFailure, TheDestructorLogsWhatCloseThrows) {
  TempDir dir;
  const std::wstring file = dir.File("full.mat");
  LogCapture log(0);
  {
    auto writer = std::make_unique<MATLogWriter>(matSettings(file, 5, false, 20000), kSource,
                                                 twoNodeSource());
    feed(*writer, 3, 20000);
    FileSizeLimit limit(4096);
    EXPECT_NO_THROW(writer.reset());
  }
  EXPECT_TRUE(log.Contains("Error writing MAT file"));
  EXPECT_FALSE(fileExists(file));
}

TEST(MATLogWriterFailure, AFailedCompressedCopyKeepsTheTemporaryFile) {
  TempDir dir;
  const std::wstring file = dir.File("run.mat.bz2");
  LogCapture log(0);
  MATLogWriter writer(matSettings(file, 5, false, 10), kSource, twoNodeSource());
  feed(writer, 3, 10);
  // The named file cannot be written any more: a directory took its place.
  std::filesystem::remove(utils::wstr2str(file));
  std::filesystem::create_directory(utils::wstr2str(file));
  EXPECT_THROW(writer.Close(), std::runtime_error);
  EXPECT_TRUE(log.Contains("is kept"));
  MatFileReader mat(file + L".temp0");
  EXPECT_EQ(mat.Row("velmora.node_3.data", 9)[0], 3 + 9 / 100.0);
}

// ---------------------------------------------------------------------------
// Two writers closing at the same time write their files one after the
// other (matio and HDF5 are entered by one thread at a time).
TEST(MATLogWriterConcurrent, TwoWritersCloseAtOnce) {
  TempDir dir;
  std::vector<std::unique_ptr<MATLogWriter>> writers;
  for (int i = 0; i < 2; ++i) {
    writers.push_back(std::make_unique<MATLogWriter>(
        matSettings(dir.File("w" + std::to_string(i) + ".mat"), 7, true, 500), kSource,
        twoNodeSource()));
    feed(*writers.back(), 3, 500);
  }
  std::latch start(2);
  auto close = [&](MATLogWriter& w) {
    start.arrive_and_wait();
    w.Close();
  };
  auto a = std::async(std::launch::async, close, std::ref(*writers[0]));
  auto b = std::async(std::launch::async, close, std::ref(*writers[1]));
  a.get();
  b.get();
  for (int i = 0; i < 2; ++i) {
    MatFileReader mat(dir.File("w" + std::to_string(i) + ".mat"));
    EXPECT_EQ(mat.Row("velmora.node_3.data", 499)[0], 3 + 499 / 100.0);
  }
}

// ---------------------------------------------------------------------------
// Kept files: the bytes each way of filling matrices writes, compared with
// files kept beside the tests. The header's first 116 bytes (its text names
// the program version and the time of writing) are left out; everything
// after them (the header's tail and every variable) must stay the same, so
// a change to how the writer gathers or hands over its matrices cannot
// change a file unnoticed. VELMORA_MAT_GOLDEN_OUT=<dir> copies each file
// written there, to look at a difference or to keep a deliberate change.

// Default columns, a fixed row count: nodes 3 and 7 with rows left NaN, a
// configuration before the first sample and one later, a sample without a
// valid time, samples beyond the row count dropped.
void fixedRows(MATLogWriter& writer, FakeSource& source) {
  writer.ReceivedConfig(3, source.nodes[3].config);
  feed(writer, 3, 12);
  writer.ReceivedConfig(3, rateConfig(400));
  Sample invalid = motion(3, 99);
  invalid.timeValid = false;
  writer.ReceivedSample(3, invalid);
  feed(writer, 7, 9);
  feed(writer, 3, 20, 12);  // 8 of them beyond the 24 rows
}

// A varied sample of node `node`: accelerometer on even rows only, GNSS on
// every seventh, raw status on every fifth, custom channel 12 on every third.
Sample varied(uint32_t node, uint32_t i) {
  Sample s;
  s.SetTimestamp(node + i / 64.0, true);
  s.SetLostSamples(i % 2);
  if (i % 2 == 0) s.SetAccelerometer(i, -0.125 * i, 1e-300);
  s.SetGyroscope(1e10 + i, -0.0, 3);
  s.SetRtc(1700000000u + i);
  s.SetQuaternion(Quaternion(0.5, 0.5, -0.5, 0.5));
  s.SetAdcValue(2, i * 0.001);
  s.SetSeqNrSlotIndex(i, 2, i % 4);
  if (i % 3 == 0) s.SetCustomValues(12, {0.5 * i, -1.0 * i});
  if (i % 5 == 0) s.SetStatusValue(static_cast<int32_t>(i % 8), StatusValue{1, 3.5, 35 + i});
  if (i % 7 == 0) {
    s.gps = std::make_shared<GPSsample>();
    s.gps->SetValid(i % 14 == 0, true);
    s.gps->SetUtc(2024, 5, 6, 7, 8, 9500 + i);
    s.gps->SetLatLon(520000000 + static_cast<int32_t>(i), 45000000);
  }
  return s;
}

// Growing matrices past their first 256 rows, then trimmed.
void growing(MATLogWriter& writer, FakeSource&) {
  for (uint32_t i = 0; i < 260; ++i) writer.ReceivedSample(3, varied(3, i));
  for (uint32_t i = 0; i < 5; ++i) writer.ReceivedSample(7, varied(7, i));
}

// A conversion's two runs, a configuration arriving between samples.
void converted(MATLogWriter& writer, FakeSource&) {
  for (int run = 0; run < 2; ++run) {
    writer.SetInputIndex(run);
    for (uint32_t i = 0; i < 40; ++i) writer.ReceivedSample(7, varied(7, i));
    writer.ReceivedConfig(7, rateConfig(200, 4));
    for (uint32_t i = 0; i < 30; ++i) writer.ReceivedSample(3, varied(3, i));
    for (uint32_t i = 40; i < 50; ++i) writer.ReceivedSample(7, varied(7, i));
  }
}

void variedColumns(LogColumns& c) {
  none(c);
  c.lostSamples = c.accelerometer = c.gyroscope = c.rtc = true;
  c.seqNrSlotIndex = true;
  c.quaternionEuler = 3;
  c.adc = 2;
  c.custom = 1;
  c.gps = true;
  c.statusRaw = true;
  c.status = true;
}

struct KeptCase {
  const char* name;  // the kept file is tests/data/golden/mat-<name>.mat
  uint64_t sampleCount;
  void (*columns)(LogColumns&);
  void (*run)(MATLogWriter&, FakeSource&);
};

TEST(MATLogWriterFile, FilesStayByteForByteAsKept) {
  const KeptCase cases[] = {
      {"fixed-rows", 24, [](LogColumns&) {}, fixedRows},
      {"growing", 0, variedColumns, growing},
      {"converted", 0, variedColumns, converted},
  };
  constexpr size_t kHeaderText = 116;
  const char* const out = std::getenv("VELMORA_MAT_GOLDEN_OUT");
  for (const KeptCase& c : cases) {
    for (const bool compression : {false, true}) {
      const std::string name =
          std::string("mat-") + c.name + (compression ? "-compressed" : "") + ".mat";
      SCOPED_TRACE(name);
      TempDir dir;
      const std::wstring file = dir.File("kept.mat");
      auto source = std::make_shared<FakeSource>();
      source->nodes[3] = {rateConfig(100, 10), identity(3)};
      source->nodes[7] = {rateConfig(50), identity(7)};
      source->custom[identity(3).serialNr] = {{10, Channel(16, 3)}, {12, Channel(16, 2)}};
      source->custom[identity(7).serialNr] = {{12, Channel(16, 2)}};
      LogWriterSettings settings = matSettings(file, 5, compression, c.sampleCount);
      c.columns(settings.matSettings.columns);
      {
        LogCapture quiet(-3);
        MATLogWriter writer(settings, kSource, source);
        c.run(writer, *source);
        writer.Close();
      }
      const std::vector<uint8_t> written = test::ReadFileBytes(file);
      if (out != nullptr) {
        std::filesystem::copy_file(utils::wstr2str(file), std::string(out) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
      }
      const std::string kept = test::SourceFileText("tests/data/golden/" + name);
      EXPECT_EQ(written.size(), kept.size());
      if (kept.size() <= kHeaderText || written.size() != kept.size()) continue;
      size_t first = kHeaderText;
      while (first < kept.size() && written[first] == static_cast<uint8_t>(kept[first])) ++first;
      EXPECT_EQ(first, kept.size()) << "first differing byte at " << first;
      expectIndependentReaderAgrees(file, 5);
    }
  }
}

}  // namespace mat_log_writer_test
}  // namespace velmora
