// Calibration read through the library's own replay: CSV logs in bursts,
// a native log written by the native log writer (identity, configuration
// with a present calibration, sample messages decoded by the process's own
// decoding), and the files a calibration must not or cannot read.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReplayTestSupport.h"
#include "calc/Calibrate.h"
#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"
#include "io/logger/ReplayCalibrationSource.h"
#include "io/logger/VmlogReader.h"
#include "io/logger/VmlogWriter.h"
#include "support/LogCapture.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace calibration_replay_test {

// The replay's answers, with the size of every burst it returned.
class CountingSource : public ReplayCalibrationSource {
public:
  std::map<uint32_t, std::vector<Sample>> GetSamples(const std::wstring& file,
                                                     uint32_t count) override {
    auto answer = ReplayCalibrationSource::GetSamples(file, count);
    size_t n = 0;
    for (const auto& [node, samples] : answer) n += samples.size();
    bursts.push_back(n);
    return answer;
  }
  std::vector<size_t> bursts;
};

class CalibrationReplay : public test::ReplayTest {
protected:
  CalibrationReplay() : source_(std::make_shared<CountingSource>()) {
    old_ = Calibrate::SetLogSource(source_);
  }
  void TearDown() override {
    Calibrate::RemoveAll();
    Calibrate::SetLogSource(old_);
    ReplayTest::TearDown();
  }

  static CalibrationSettings Settings(const std::wstring& file, uint32_t burst) {
    return CalibrationSettings(file, burst, false, false, false, 2, 0.1, 50, 9.80665, 0.4905, 360);
  }

  test::LogCapture quiet_{-3};
  std::shared_ptr<CountingSource> source_;
  std::shared_ptr<CalibrationLogSource> old_;
};

// 200 samples with a burst of 100: three requests, the last returning none.
TEST_F(CalibrationReplay, CsvLogIsReadInBurstsIntoPerSensorStores) {
  const std::wstring file = dir_.File("two-hundred.csv");
  test::WriteText(file, test::CsvRows(200));
  const auto c = Calibrate::Update(Settings(file, 100));
  EXPECT_EQ(c->ReadLogfile(), (std::set<uint32_t>{3, 4}));
  EXPECT_EQ(source_->bursts, (std::vector<size_t>{100, 100, 0}));
  for (uint32_t node : {3u, 4u}) {
    EXPECT_EQ(c->Data(node, 0)->size1(), 100u);
    EXPECT_EQ(c->Times(node, 0)->size(), 100u);
    EXPECT_EQ(c->Data(node, 2)->size1(), 100u);
    EXPECT_EQ(c->Data(node, 1)->size1(), 0u);             // the log has no compass columns
    EXPECT_TRUE(c->PresentCalibration(node, 0).empty());  // a CSV log has no configuration
  }
  // Node 4's rows are the odd lines: ax 1, 3, 5, ... at 0.02, 0.04, ... s.
  EXPECT_EQ((*c->Data(4, 0))(2, 0), 5.0);
  EXPECT_NEAR((*c->Times(4, 0))[2], 0.06, 1e-9);
  EXPECT_FALSE(ReplayIsActive(file));  // the read's replay is gone
  EXPECT_EQ(c->ReadLogfile(), (std::set<uint32_t>{3, 4}));
  EXPECT_EQ(source_->bursts.size(), 3u);  // read once
}

// A native log as the writer records a node: identity, configuration with an
// accelerometer calibration, then sample messages of accelerometer values
// around a sphere of 1024 counts.
TEST_F(CalibrationReplay, NativeLogGivesPresentCalibrationIdentityAndAFit) {
  constexpr uint32_t kNode = 1;
  const std::wstring file = dir_.File("node.vmlog");
  const DeviceInfo info(kNode, DeviceConnection::Serial,
                        test::versionReply(ServiceHardwareTypeID::Tarsyn3D),
                        test::serialReply(0xA1B2C3D4));
  auto accel = std::make_shared<AccelConfig>();
  accel->scaleY = 2.0f;
  accel->offsetX = 10;
  VelmoraConfig set;
  set.AddConfig(test::radio(2000, 40));
  set.AddConfig(test::globalSampling(200));
  set.AddConfig(accel);
  std::vector<std::vector<uint8_t>> records = {
      VmlogWriter::CreateDeviceInfoRecords(kNode, info, false),
      VmlogWriter::CreateConfigRecord(kNode, set, false)};
  // 7 polar by 12 azimuthal angles; four samples a message, as the node's
  // radio cycle (50 Hz) and sampling rate (200 Hz) give.
  std::vector<std::vector<uint8_t>> samples;
  for (int i = 0; i <= 6; ++i) {
    const double theta = 3.141592653589793 * i / 6;
    for (int j = 0; j < 12; ++j) {
      const double phi = 2 * 3.141592653589793 * j / 12;
      const auto count = [](double v) { return static_cast<int32_t>(std::lround(1024 * v)); };
      samples.push_back(
          test::words({count(std::sin(theta) * std::cos(phi)),
                       count(std::sin(theta) * std::sin(phi)), count(std::cos(theta))}));
    }
  }
  const size_t count = samples.size();
  for (size_t m = 0; m * 4 < count; ++m) {
    const std::vector<std::vector<uint8_t>> four(samples.begin() + 4 * m,
                                                 samples.begin() + 4 * (m + 1));
    records.push_back(VmlogWriter::CreateMessageRecord(kNode, 40 * (m + 1), false,
                                                       test::sampleMessage({0}, four)));
  }
  {
    LogWriterSettings settings;
    settings.fileSettings.enableLogging = true;
    settings.fileSettings.logfile = file;
    settings.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
    settings.fileSettings.logFileType = LogFileType::VMLog;
    settings.sourceInfo = LogWriterSourceInfo(std::wstring());
    VmlogWriter writer(settings, L"", 0, FlashFileItem{}, DeviceInfo{}, false);
    writer.SkipHeader();
    for (const auto& r : records) writer.WriteToFile(r, -1);
    writer.Close();
  }

  const auto c = Calibrate::Update(Settings(file, 16));
  ASSERT_EQ(c->ReadLogfile(), (std::set<uint32_t>{kNode}));
  EXPECT_EQ(c->Data(kNode, 0)->size1(), count);
  const double range = accel->GetRangeFactor();
  EXPECT_EQ(c->PresentCalibration(kNode, 0), (std::vector<double>{1, 2, 1, 10 * range, 0, 0}));
  // The identity as the replay learnt it from the log.
  EXPECT_EQ(c->GetDeviceInfo(kNode).hardwareID, ServiceHardwareTypeID::Tarsyn3D);
  EXPECT_EQ(c->GetDeviceInfo(2).hardwareID, ServiceHardwareTypeID::Unknown);
  // The library's device lookup reaches the calibration by its file.
  EXPECT_EQ(GetDeviceInfo(file, kNode).hardwareID, ServiceHardwareTypeID::Tarsyn3D);

  // The results correct the uncorrected values; the data series take the
  // present calibration off again, so the recorded vectors come out at the
  // target length.
  const CalibrationResults r = c->GetResults(kNode, 0);
  EXPECT_LT(r.squaredStep, 1e-6);
  std::vector<double> times, norms, corrected;
  c->GetData(kNode, 0, r, times, norms, corrected);
  ASSERT_EQ(corrected.size(), count);
  for (double n : corrected) EXPECT_NEAR(n, 9.80665, 0.02);
  EXPECT_EQ(times.size(), count);
}

TEST_F(CalibrationReplay, FilesBeingReplayedOrMissingAreNotRead) {
  // The replays' reading is the one installed when the library loaded.
  EXPECT_NE(dynamic_cast<ReplayCalibrationSource*>(old_.get()), nullptr);
  const std::wstring file = dir_.File("replayed.csv");
  test::WriteText(file, test::CsvRows(20));
  ASSERT_TRUE(ReplayUpdate(test::Paced(file, 1000000)));
  {
    test::LogCapture log(0);
    EXPECT_TRUE(Calibrate::Update(Settings(file, 100))->ReadLogfile().empty());
    EXPECT_TRUE(log.Contains("being replayed"));
    EXPECT_TRUE(ReplayIsActive(file));  // the user's replay stays as it was
    EXPECT_TRUE(source_->bursts.empty());
  }
  ReplayRemove(file);
  EXPECT_EQ(Calibrate::Find(file)->ReadLogfile(), (std::set<uint32_t>{3, 4}));

  test::LogCapture log(0);
  const auto missing = Calibrate::Update(Settings(dir_.File("missing.vmlog"), 100));
  EXPECT_TRUE(missing->ReadLogfile().empty());
  EXPECT_TRUE(log.Contains("Cannot read file, wrong file type?"));
  const CalibrationResults r = missing->GetResults(1, 0);
  EXPECT_EQ(r.squaredStep, 1.0);
  EXPECT_EQ(r.scaleX, 1.0);
  EXPECT_EQ(r.target, 9.80665);
}

}  // namespace calibration_replay_test
}  // namespace velmora
