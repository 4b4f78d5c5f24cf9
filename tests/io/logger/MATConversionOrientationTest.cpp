// A MAT conversion of a motion node's log decodes it once, or, past the
// writer's memory limit, twice: the pass turned into counting at the limit,
// then the writing pass. The orientation written must be what a fresh engine
// gives for the written samples, however the log was read; counted rows step
// no engine unless dead reckoning follows them, and dead reckoning hears
// each sample once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MatFileReader.h"
#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDR_API.h"
#include "calc/pdr/Step.h"
#include "calc/pdr/WalkSim.h"
#include "data/BinaryConverter.h"
#include "data/DeviceInfo.h"
#include "data/LogProcessingFixture.h"
#include "data/QuaternionMath.h"
#include "data/Utils.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/logger/LogWriterTable.h"
#include "io/logger/MATLogWriter.h"
#include "support/LogCapture.h"
#include "support/SampleMessages.h"
#include "support/TempDir.h"

namespace velmora {
namespace mat_conversion_orientation_test {

constexpr uint32_t kNode = 1;
constexpr uint32_t kMessages = 150;
constexpr uint32_t kPerMessage = 4;

// A motion node's identity and configuration, then its sample messages
// (kPerMessage samples each, from `sample`) as a gateway passes them
// (addressing, frame counter, data header).
std::vector<std::vector<uint8_t>> recording(
    uint32_t messages, const std::function<std::vector<uint8_t>(uint32_t)>& sample) {
  const uint64_t serial = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynMini, kNode);
  std::vector<uint8_t> serialBytes;
  for (int shift = 56; shift >= 0; shift -= 8) {
    serialBytes.push_back(static_cast<uint8_t>(serial >> shift));
  }
  const DeviceInfo info(kNode, DeviceConnection::Serial,
                        test::versionReply(ServiceHardwareTypeID::TarsynMini, 2, 4, 17),
                        ServiceResponseGetSerialNr(serialBytes, 0, 8));
  std::vector<std::vector<uint8_t>> records{
      VmlogWriter::CreateDeviceInfoRecords(kNode, info, false),
      VmlogWriter::CreateConfigRecord(kNode, *test::motionNodeConfig(200), false)};
  for (uint32_t frame = 2; frame < 2 + messages; ++frame) {
    std::vector<std::vector<uint8_t>> samples;
    for (uint32_t k = 0; k < kPerMessage; ++k) {
      samples.push_back(sample((frame - 2) * kPerMessage + k));
    }
    HeaderMap headers;
    headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false);
    headers[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(frame * 40 + kNode);
    headers[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
    std::vector<uint8_t> body = GeneralProtocolHeader::serialize(headers, false);
    const std::vector<uint8_t> message = test::sampleMessage(test::motionChannels(), samples);
    body.insert(body.end(), message.begin(), message.end());
    records.push_back(VmlogWriter::CreateRecord(body, VmlogRecordType::Message));
  }
  return records;
}

// Moving from message to message.
std::vector<std::vector<uint8_t>> motionRecording() {
  return recording(kMessages, [](uint32_t i) {
    return test::motionSample(static_cast<int32_t>((i + 2 * kPerMessage) * 37 % 700), 3850);
  });
}

// A walk: standing, then strides, in the raw words of the node's ranges
// (4 g and 2000 deg/s over 16 bits).
std::vector<std::vector<uint8_t>> walkingRecording() {
  test::WalkSim walk(200);
  walk.Still(6.0);
  for (int k = 0; k < 4; ++k) walk.Step({0, 0.7, 0});
  walk.Still(2.0);
  const std::vector<Sample> samples = walk.Samples();
  const auto raw = [](double value, double range) {
    return static_cast<int32_t>(std::lround(std::clamp(value / range, -1.0, 1.0) * 32767));
  };
  return recording(static_cast<uint32_t>(samples.size() / kPerMessage), [&](uint32_t i) {
    const Sample& s = samples[i];
    const double g = 4 * test::kGravity;
    return test::concat({test::words({raw(s.accelerometer.x, g), raw(s.accelerometer.y, g),
                                      raw(s.accelerometer.z, g)}),
                         test::words({raw(s.gyroscope.x, 2000), raw(s.gyroscope.y, 2000),
                                      raw(s.gyroscope.z, 2000)}),
                         test::words({2100, -1300, 450}),
                         {0x02, 0xA2}});
  });
}

// Every step dead reckoning reports for one source.
class StepRecorder : public pdr::PDRListener {
public:
  explicit StepRecorder(std::wstring source) : source_(std::move(source)) {}
  void StepDetected(const std::wstring& source, uint32_t,
                    const std::shared_ptr<pdr::PDRStep>& step) const override {
    if (source != source_) return;
    std::lock_guard lock(mutex_);
    times_.push_back(step->timestamp);
  }
  std::vector<double> Times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }

private:
  std::wstring source_;
  mutable std::mutex mutex_;
  mutable std::vector<double> times_;
};

// The written node's field, its data and the position of a column in it.
struct Written {
  std::string node;
  std::vector<double> data;
  size_t rows = 0;
  const test::MatFileReader* mat = nullptr;
  std::vector<double> Column(const std::string& name) const {
    const auto at = static_cast<size_t>(mat->Scalar(node + ".columns." + name)) - 1;
    return {data.begin() + static_cast<std::ptrdiff_t>(at * rows),
            data.begin() + static_cast<std::ptrdiff_t>((at + 1) * rows)};
  }
};

class MatConversionOrientation : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    pdr::Enable(false);
    enableOrientation(true);
    updateOrientationSettings(OrientationSettings());
    removeOrientationAlgorithms(L"");
  }
};

// A MAT writer that counts from the start: the conversion's one pass
// becomes a counting pass at its first sample and a writing pass follows,
// the two-pass conversion in full.
class CountingFirstWriter : public MATLogWriter {
public:
  using MATLogWriter::MATLogWriter;
  void SetInputIndex(int index) override {
    MATLogWriter::SetInputIndex(index == kOnlyRun ? 0 : index);
  }
};

// The conversions' MAT writers, for a scope: with a memory limit (0: the
// default), counting first or not.
class MatWriterScope {
public:
  MatWriterScope(uint64_t memoryLimit, bool countFirst)
      : previous_(LogWriterTable::Register(
            LogFileType::MAT,
            [memoryLimit, countFirst](const LogWriterSettings& settings, const std::wstring& source,
                                      std::shared_ptr<const LogContext> context,
                                      LogWriterTable::Use) -> std::shared_ptr<LogWriter> {
              std::shared_ptr<MATLogWriter> writer =
                  countFirst ? std::make_shared<CountingFirstWriter>(
                                   settings, source, std::move(context), LogOutput::Bulk)
                             : std::make_shared<MATLogWriter>(settings, source, std::move(context),
                                                              LogOutput::Bulk);
              if (memoryLimit != 0) writer->SetMemoryLimit(memoryLimit);
              return writer;
            })) {}
  ~MatWriterScope() { LogWriterTable::Register(LogFileType::MAT, std::move(previous_)); }
  MatWriterScope(const MatWriterScope&) = delete;
  MatWriterScope& operator=(const MatWriterScope&) = delete;

private:
  LogWriterTable::Factory previous_;
};

// The written quaternions are a fresh engine's over the written samples,
// however the log was read: in one pass, whose engine starts afresh, with
// dead reckoning on or off; and where the pass's rows pass the writer's
// memory limit, which turns it into counting on the spot and reads the log
// again with fresh engines, writing the file two passes write. Counted rows
// step no engine, unless dead reckoning follows them: its tracks steer the
// engines' gains, so the writing pass replays them and writes what the one
// pass would have.
TEST_F(MatConversionOrientation, WrittenQuaternionsAreAFreshEnginesInEveryPass) {
  // 100 rows of the motion node's 22 columns: crossed at a sixth of the log.
  constexpr uint64_t kSmallLimit = 100 * 22 * sizeof(double);
  struct Case {
    const char* name;
    bool deadReckoning;
    uint64_t memoryLimit;    // 0: the default
    bool countFirst;         // the writer counts from the start
    bool turns;              // the one pass turns into counting at the limit
    bool engineWhileLooked;  // the source's engine steps at 20-49 % of the bar
  };
  const Case cases[] = {
      {"one pass: its engine steps from the start", false, 0, false, false, true},
      {"dead reckoning on: one pass too, its engine stepping from the start", true, 0, false, false,
       true},
      {"the memory limit crossed: counted on, then written with fresh engines", false, kSmallLimit,
       false, true, false},
      {"dead reckoning on and the limit crossed: the engines step on for it, the writing pass "
       "replays it with fresh ones",
       true, kSmallLimit, false, true, true},
      {"counting first under the same limit: two passes", false, kSmallLimit, true, false, false},
  };
  // The quaternion columns of the unlimited conversion with dead reckoning.
  std::vector<std::vector<double>> steered;
  // The bytes past the header text (which holds the creation time) of each
  // case's file.
  std::vector<std::vector<uint8_t>> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    pdr::Enable(c.deadReckoning);
    test::LogCapture log{1};
    test::TempDir dir;
    const std::wstring input = dir.File("motion.vmlog");
    test::WriteLog(input, motionRecording());

    // Looked at on the worker, between records, once a part of the samples
    // went by: past the small limit's turn, before the first pass's end.
    std::atomic<int> looked{0};
    std::atomic<int> engines{0};
    test::ProgressRecorder progress;
    // Registered in the recorder's context, which the conversion runs in.
    const MatWriterScope writers(c.memoryLimit, c.countFirst);
    progress.SetOnReport([&](const test::Report& r) {
      if (r.port != input || r.text != L"Converting..." || r.value < 20 || r.value >= 50) return;
      ++looked;
      const auto engine = getOrientationAlgorithm(input, kNode, false);
      if (engine && engine->isInitialised()) ++engines;
    });
    ConvertFileSettings settings;
    settings.validateFileSettings.validateHeader = true;
    settings.logWriterSettings = test::VmlogSettings(dir.File("out.mat"));
    settings.logWriterSettings.fileSettings.logFileType = LogFileType::MAT;
    settings.logWriterSettings.matSettings.matVersion = 5;
    std::wstring output;
    ASSERT_TRUE(BinaryConverter::GetConverter(input)->StartConvertFile(input, settings, output));
    const auto reports = progress.WaitForEnd(input);
    BinaryConverter::RemoveAll();
    ASSERT_FALSE(reports.empty());
    ASSERT_EQ(reports.back().text, L"Finished.");
    ASSERT_GT(looked.load(), 0);
    EXPECT_EQ(engines.load(), c.engineWhileLooked ? looked.load() : 0) << "of " << looked;
    EXPECT_EQ(log.Contains("they are counted, and the input read again"), c.turns);

    test::MatFileReader mat(output);
    const std::vector<std::string> fields = mat.FieldNames(mat.Name());
    ASSERT_EQ(fields.size(), 2u);  // the node and the source information
    Written w;
    w.node = mat.Name() + "." + fields[0];
    w.data = mat.Doubles(w.node + ".data");
    w.rows = mat.Dims(w.node + ".data")[0];
    w.mat = &mat;
    if (c.memoryLimit == 0) {
      ASSERT_EQ(w.rows, kMessages * kPerMessage);
    } else {
      const size_t columns = mat.Dims(w.node + ".data")[1];
      ASSERT_EQ(w.rows, c.memoryLimit / (columns * sizeof(double)));
      ASSERT_LT(w.rows, kMessages * kPerMessage / 4);
    }
    if (c.deadReckoning) {
      // It steers its engines' gains: the limited file's rows are the
      // unlimited one's first rows.
      for (size_t k = 0; k < 4; ++k) {
        const std::vector<double> q = w.Column("quat" + std::to_string(k + 1));
        if (c.memoryLimit == 0) {
          steered.push_back(q);
        } else {
          ASSERT_EQ(steered.size(), 4u);
          EXPECT_TRUE(std::equal(q.begin(), q.end(), steered[k].begin())) << "quat" << k + 1;
        }
      }
      continue;
    }

    // A fresh engine of another source stepped over the written samples.
    const auto engine = getOrientationAlgorithm(L"reference", kNode, false);
    ASSERT_NE(engine, nullptr);
    const std::vector<double> t = w.Column("timestamp");
    const std::vector<double> ax = w.Column("ax"), ay = w.Column("ay"), az = w.Column("az");
    const std::vector<double> gx = w.Column("gx"), gy = w.Column("gy"), gz = w.Column("gz");
    const std::vector<double> mx = w.Column("cx"), my = w.Column("cy"), mz = w.Column("cz");
    const std::vector<double> q1 = w.Column("quat1"), q2 = w.Column("quat2");
    const std::vector<double> q3 = w.Column("quat3"), q4 = w.Column("quat4");
    size_t turned = 0;
    for (size_t i = 0; i < w.rows; ++i) {
      Sample s;
      s.SetTimestamp(t[i], true);
      s.SetAccelerometer(ax[i], ay[i], az[i]);
      s.SetGyroscope(gx[i], gy[i], gz[i]);
      s.SetCompass(mx[i], my[i], mz[i]);
      const Quaternion q = engine->update(s);
      ASSERT_EQ(q1[i], q.w) << "row " << i;
      ASSERT_EQ(q2[i], q.x) << "row " << i;
      ASSERT_EQ(q3[i], q.y) << "row " << i;
      ASSERT_EQ(q4[i], q.z) << "row " << i;
      if (q.w != 1.0) ++turned;
    }
    // The node turns: the engine's steps show in the rows.
    EXPECT_GT(turned, w.rows / 2);
    if (c.memoryLimit != 0) {
      constexpr size_t kHeaderText = 116;
      const std::vector<uint8_t> bytes = test::ReadFileBytes(output);
      ASSERT_GT(bytes.size(), kHeaderText);
      files.emplace_back(bytes.begin() + kHeaderText, bytes.end());
    }
  }
  // The limited one pass's file is the two passes' to the byte.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0] == files[1]);
}

// A conversion derives the Euler angles only for columns that show them:
// where they are chosen, alone or beside the quaternion, each row's angles
// are its orientation's, and the same either way.
TEST_F(MatConversionOrientation, EulerColumnsHoldEachRowsOrientationWhereChosen) {
  test::LogCapture quiet{-3};
  test::TempDir dir;
  const std::wstring input = dir.File("motion.vmlog");
  test::WriteLog(input, motionRecording());
  const auto convert = [&](int32_t quaternionEuler) {
    const std::wstring name = dir.File("euler" + std::to_string(quaternionEuler) + ".mat");
    test::ProgressRecorder progress;
    ConvertFileSettings settings;
    settings.validateFileSettings.validateHeader = true;
    settings.logWriterSettings = test::VmlogSettings(name);
    settings.logWriterSettings.fileSettings.logFileType = LogFileType::MAT;
    settings.logWriterSettings.matSettings.matVersion = 5;
    settings.logWriterSettings.matSettings.columns.quaternionEuler = quaternionEuler;
    std::wstring output;
    EXPECT_TRUE(BinaryConverter::GetConverter(input)->StartConvertFile(input, settings, output));
    const auto reports = progress.WaitForEnd(input);
    BinaryConverter::RemoveAll();
    EXPECT_FALSE(reports.empty());
    return std::make_unique<test::MatFileReader>(output);
  };
  const auto written = [](const test::MatFileReader& mat) {
    Written w;
    w.node = mat.Name() + "." + mat.FieldNames(mat.Name())[0];
    w.data = mat.Doubles(w.node + ".data");
    w.rows = mat.Dims(w.node + ".data")[0];
    w.mat = &mat;
    return w;
  };
  const auto bothFile = convert(3);
  const auto eulerFile = convert(2);
  const Written both = written(*bothFile);
  const Written euler = written(*eulerFile);
  ASSERT_EQ(both.rows, kMessages * kPerMessage);
  const std::vector<double> q1 = both.Column("quat1"), q2 = both.Column("quat2");
  const std::vector<double> q3 = both.Column("quat3"), q4 = both.Column("quat4");
  const char* const angles[] = {"roll", "pitch", "yaw"};
  size_t turned = 0;
  for (size_t a = 0; a < 3; ++a) {
    SCOPED_TRACE(angles[a]);
    const std::vector<double> shown = both.Column(angles[a]);
    EXPECT_EQ(euler.Column(angles[a]), shown) << "Euler angles alone";
    for (size_t i = 0; i < both.rows; ++i) {
      const auto e = utils::quat2eulerAngles(utils::iqtobq(Quaternion(q1[i], q2[i], q3[i], q4[i])));
      ASSERT_EQ(shown[i], e[a]) << "row " << i;
      if (shown[i] != 0.0) ++turned;
    }
  }
  EXPECT_GT(turned, both.rows);  // the angles move
}

// Dead reckoning follows a converted log's samples once: a MAT conversion
// reads the log once, or twice past its writer's memory limit (the writing
// pass replays the tracks unheard), and its listeners hear each step as a
// CSV conversion's do, at the same times.
TEST_F(MatConversionOrientation, DeadReckoningHearsEachStepOfAConversionOnce) {
  test::LogCapture quiet{-3};
  test::TempDir dir;
  const std::vector<std::vector<uint8_t>> walk = walkingRecording();
  pdr::Enable(true);
  const auto stepsOf = [&](LogFileType type, const std::string& name, uint64_t memoryLimit = 0) {
    const std::wstring input = dir.File(name + ".vmlog");
    test::WriteLog(input, walk);
    const auto steps = std::make_shared<StepRecorder>(input);
    pdr::AddListener(steps);
    test::ProgressRecorder progress;
    // Registered in the recorder's context, which the conversion runs in.
    const MatWriterScope writers(memoryLimit, false);
    ConvertFileSettings settings;
    settings.validateFileSettings.validateHeader = true;
    settings.logWriterSettings = test::VmlogSettings(dir.File(name + ".out"));
    settings.logWriterSettings.fileSettings.logFileType = type;
    settings.logWriterSettings.matSettings.matVersion = 5;
    std::wstring output;
    EXPECT_TRUE(BinaryConverter::GetConverter(input)->StartConvertFile(input, settings, output));
    const auto reports = progress.WaitForEnd(input);
    BinaryConverter::RemoveAll();
    pdr::RemoveListener(steps);
    EXPECT_FALSE(reports.empty());
    if (!reports.empty()) {
      EXPECT_EQ(reports.back().text, L"Finished.");
    }
    return steps->Times();
  };
  const std::vector<double> once = stepsOf(LogFileType::CSV, "csv");
  ASSERT_GE(once.size(), 3u);  // the strides
  EXPECT_EQ(stepsOf(LogFileType::MAT, "mat"), once);
  // 100 rows of the node's 22 columns: the limit comes before the strides.
  EXPECT_EQ(stepsOf(LogFileType::MAT, "limited", 100 * 22 * sizeof(double)), once);
}

}  // namespace mat_conversion_orientation_test
}  // namespace velmora
